#pragma once
// An observer that holds back what it is told until it is opened, then passes it on: a
// run's reading begins beside its rendering, and what it reports goes out after the run's
// last page. It may be opened from another thread than the one reporting.
#include <functional>
#include <mutex>
#include <vector>

#include "run/observer.h"

namespace vantorel::analysis {

class Deferred final : public Observer {
 public:
  explicit Deferred(Observer& to) : to_(to) {}
  // Passes on what was held back, in order, and from then on every report as it comes.
  void open();
  // Forgets what was held back and whatever comes after.
  void drop();

  void stage(std::string_view id) override;
  void status(std::string_view line) override;
  void counts(const payload::CountsPayload& counts) override;
  void crosscheck(const crosscheck::CrossCheck& check) override;
  void article(const article::Article& article) override;
  void section(const types::Section& section) override;
  void sections(const std::vector<types::Section>& sections) override;
  void provenance(const engine::Stamp& stamp, const std::vector<std::string>& ledger) override;
  void table(uint32_t number, const table_llm::TypesetTable* typeset) override;
  void table_seat(const article::ArticleDisplayItem& item) override;

 private:
  using Report = std::function<void(Observer&)>;
  void report(Report report);

  enum class State { holding, open, dropped };
  Observer& to_;
  std::mutex mutex_;
  State state_ = State::holding;
  std::vector<Report> held_;
};

}  // namespace vantorel::analysis
