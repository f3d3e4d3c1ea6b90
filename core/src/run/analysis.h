#pragma once
// The stage driver of one analysis.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "article/article.h"
#include "authors/em_cover.h"
#include "crosscheck/crosscheck.h"
#include "models/abstract_llm.h"
#include "models/docmap.h"
#include "models/llm.h"
#include "native/pages.h"
#include "native/types.h"
#include "pdf/open_document.h"
#include "pdf/page.h"
#include "run/engine.h"
#include "run/observer.h"
#include "run/payload.h"
#include "tables/table_llm.h"
#include "util/result.h"

namespace vantorel::analysis {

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

// The model readings whose answers steer the run, so tests can stand in for the model.
struct Readers {
  std::function<Result<docmap::DocMap>(const std::vector<pdf::PageImage>&, const llm::VlmConfig&, Observer&)>
      page_map = docmap::build;
  std::function<std::optional<abstract_llm::Checked>(const llm::VlmConfig&, const pages::Runs&, std::string_view)>
      abstract_check = abstract_llm::check;
  std::function<std::optional<em_cover::Reading>(const llm::VlmConfig&, const pdf::Bytes&)> cover_page =
      em_cover::vision_read;
};

// The pages a run reads: each page's text, runs and image size as the text pass read them,
// and the wait for the rendered pages, which only the steps reading page images call. Once
// `dropped` turns true the reading's result is not wanted, and it stops at its next stage.
struct RunPages {
  const std::vector<pdf::PageImage>& read;
  std::function<const std::vector<pdf::PageImage>&()> images;
  std::function<bool()> dropped;
};

// Runs every stage over the pages read, reporting each result as it ends. `pages_read`
// is how many pages the rasteriser went through: those of them missing from `pages` could
// not be read. The only error is the page map's, on a manuscript without a text layer.
// `doc` is the run's open document (null when it could not be opened): the stages read the
// heading signals, the ORCID links and the word runs from it and render the pages the vision
// readings need larger.
[[nodiscard]] Result<RunOutcome> run(pdf::OpenDocument* doc, const RunPages& pages, uint16_t pages_read,
                                     uint16_t pages_total, const llm::VlmConfig& cfg, RunOptions options,
                                     Observer& observer, const Readers& readers = {});
// The same over pages already rendered.
[[nodiscard]] Result<RunOutcome> run(pdf::OpenDocument* doc, const std::vector<pdf::PageImage>& pages, uint16_t pages_read,
                                     uint16_t pages_total, const llm::VlmConfig& cfg, RunOptions options,
                                     Observer& observer, const Readers& readers = {});
// The same, opening the document for it.
[[nodiscard]] Result<RunOutcome> run(pdf::ByteView pdf, const std::vector<pdf::PageImage>& pages, uint16_t pages_read,
                                     uint16_t pages_total, const llm::VlmConfig& cfg, RunOptions options,
                                     Observer& observer, const Readers& readers = {});

}  // namespace vantorel::analysis
