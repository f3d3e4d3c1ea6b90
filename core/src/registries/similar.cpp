/*
 * Finds published work like a manuscript. `find` asks the local model for search phrases.
 * `ground_query` keeps only the phrases built from the manuscript's own words, or else falls back
 * to the normalised title. `search` then asks OpenAlex, Semantic Scholar (only with a key) and
 * PubMed (only when biomedical), in that order. Each answer is parsed into `Publication`s, and
 * every registry's outcome is logged in `Found::asked` through `record`, while the successful
 * lists go to `merge` for ranking. `Client` sends GETs through the shared sender with a 12-second
 * timeout.
 */
#include "registries/similar.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "registries/api_keys.h"
#include "registries/endpoints.h"
#include "registries/json_read.h"
#include "registries/names.h"
#include "registries/sender.h"
#include "registries/similar_pubmed.h"
#include "registries/similar_rank.h"
#include "util/unicode.h"

namespace vantorel::similar {
namespace {

using namespace std::chrono_literals;
using openalex::LookupError;

constexpr auto kTimeout = 12s;
// `ground_query` keeps at most six phrases and needs at least two, or it falls back to the title;
// a phrase may have one to four words.
constexpr size_t kMostPhrases = 6;
constexpr size_t kFewestPhrases = 2;
constexpr size_t kMostPhraseWords = 4;
// Query values are strings, so the page size is written as text.
constexpr const char* kOpenAlexPage = "25";
// Asks only for the fields `openalex_work` reads.
constexpr const char* kOpenAlexSelect =
    "id,doi,title,publication_year,primary_location,authorships,abstract_inverted_index";
// The fields `s2_paper` reads, from the Semantic Scholar search endpoint.
constexpr const char* kS2Fields = "title,abstract,year,venue,externalIds,url,authors";
constexpr const char* kS2Limit = "20";

// `openalex`, and any value outside the enum, falls out of the switch to the last return.
const char* name_of(Source s) {
  switch (s) {
    case Source::semantic_scholar: return "semanticscholar";
    case Source::pubmed: return "pubmed";
    case Source::openalex: break;
  }
  return "openalex";
}

// An absent year or DOI is written as null, not left out.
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
  // Entries keep the order in which `search` appended them.
  for (const auto& a : found.asked)
    asked.push_back(Json{{"source", name_of(a.source)}, {"status", a.status}, {"found", a.found}});
  return Json{{"query", {{"phrases", found.query.phrases}, {"biomedical", found.query.biomedical}}},
              {"publications", std::move(publications)},
              {"asked", std::move(asked)}};
}

namespace {

// Doubled braces print as single braces through `fmt::format`; the two `{}` take the title and the
// abstract.
constexpr const char* kPrompt =
    "A manuscript's title and abstract:\n\nTITLE: {}\n\nABSTRACT: {}\n\n"
    "Give the search phrases a researcher would type into a literature database to find published work like "
    "this: 3 to 6 short phrases (1 to 4 words each) naming its topic, its population, its intervention or "
    "exposure, and its outcome. Use the manuscript's own words. Also say whether it is biomedical or health "
    "research (for PubMed).\n"
    "Answer JSON: {{\"phrases\":[\"...\"],\"biomedical\":true}}";

// Empty pieces from runs of spaces are dropped, so the words can be compared one by one.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  const auto normalised = openalex::normalize_name(text);
  for (auto w : util::split_any(normalised, " "))
    if (!w.empty()) out.emplace_back(w);
  return out;
}

std::string joined(const std::vector<std::string>& words) { return fmt::format("{}", fmt::join(words, " ")); }

// The word, its plural, or (ending in "s") its singular is the manuscript's.
bool grounded(const std::unordered_set<std::string>& manuscript, const std::string& word) {
  // For example, a manuscript containing "patients" grounds "patient" (plural) and "patients"
  // (itself), and one containing "trial" grounds "trials" (singular). "studies" is not grounded by
  // "study", since only a trailing "s" is tried.
  if (manuscript.contains(word) || manuscript.contains(word + "s")) return true;
  return word.ends_with('s') && manuscript.contains(word.substr(0, word.size() - 1));
}

std::optional<uint32_t> year_at(const Json& work, std::string_view key) {
  auto year = registry::whole_at(work, key);
  // Rejects a year that does not fit in 32 bits instead of truncating it.
  if (!year || *year > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*year);
}

std::string resolver_link(const std::string& doi) { return std::string(registry::kDoiResolver) + doi; }

// OpenAlex gives the DOI as a resolver link: every leading resolver prefix is stripped, and a bare
// prefix gives no DOI.
std::optional<std::string> openalex_doi(const Json& work) {
  const auto* doi = registry::text_at(work, "doi");
  if (!doi) return std::nullopt;
  std::string_view bare = *doi;
  while (bare.starts_with(registry::kDoiResolver)) bare.remove_prefix(registry::kDoiResolver.size());
  if (bare.empty()) return std::nullopt;
  return std::string(bare);
}

std::optional<Publication> openalex_work(const Json& work) {
  const auto* title = registry::text_at(work, "title");
  // A work without a text title is skipped; an authorship without a text display name adds no
  // author.
  if (!title) return std::nullopt;
  std::vector<std::string> authors;
  if (const Json* authorships = registry::array_at(work, "authorships"))
    for (const auto& a : *authorships)
      if (const Json* author = registry::object_at(a, "author"))
        if (const auto* name = registry::text_at(*author, "display_name")) authors.push_back(*name);
  const Json* index = registry::member(work, "abstract_inverted_index");
  auto p = publication(Source::openalex, *title, std::move(authors), index ? openalex_abstract(*index) : "");
  p.doi = openalex_doi(work);
  p.year = year_at(work, "publication_year");
  const Json* location = registry::object_at(work, "primary_location");
  const Json* source = location ? registry::object_at(*location, "source") : nullptr;
  if (const auto* venue = source ? registry::text_at(*source, "display_name") : nullptr) p.venue = *venue;
  const auto* id = registry::text_at(work, "id");
  // The link prefers the DOI resolver, then the OpenAlex id, then empty.
  p.url = p.doi ? resolver_link(*p.doi) : id ? *id : "";
  return p;
}

std::optional<Publication> s2_paper(const Json& paper) {
  const auto* title = registry::text_at(paper, "title");
  if (!title) return std::nullopt;
  const auto* abstract_text = registry::text_at(paper, "abstract");
  auto p = publication(Source::semantic_scholar, *title, registry::member_strings_at(paper, "authors", "name"),
                       abstract_text ? *abstract_text : "");
  const Json* ids = registry::object_at(paper, "externalIds");
  if (const auto* doi = ids ? registry::text_at(*ids, "DOI") : nullptr) p.doi = *doi;
  p.year = year_at(paper, "year");
  if (const auto* venue = registry::text_at(paper, "venue")) p.venue = *venue;
  const auto* url = registry::text_at(paper, "url");
  // Same link order as for OpenAlex, with the paper's own URL second.
  p.url = p.doi ? resolver_link(*p.doi) : url ? *url : "";
  return p;
}

using Outcome = std::expected<std::vector<Publication>, LookupError>;

Outcome search_openalex(const std::string& phrases) {
  auto answer = client().json(registry::endpoints().openalex + "/works",
                              {{"search", phrases},
                               {"per-page", kOpenAlexPage},
                               {"select", kOpenAlexSelect},
                               {"mailto", std::string(registry::contact())}},
                              "OpenAlex");
  if (!answer) return std::unexpected(answer.error());
  return registry::read_each(*answer, "results", openalex_work);
}

Outcome search_semantic_scholar(const std::string& phrases) {
  auto answer = client().json(registry::endpoints().semantic_scholar + "/paper/search",
                              {{"query", phrases}, {"fields", kS2Fields}, {"limit", kS2Limit}}, "Semantic Scholar");
  if (!answer) return std::unexpected(answer.error());
  return registry::read_each(*answer, "data", s2_paper);
}

// Records one registry's outcome; a found list joins those to merge.
void record(Found& found, std::vector<std::vector<Publication>>& lists, Source source, Outcome outcome) {
  if (!outcome) {
    found.asked.push_back(Asked{source, outcome.error().is_busy() ? "busy" : "error", 0});
    return;
  }
  found.asked.push_back(Asked{source, "ok", outcome->size()});
  lists.push_back(std::move(*outcome));
}

}  // namespace

Client client() { return Client{kTimeout}; }

std::expected<Json, LookupError> Client::json(std::string address, registry::Pairs query,
                                              std::string_view service) const {
  return openalex::fetch_json(registry::json_get(std::move(address), std::move(query), timeout), service);
}

std::expected<std::string, LookupError> Client::text(std::string address, registry::Pairs query,
                                                     std::string_view service) const {
  // Goes through `send`, so retries, keys and pacing apply, and the body is returned without being
  // parsed as JSON.
  auto response = openalex::send(registry::Request{std::move(address), std::move(query), {}, timeout}, service);
  if (!response) return std::unexpected(response.error());
  return std::move(response->body);
}

// For example, {"a":[1],"b":[0,2]} gives the pairs (1,a), (0,b), (2,b), which sort to "b a b". A
// non-array value, or a position `registry::whole` rejects, is skipped. The pointers refer to the
// index's keys and are used only while it lives.
std::string openalex_abstract(const Json& inverted_index) {
  if (!inverted_index.is_object()) return "";
  std::vector<std::pair<uint64_t, const std::string*>> placed;
  // The object's keys come in ascending byte order: words sharing a position follow it.
  for (const auto& [word, positions] : inverted_index.items()) {
    if (!positions.is_array()) continue;
    for (const auto& at : positions)
      if (auto position = registry::whole(at)) placed.emplace_back(*position, &word);
  }
  // A stable sort keeps the key order among words sharing a position.
  std::ranges::stable_sort(placed, {}, &std::pair<uint64_t, const std::string*>::first);
  std::vector<std::string> words;
  words.reserve(placed.size());
  for (const auto& [position, word] : placed) words.push_back(*word);
  return joined(words);
}

// For example, phrases ["heart failure", "heart failure", "a b c d e"] keep one "heart failure".
// The duplicate is dropped after joining, and the five-word phrase is skipped. One phrase is fewer
// than two, so the normalised title replaces it. An empty normalised title leaves no phrase, which
// `find` turns into `kNothingToSearch`.
Query ground_query(const Json& reply, std::string_view title, std::string_view abstract_text) {
  auto all = words_of(std::string(title) + " " + std::string(abstract_text));
  const std::unordered_set<std::string> manuscript(all.begin(), all.end());
  Query query;
  for (const auto& phrase : registry::strings_at(reply, "phrases")) {
    if (query.phrases.size() == kMostPhrases) break;
    auto words = words_of(phrase);
    if (words.empty() || words.size() > kMostPhraseWords) continue;
    if (!std::ranges::all_of(words, [&](const std::string& w) { return grounded(manuscript, w); })) continue;
    auto text = joined(words);
    if (std::ranges::find(query.phrases, text) == query.phrases.end()) query.phrases.push_back(std::move(text));
  }
  if (query.phrases.size() < kFewestPhrases) {
    query.phrases.clear();
    if (auto own = openalex::normalize_name(title); !own.empty()) query.phrases.push_back(std::move(own));
  }
  const Json* biomedical = registry::member(reply, "biomedical");
  // Only a JSON boolean true counts; a string "true" or a missing member means not biomedical.
  query.biomedical = biomedical && biomedical->is_boolean() && biomedical->get<bool>();
  return query;
}

Found search(std::string_view title, std::string_view abstract_text, Query query) {
  Found found;
  std::vector<std::vector<Publication>> lists;
  // OpenAlex and Semantic Scholar get the phrases as one space-joined text, while PubMed builds
  // its own term from `query`.
  const auto phrases = joined(query.phrases);
  record(found, lists, Source::openalex, search_openalex(phrases));
  // Without a key Semantic Scholar is not asked, and its entry says so, keeping three entries in
  // order.
  if (api_keys::read("VANTOREL_S2_KEY", "semanticScholar"))
    record(found, lists, Source::semantic_scholar, search_semantic_scholar(phrases));
  else
    found.asked.push_back(Asked{Source::semantic_scholar, "nokey", 0});
  if (query.biomedical)
    record(found, lists, Source::pubmed, search_pubmed(client(), query));
  else
    found.asked.push_back(Asked{Source::pubmed, "skipped", 0});
  found.publications = merge(title, abstract_text, std::move(lists));
  // Moved only after `search_pubmed` has read `query` and the phrases have been joined.
  found.query = std::move(query);
  return found;
}

Result<Found> find(const llm::VlmConfig& cfg, const std::string& title, const std::string& abstract_text) {
  // A failed model call leaves a null reply, so grounding falls back to the title.
  auto reply = llm::text_json(cfg, fmt::format(kPrompt, title, abstract_text));
  auto query = ground_query(reply ? *reply : Json(), title, abstract_text);
  if (query.phrases.empty()) return fail(kNothingToSearch);
  return similar::search(title, abstract_text, std::move(query));
}

}  // namespace vantorel::similar
