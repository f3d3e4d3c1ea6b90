#pragma once
// The observer through which the analysis core reports. The records it carries are
// only named here, so every stage can report without depending on the others.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::payload {
struct CountsPayload;
}
namespace vantorel::crosscheck {
struct CrossCheck;
}
namespace vantorel::article {
struct Article;
struct ArticleDisplayItem;
}  // namespace vantorel::article
namespace vantorel::types {
struct Section;
}
namespace vantorel::engine {
struct Stamp;
}
namespace vantorel::table_llm {
struct TypesetTable;
}

namespace vantorel::analysis {

// The only channel from the analysis core to the window. Arguments are borrowed
// for the call; no operation can fail.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void stage(std::string_view id) = 0;
  virtual void status(std::string_view line) = 0;
  virtual void counts(const payload::CountsPayload& counts) = 0;
  virtual void crosscheck(const crosscheck::CrossCheck& check) = 0;
  virtual void article(const article::Article& article) = 0;
  virtual void section(const types::Section& section) = 0;
  virtual void sections(const std::vector<types::Section>& sections) = 0;
  virtual void provenance(const engine::Stamp& stamp, const std::vector<std::string>& ledger) = 0;
  // No reading: typeset is null.
  virtual void table(uint32_t number, const table_llm::TypesetTable* typeset) = 0;
  virtual void table_seat(const article::ArticleDisplayItem& item) = 0;
};

}  // namespace vantorel::analysis
