#pragma once
// The stage driver of one analysis and the observer through which the core reports.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "article.h"
#include "crosscheck.h"
#include "engine.h"
#include "llm.h"
#include "payload.h"
#include "pdf.h"
#include "table_llm.h"
#include "types.h"
#include "util/result.h"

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

struct RunOptions {
  bool outline = false;
  bool tables = false;
  bool locate_tables = false;
  bool read_tables = false;
};

// The final state of one analysis.
struct RunOutcome {
  std::string title;
  std::vector<types::Section> sections;
  payload::CountsPayload counts;
  crosscheck::CrossCheck crosscheck;
  engine::Stamp stamp;
  std::vector<std::string> ledger;
  std::optional<article::Article> article;
};

// Runs every stage over the rendered pages, reporting each result as it ends.
Result<RunOutcome> run(pdf::ByteView pdf, const std::vector<pdf::PageImage>& pages, uint16_t pages_read,
                       uint16_t pages_total, const llm::VlmConfig& cfg, RunOptions options, Observer& observer);

}  // namespace vantorel::analysis
