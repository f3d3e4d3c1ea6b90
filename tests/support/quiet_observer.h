#pragma once
// An observer that ignores every report; tests override the few they keep.
#include "run/analysis.h"

namespace vantorel::test {

class QuietObserver : public analysis::Observer {
 public:
  void stage(std::string_view) override {}
  void status(std::string_view) override {}
  void counts(const payload::CountsPayload&) override {}
  void crosscheck(const crosscheck::CrossCheck&) override {}
  void article(const article::Article&) override {}
  void section(const types::Section&) override {}
  void sections(const std::vector<types::Section>&) override {}
  void provenance(const engine::Stamp&, const std::vector<std::string>&) override {}
  void table(uint32_t, const table_llm::TypesetTable*) override {}
  void table_seat(const article::ArticleDisplayItem&) override {}
};

}  // namespace vantorel::test
