#include "registries/similar.h"

#include "util/unicode.h"

namespace vantorel::similar {
namespace {

const char* name_of(Source s) {
  switch (s) {
    case Source::semantic_scholar: return "semanticscholar";
    case Source::pubmed: return "pubmed";
    case Source::openalex: break;
  }
  return "openalex";
}

Json to_json(const Publication& p) {
  Json sources = Json::array();
  for (auto s : p.sources) sources.push_back(name_of(s));
  return Json{{"title", p.title},
              {"authors", p.authors},
              {"etAl", p.et_al},
              {"year", util::or_null(p.year)},
              {"venue", p.venue},
              {"doi", util::or_null(p.doi)},
              {"url", p.url},
              {"abstract_text", p.abstract_text},
              {"sources", std::move(sources)},
              {"similarity", util::f32_wide(p.similarity)}};
}

}  // namespace

Json to_json(const Found& found) {
  Json publications = Json::array();
  for (const auto& p : found.publications) publications.push_back(to_json(p));
  Json asked = Json::array();
  for (const auto& a : found.asked)
    asked.push_back(Json{{"source", name_of(a.source)}, {"status", a.status}, {"found", a.found}});
  return Json{{"query", {{"phrases", found.query.phrases}, {"biomedical", found.query.biomedical}}},
              {"publications", std::move(publications)},
              {"asked", std::move(asked)}};
}

// Stand-in until the search lands: neither the model nor any registry is asked.
Result<Found> find(const llm::VlmConfig&, const std::string& title, const std::string& abstract_text) {
  if (util::word_count(title) + util::word_count(abstract_text) == 0) return fail(kNothingToSearch);
  Found found;
  for (auto s : {Source::openalex, Source::semantic_scholar, Source::pubmed})
    found.asked.push_back(Asked{s, "skipped", 0});
  return found;
}

}  // namespace vantorel::similar
