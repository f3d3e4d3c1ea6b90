/*
 * Searches PubMed through its E-utilities in three requests, 400 ms apart. esearch finds up to 20
 * ids for the phrases ORed as title and abstract terms; esummary gives their records; efetch gives
 * XML holding the abstracts. `pubmed_abstracts` cuts the XML into articles by plain text search
 * and reads each PMID and its abstract sections. `read_pubmed` turns the summary records into
 * `Publication`s, joining each to its abstract by uid. A failed esearch or esummary fails the
 * search; a failed efetch only leaves the abstracts empty.
 */
#include "registries/similar_pubmed.h"

#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "registries/client.h"
#include "registries/endpoints.h"
#include "registries/json_read.h"
#include "registries/similar_rank.h"
#include "registries/timing.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::similar {
namespace {

using namespace std::chrono_literals;

constexpr auto kPause = 400ms;
constexpr const char* kService = "PubMed";
constexpr const char* kMostIds = "20";
constexpr std::string_view kArticleOpen = "<PubmedArticle>";
constexpr std::string_view kArticleClose = "</PubmedArticle>";

// "db" first, "tool" and "email" last on every E-utilities request.
registry::Pairs eutils_pairs(registry::Pairs middle) {
  // Pairs in `middle` are moved into the result.
  registry::Pairs pairs{{"db", "pubmed"}};
  for (auto& p : middle) pairs.push_back(std::move(p));
  pairs.emplace_back("tool", "vantorel");
  pairs.emplace_back("email", std::string(registry::contact()));
  return pairs;
}

std::string eutils(std::string_view tool) { return registry::endpoints().eutils + "/" + std::string(tool); }

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so "&amp;amp;" becomes "&amp;" in one pass, not
  // "&".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The ampersand goes last, so "&amp;lt;" ends as "&lt;".
std::string decode_entities(std::string text) {
  replace_all(text, "&lt;", "<");
  replace_all(text, "&gt;", ">");
  replace_all(text, "&quot;", "\"");
  replace_all(text, "&apos;", "'");
  replace_all(text, "&amp;", "&");
  return text;
}

std::string section_text(std::string_view inner) {
  static const util::Regex tags(R"(<[^>]+>)");
  // Tags are removed before decoding, so an encoded "&lt;b&gt;" survives as the text "<b>".
  return decode_entities(tags.replace_all(inner, ""));
}

// The abstract of one article, with its PMID; none without a PMID.
std::optional<std::pair<std::string, std::string>> read_article(std::string_view article) {
  static const util::Regex pmid(R"(<PMID[^>]*>(\d+)</PMID>)");
  // `(?s)` lets `.` cross line breaks, and the lazy `.*?` ends each section at its own closing
  // tag.
  static const util::Regex sections(R"((?s)<AbstractText[^>]*>(.*?)</AbstractText>)");
  auto id = pmid.search(article);
  if (!id) return std::nullopt;
  std::string abstract_text;
  bool first = true;
  // Sections are joined with single spaces; an article with none still yields its PMID and an
  // empty abstract.
  for (const auto& m : sections.find_all(article)) {
    if (!first) abstract_text += ' ';
    abstract_text += section_text(m.str(article, 1));
    first = false;
  }
  return std::pair(std::string(id->str(article, 1)), std::move(abstract_text));
}

std::optional<uint32_t> year_of(const std::string* pubdate) {
  if (!pubdate || pubdate->size() < 4) return std::nullopt;
  uint32_t year = 0;
  // For example, "2021 Mar 5" gives 2021; "Spring 2020" gives none.
  for (char c : pubdate->substr(0, 4)) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + static_cast<uint32_t>(c - '0');
  }
  return year;
}

// The value of the first "doi" article id, when it is text.
std::optional<std::string> doi_of(const Json& record) {
  const Json* ids = registry::array_at(record, "articleids");
  if (!ids) return std::nullopt;
  for (const auto& id : *ids) {
    const auto* type = registry::text_at(id, "idtype");
    // The first doi-typed id decides: a non-text value there gives none, without looking further.
    if (!type || *type != "doi") continue;
    const auto* value = registry::text_at(id, "value");
    return value ? std::optional(*value) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<Publication> record_of(const std::string& uid, const Json& record,
                                     const std::map<std::string, std::string>& abstracts) {
  const auto* title = registry::text_at(record, "title");
  if (!title) return std::nullopt;
  std::string_view shown = *title;
  while (shown.ends_with('.')) shown.remove_suffix(1);
  auto abstract_text = abstracts.find(uid);
  auto p = publication(Source::pubmed, std::string(shown), registry::member_strings_at(record, "authors", "name"),
                       abstract_text == abstracts.end() ? std::string_view() : abstract_text->second);
  p.doi = doi_of(record);
  p.year = year_of(registry::text_at(record, "pubdate"));
  if (const auto* venue = registry::text_at(record, "fulljournalname")) p.venue = *venue;
  p.url = std::string(registry::kPubmedSite) + uid + "/";
  return p;
}

}  // namespace

// For example, phrases ["heart failure", "sleep"] give "\"heart failure\"[tiab] OR
// \"sleep\"[tiab]". Quotes inside a phrase are removed so they cannot close the quoting early, and
// an empty query gives an empty term.
std::string pubmed_term(const Query& query) {
  std::string term;
  for (const auto& phrase : query.phrases) {
    if (!term.empty()) term += " OR ";
    std::string bare = phrase;
    std::erase(bare, '"');
    term += "\"" + bare + "\"[tiab]";
  }
  return term;
}

std::map<std::string, std::string> pubmed_abstracts(std::string_view xml) {
  // One bad byte would fail every match in UTF mode: repair the answer once.
  const std::string text = util::make_valid_utf8(xml);
  std::map<std::string, std::string> out;
  // Articles are found by plain search: a lazy pattern over a whole answer would run into the match limit.
  for (size_t at = text.find(kArticleOpen); at != std::string::npos; at = text.find(kArticleOpen, at)) {
    size_t end = text.find(kArticleClose, at + kArticleOpen.size());
    // An unclosed final article ends the scan.
    if (end == std::string::npos) break;
    end += kArticleClose.size();
    if (auto article = read_article(std::string_view(text).substr(at, end - at)))
      out.insert_or_assign(std::move(article->first), std::move(article->second));
    at = end;
  }
  return out;
}

std::vector<Publication> read_pubmed(const Json& summary, const std::map<std::string, std::string>& abstracts) {
  std::vector<Publication> out;
  const Json* result = registry::object_at(summary, "result");
  if (!result) return out;
  // Records follow the order of `uids`; a uid without an object record, or a record without a text
  // title, is skipped.
  for (const auto& uid : registry::strings_at(*result, "uids")) {
    const Json* record = registry::object_at(*result, uid);
    if (!record) continue;
    if (auto p = record_of(uid, *record, abstracts)) out.push_back(std::move(*p));
  }
  return out;
}

std::expected<std::vector<Publication>, openalex::LookupError> search_pubmed(const Client& client, const Query& query) {
  auto found = client.json(
      eutils("esearch.fcgi"),
      eutils_pairs({{"retmode", "json"}, {"sort", "relevance"}, {"retmax", kMostIds}, {"term", pubmed_term(query)}}),
      kService);
  if (!found) return std::unexpected(found.error());
  const Json* result = registry::object_at(*found, "esearchresult");
  auto ids = result ? registry::strings_at(*result, "idlist") : std::vector<std::string>{};
  // No ids means an empty success, with no esummary or efetch request sent.
  if (ids.empty()) return std::vector<Publication>{};
  const std::string joined = fmt::format("{}", fmt::join(ids, ","));
  registry::sleep(kPause);
  auto summary = client.json(eutils("esummary.fcgi"), eutils_pairs({{"retmode", "json"}, {"id", joined}}), kService);
  if (!summary) return std::unexpected(summary.error());
  registry::sleep(kPause);
  // Without the abstracts the summaries still stand.
  auto fetched = client.text(eutils("efetch.fcgi"), eutils_pairs({{"retmode", "xml"}, {"id", joined}}), kService);
  // A failed efetch becomes an empty answer, so the publications come back without abstracts.
  return read_pubmed(*summary, pubmed_abstracts(fetched ? *fetched : std::string()));
}

}  // namespace vantorel::similar
