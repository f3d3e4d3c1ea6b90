// vt-inspect orcids FILE: the ORCID iDs the run finds (written in the page texts or carried
// by links), each with the byline author the text rules tie it to, as one line of JSON.
#include <cstdio>

#include "authors/orcid_ids.h"
#include "inspect.h"
#include "native/pages.h"
#include "native/structure.h"
#include "page_images.h"
#include "pdf/signals.h"
#include "run/analysis_steps.h"
#include "structure/structure.h"
#include "util/json.h"

namespace vantorel::inspect {
namespace {

int orcids_main(const std::vector<std::string>& args) {
  auto bytes = file_only(args, "orcids");
  if (!bytes) return bytes.error();
  const pdf::HeadingSignals signals = pdf::heading_signals(*bytes);
  auto images = page_images(args, "orcids");
  if (!images) return images.error();
  const pages::Texts texts = pages::texts_of(*images);
  const pages::Runs runs = pages::runs_of(*images);
  const auto input = native::structure::read_with(texts, runs, &signals, std::nullopt);
  const auto doc = structure::build_from(input, texts, runs);

  orcid_ids::Names names;
  for (const auto& a : doc.crosscheck.authors.authors) names.push_back(a.name);
  Json found = Json::array();
  for (const auto& c : analysis::orcid_candidates(texts, runs, pdf::orcid_links(*bytes, analysis::kOrcidPages))) {
    const auto tied = orcid_ids::tied_author(names, c);
    found.push_back({{"orcid", c.orcid}, {"page", c.page}, {"from", c.from_link ? "link" : "text"},
                     {"tied", tied ? Json(names[*tied]) : Json()}});
  }
  std::puts(util::dump(Json{{"authors", names}, {"candidates", found}}).c_str());
  return 0;
}

const Registrar reg("orcids", "FILE", &orcids_main);

}  // namespace
}  // namespace vantorel::inspect
