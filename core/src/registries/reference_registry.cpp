/*
 * Checks one printed reference against Crossref and, only when Crossref did not find it, against
 * OpenAlex, and writes the outcome as JSON. check pulls a DOI out of the citation text, and each
 * registry is asked either by that DOI or by a search on the citation's opening characters. judge
 * keeps a returned work only when is_the_reference accepts it against the citation. settle prefers
 * the Crossref record over the OpenAlex one and compares title, authors, year and journal word by
 * word through words(). It then folds the field statuses and the two registries' retraction flags
 * into one answer.
 */
#include "registries/reference_registry.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_set>

#include "registries/api_keys.h"
#include "registries/client.h"
#include "registries/endpoints.h"
#include "registries/json_read.h"
#include "registries/names.h"
#include "registries/sender.h"
#include "registries/timing.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::reference_registry {

Json to_json(const RegistryRecord& record) {
  Json j{{"title", record.title},         {"authors", record.authors}, {"journal", record.journal},
         {"year", util::or_null(record.year)}, {"doi", util::or_null(record.doi)}, {"url", record.url}};
  util::put_opt(j, "retractedBy", record.retracted_by);
  return j;
}

Json to_json(const FieldCheck& check) {
  return Json{{"field", check.field}, {"status", check.status}, {"registry", check.registry}};
}

namespace {

Json record_or_null(const std::optional<RegistryRecord>& record) {
  return record ? to_json(*record) : Json(nullptr);
}

}  // namespace

Json to_json(const ReferenceCheck& check) {
  Json fields = Json::array();
  for (const auto& f : check.fields) fields.push_back(to_json(f));
  return Json{{"status", check.status},
              {"doi", util::or_null(check.doi)},
              {"crossref", record_or_null(check.crossref)},
              {"openalex", record_or_null(check.openalex)},
              {"crossrefCheck", check.crossref_check},
              {"openalexCheck", check.openalex_check},
              {"fields", std::move(fields)},
              {"details", check.details},
              {"retraction", check.retraction},
              {"retractionDoi", util::or_null(check.retraction_doi)}};
}

namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 8s;
constexpr auto kRetryPause = 250ms;
// Only the first 900 characters of the citation go into a search query; a lookup by DOI uses the
// extracted DOI instead.
constexpr size_t kQueryChars = 900;
// How many authors an authors FieldCheck names before ", et al." is appended.
constexpr size_t kShownAuthors = 3;
constexpr std::string_view kEndPunctuation = ")]},.;";

const util::Regex& doi_pattern() {
  // A DOI: "10.", a registrant of 4 to 9 digits, a slash, then everything up to white space, a
  // quote or an angle bracket, matched case-insensitively. Trailing punctuation is caught too and
  // removed later by strip_end_punctuation.
  static const util::Regex re(R"((?i)\b10\.\d{4,9}/[^\s"'<>]+)");
  return re;
}

const util::Regex& broken_doi_pattern() {
  // A DOI whose text so far ends in a dot that is followed by white space and a digit, as when a
  // line broke after the dot. citation_doi drops the white space, so "10.1000/abc.\n123" becomes
  // "10.1000/abc.123".
  static const util::Regex re(R"((?i)(\b10\.\d{4,9}/[^\s"'<>]*\.)\s(\d))");
  return re;
}

const util::Regex& year_pattern() {
  // Four-digit years from 1900 to 2099 that stand as whole words.
  static const util::Regex re(R"(\b(?:19|20)\d{2}\b)");
  return re;
}

const util::Regex& tag_pattern() {
  // Markup tags holding 1 to 40 characters between angle brackets, such as <i>; longer bracketed
  // text is kept.
  static const util::Regex re("<[^>]{1,40}>");
  return re;
}

// Removes the whole run of trailing closers and separators, so "10.1000/xyz)." becomes
// "10.1000/xyz".
std::string_view strip_end_punctuation(std::string_view s) {
  while (!s.empty() && kEndPunctuation.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  // Searching resumes after the inserted text, so a replacement is never rescanned within one
  // call, and a `to` that contains `from` cannot loop forever.
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// Keeps only words with more than `chars` characters, counted as code points. With 3, "of" and
// "the" are dropped but "cell" is kept.
std::vector<std::string> words_longer_than(std::string_view text, size_t chars) {
  auto ws = words(text);
  std::erase_if(ws, [&](const std::string& w) { return util::char_count(w) <= chars; });
  return ws;
}

std::unordered_set<std::string> word_set(std::string_view text) {
  auto ws = words(text);
  return {std::make_move_iterator(ws.begin()), std::make_move_iterator(ws.end())};
}

// The fraction of `ws` found in `set`, where a repeated word counts each time; an empty list gives
// 0 instead of dividing by zero.
float share_in(const std::vector<std::string>& ws, const std::unordered_set<std::string>& set) {
  if (ws.empty()) return 0;
  auto hits = std::ranges::count_if(ws, [&](const auto& w) { return set.contains(w); });
  return static_cast<float>(hits) / static_cast<float>(ws.size());
}

// The whole text must parse as a number: "2019" gives 2019, and text with any extra characters
// gives nothing.
std::optional<int32_t> year_number(std::string_view digits) {
  int32_t year = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), year);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return year;
}

// A year as the registries give it: a non-negative whole number within 32 bits.
std::optional<int32_t> year_of(const Json* value) {
  auto n = value ? registry::whole(*value) : std::nullopt;
  // Values above the int32 maximum are dropped rather than truncated.
  if (!n || *n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
  return static_cast<int32_t>(*n);
}

// The first number of the first list of the member's "date-parts".
std::optional<int32_t> date_year(const Json& work, const char* key) {
  // A date such as {"date-parts": [[2019, 5, 3]]} gives 2019; a missing list, an empty list or a
  // first part that is not an array gives nothing.
  const Json* date = registry::object_at(work, key);
  const Json* parts = date ? registry::array_at(*date, "date-parts") : nullptr;
  if (!parts || parts->empty() || !parts->front().is_array() || parts->front().empty()) return std::nullopt;
  return year_of(&parts->front().front());
}

// Takes a plain string, or the first element of an array of strings, and cleans it with plain.
// Anything else gives an empty string, including an array that starts with a non-string.
std::string first_str(const Json* value) {
  if (!value) return "";
  if (value->is_string()) return plain(value->get_ref<const std::string&>());
  if (value->is_array() && !value->empty() && value->front().is_string())
    return plain(value->front().get_ref<const std::string&>());
  return "";
}

// Each author becomes "given family" when a family name exists, otherwise the single "name"
// member; entries with neither are skipped.
std::vector<std::string> crossref_authors(const Json& work) {
  std::vector<std::string> out;
  const Json* list = registry::array_at(work, "author");
  if (!list) return out;
  for (const auto& a : *list) {
    const auto* family = registry::text_at(a, "family");
    const auto* name = registry::text_at(a, "name");
    if (family && !family->empty()) {
      const auto* given = registry::text_at(a, "given");
      // Trimming removes the leading space when there is no given name, so an author with only
      // family "Smith" gives "Smith".
      auto joined = std::string(util::trim((given ? *given : std::string()) + " " + *family));
      if (!joined.empty()) out.push_back(std::move(joined));
    } else if (name && !name->empty()) {
      out.push_back(*name);
    }
  }
  return out;
}

// The first entry of `updated-by`, else of `update-to`, whose type is a retraction.
const Json* retraction_entry(const Json& work) {
  // updated-by is searched completely before update-to, so a retraction listed there wins. The
  // type is compared without regard to ASCII case.
  for (const char* key : {"updated-by", "update-to"}) {
    const Json* list = registry::array_at(work, key);
    if (!list) continue;
    for (const auto& entry : *list) {
      const auto* type = registry::text_at(entry, "type");
      if (type && util::equal_ascii_ci(*type, "retraction")) return &entry;
    }
  }
  return nullptr;
}

std::optional<std::string> doi_at(const Json& work, const char* key) {
  const auto* doi = registry::text_at(work, key);
  if (!doi) return std::nullopt;
  return normalize_doi(*doi);
}

// How a single request ended: a parsed JSON body, a 404, or anything else, meaning no response,
// another status, or a body that could not be parsed.
struct RegistryAnswer {
  enum class Kind { value, not_found, unavailable };
  Kind kind = Kind::unavailable;
  Json value;
};

// 429 and 502 to 504 earn one retry; every other status is final.
bool retry_worthy(long status) { return status == 429 || (status >= 502 && status <= 504); }

// One registry request, once more after a pause when the registry was busy or its
// gateway failed. Only OpenAlex's works requests carry the user's key and move the
// allowance clock.
RegistryAnswer get(const std::string& address, const registry::Pairs& pairs) {
  using Kind = RegistryAnswer::Kind;
  // The address must equal the works endpoint exactly, so only that endpoint gets the key and the
  // allowance tracking.
  const bool openalex_works = address == registry::endpoints().openalex + "/works";
  for (int attempt = 1;; ++attempt) {
    auto request = registry::json_get(address, pairs, kTimeout);
    if (openalex_works) request = api_keys::with_openalex(std::move(request));
    auto got = registry::send_once(request);
    // A failed send is not retried; only an answered request with a retry-worthy status is.
    if (!got) return {Kind::unavailable};
    if (openalex_works) openalex::note_allowance(got->head);
    long status = got->head.status;
    // A 404 counts as not found on either attempt.
    if (status == 404) return {Kind::not_found};
    // Only the first attempt retries. A second 429 or 502 to 504 falls through to the non-2xx test
    // below and becomes unavailable.
    if (attempt == 1 && retry_worthy(status)) {
      registry::sleep(kRetryPause);
      continue;
    }
    if (status < 200 || status > 299) return {Kind::unavailable};
    auto json = util::parse_json(got->body);
    if (!json) return {Kind::unavailable};
    return {Kind::value, std::move(*json)};
  }
}

// The registry's outcome from its answer; `candidate` picks the work out of a value.
template <class Candidate>
RegistryOutcome judge(const RegistryAnswer& answer, Candidate candidate, RegistryRecord (*read)(const Json&),
                      const std::optional<std::string>& doi, std::string_view citation) {
  using Kind = RegistryAnswer::Kind;
  if (answer.kind == Kind::not_found) return {"not_found", std::nullopt};
  if (answer.kind == Kind::unavailable) return {"unavailable", std::nullopt};
  const Json* work = candidate(answer.value);
  // A reply with no candidate work means the registry has nothing for this citation.
  if (!work) return {"not_found", std::nullopt};
  auto record = read(*work);
  // A work that is not the cited one is reported as not found, so a wrong search hit never reaches
  // settle as a record.
  if (!is_the_reference(record, doi, citation)) return {"not_found", std::nullopt};
  return {"found", std::move(record)};
}

const Json* first_of(const Json* list) { return list && !list->empty() ? &list->front() : nullptr; }

RegistryOutcome ask_crossref(const std::optional<std::string>& doi, const std::string& query, std::string_view citation) {
  const auto base = registry::endpoints().crossref + "/works";
  const std::string mailto(registry::contact());
  if (doi) {
    // This lambda never returns null. A DOI reply without "message" therefore still passes through
    // crossref_record and is_the_reference instead of being judged not found at once.
    static const Json missing;  // a work without "message" is read as null
    // The DOI is percent-encoded into the path /works/<doi>, and a 404 here comes back as
    // not_found.
    auto answer = get(base + "/" + registry::percent_encode(*doi, true), {{"mailto", mailto}});
    return judge(answer, [](const Json& v) { auto* m = registry::member(v, "message"); return m ? m : &missing; },
                 crossref_record, doi, citation);
  }
  // Without a DOI, a bibliographic search asks for one row, and only its first item is judged.
  auto answer = get(base, {{"query.bibliographic", query}, {"rows", "1"}, {"mailto", mailto}});
  return judge(answer, [](const Json& v) {
    const Json* message = registry::member(v, "message");
    return message ? first_of(registry::array_at(*message, "items")) : nullptr;
  }, crossref_record, doi, citation);
}

RegistryOutcome ask_openalex(const std::optional<std::string>& doi, const std::string& query, std::string_view citation) {
  registry::Pairs pairs;
  if (doi)
    pairs.emplace_back("filter", "doi:" + std::string(registry::kDoiResolver) + *doi);
  else
    pairs.emplace_back("search", query);
  // One result is enough, because only the first is ever judged.
  pairs.emplace_back("per-page", "1");
  pairs.emplace_back("mailto", std::string(registry::contact()));
  auto answer = get(registry::endpoints().openalex + "/works", pairs);
  return judge(answer, [](const Json& v) { return first_of(registry::array_at(v, "results")); }, openalex_record, doi,
               citation);
}

std::string shown_authors(const std::vector<std::string>& authors) {
  std::string out;
  // Five authors give "A, B, C, et al."; three or fewer are listed without the suffix.
  for (size_t i = 0; i < authors.size() && i < kShownAuthors; ++i) out += (i ? ", " : "") + authors[i];
  if (authors.size() > kShownAuthors) out += ", et al.";
  return out;
}

std::optional<FieldCheck> authors_check(const RegistryRecord& record, const std::unordered_set<std::string>& cited) {
  if (record.authors.empty()) return std::nullopt;
  // Match when the last word of any one registry author appears anywhere among the citation's
  // words; a single shared surname is enough.
  bool found = std::ranges::any_of(record.authors, [&](const std::string& a) {
    auto ws = words(a);
    return !ws.empty() && cited.contains(ws.back());
  });
  // The shown-author text fills the registry slot of FieldCheck, whose members are registry, field
  // and status in that order.
  return FieldCheck{shown_authors(record.authors), "authors", found ? "match" : "mismatch"};
}

std::optional<FieldCheck> year_check(const RegistryRecord& record, std::string_view citation) {
  if (!record.year) return std::nullopt;
  std::vector<int32_t> cited;
  for (const auto& m : year_pattern().find_all(citation))
    if (auto y = year_number(m.str(citation))) cited.push_back(*y);
  // Every year the record gives counts as a hit; only when `years` is empty does the check fall
  // back to the single year.
  const auto& given = record.years.empty() ? std::vector<int32_t>{*record.year} : record.years;
  // With record years {2019, 2020}, a citation printing 2020 gives match, one printing only 2018
  // gives minor_difference, and one printing no year gives inconclusive. A year check never yields
  // mismatch.
  std::string status = "minor_difference";
  if (cited.empty())
    status = "inconclusive";
  else if (std::ranges::any_of(cited, [&](int32_t y) { return std::ranges::find(given, y) != given.end(); }))
    status = "match";
  return FieldCheck{std::to_string(*record.year), "year", std::move(status)};
}

std::optional<FieldCheck> journal_check(const RegistryRecord& record, const std::unordered_set<std::string>& cited) {
  if (record.journal.empty()) return std::nullopt;
  // Only words longer than three characters are kept, so a journal with fewer than two such words,
  // such as "Cell", is not compared.
  auto long_words = words_longer_than(record.journal, 3);
  if (long_words.size() < 2) return std::nullopt;
  // "Journal of Cell Biology" keeps journal, cell and biology; two of those three in the citation
  // give 0.67, a match. A low share gives only inconclusive, never mismatch.
  return FieldCheck{record.journal, "journal", share_in(long_words, cited) >= 0.65f ? "match" : "inconclusive"};
}

std::string joint_verdict(const std::vector<FieldCheck>& fields) {
  // Verdicts are tried worst first, so one mismatch outweighs any number of matches; with no
  // fields at all the result is inconclusive.
  for (const char* verdict : {"mismatch", "minor_difference", "match"})
    if (std::ranges::any_of(fields, [&](const FieldCheck& f) { return f.status == verdict; })) return verdict;
  return "inconclusive";
}

}  // namespace

std::optional<std::string> citation_doi(std::string_view citation) {
  // Line-broken DOIs are rejoined first, so the search below sees the whole DOI.
  auto joined = broken_doi_pattern().replace_all(citation, "$1$2");
  auto m = doi_pattern().search(joined);
  if (!m) return std::nullopt;
  auto doi = strip_end_punctuation(m->str(joined));
  size_t slash = doi.find('/');
  // The match always holds a slash. A suffix shorter than four characters after stripping is
  // rejected: "10.1000/ab." leaves "ab".
  if (util::char_count(doi.substr(slash + 1)) < 4) return std::nullopt;
  return util::to_lower(doi);
}

std::string normalize_doi(std::string_view doi) {
  std::string s = util::to_lower(util::trim(doi));
  std::string_view v = s;
  // Each prefix is removed as often as it repeats, in the listed order. A prefix that reappears
  // after a later one has been removed stays.
  for (std::string_view prefix :
       {registry::kDoiResolver, registry::kDoiResolverHttp, registry::kDoiResolverSecondHost, std::string_view("doi:")})
    while (v.starts_with(prefix)) v.remove_prefix(prefix.size());
  return std::string(strip_end_punctuation(v));
}

std::string plain(std::string_view text) {
  // Tags are removed before entities are decoded, so an encoded "&lt;i&gt;" survives as the
  // literal text "<i>".
  std::string s = tag_pattern().replace_all(text, "");
  s = replace_all(std::move(s), "&amp;", "&");
  s = replace_all(std::move(s), "&lt;", "<");
  s = replace_all(std::move(s), "&gt;", ">");
  s = replace_all(std::move(s), "&quot;", "\"");
  s = replace_all(std::move(s), "&#39;", "'");
  s = replace_all(std::move(s), "&apos;", "'");
  return util::collapse_ws(s);
}

std::vector<std::string> words(std::string_view text) {
  std::string spaced;
  // Straight and curly apostrophes become spaces, so a name like O’Brien splits into two words.
  util::for_each_char(text, [&](char32_t c, size_t start, size_t end) {
    if (c == U'\'' || c == U'\u2019')
      spaced += ' ';
    else
      spaced.append(text.substr(start, end - start));
  });
  const std::string normal = openalex::normalize_name(spaced);
  std::vector<std::string> out;
  for (auto w : util::split_any(normal, " "))
    if (!w.empty()) out.emplace_back(w);
  return out;
}

RegistryRecord crossref_record(const Json& work) {
  RegistryRecord r;
  r.title = first_str(registry::member(work, "title"));
  r.journal = first_str(registry::member(work, "container-title"));
  r.authors = crossref_authors(work);
  // Years are collected from these dates in this order, so "issued" supplies the primary year when
  // it is present.
  for (const char* key : {"issued", "published-print", "published-online", "published"})
    if (auto y = date_year(work, key)) r.years.push_back(*y);
  if (!r.years.empty()) r.year = r.years.front();
  r.doi = doi_at(work, "DOI");
  // The URL member is preferred; otherwise a resolver link is built from the normalised DOI, and
  // with neither the url stays empty.
  if (const auto* url = registry::text_at(work, "URL"))
    r.url = *url;
  else if (r.doi)
    r.url = std::string(registry::kDoiResolver) + *r.doi;
  if (const Json* entry = retraction_entry(work)) {
    r.retracted = true;
    // retracted_by holds the notice's DOI, which may be absent even when retracted is set.
    r.retracted_by = doi_at(*entry, "DOI");
  }
  return r;
}

RegistryRecord openalex_record(const Json& work) {
  RegistryRecord r;
  // Authorships without an author display name are skipped.
  if (const Json* authorships = registry::array_at(work, "authorships"))
    for (const auto& a : *authorships) {
      const Json* author = registry::object_at(a, "author");
      if (const auto* name = author ? registry::text_at(*author, "display_name") : nullptr) r.authors.push_back(*name);
    }
  const auto* title = registry::text_at(work, "display_name");
  // display_name is preferred over title, and only the title passes through plain.
  if (!title) title = registry::text_at(work, "title");
  if (title) r.title = plain(*title);
  const Json* location = registry::object_at(work, "primary_location");
  const Json* source = location ? registry::object_at(*location, "source") : nullptr;
  if (const auto* journal = source ? registry::text_at(*source, "display_name") : nullptr) r.journal = *journal;
  // A missing or out-of-range publication_year leaves both year and years empty.
  r.year = year_of(registry::member(work, "publication_year"));
  if (r.year) r.years.push_back(*r.year);
  r.doi = doi_at(work, "doi");
  if (const auto* id = registry::text_at(work, "id")) r.url = *id;
  const Json* retracted = registry::member(work, "is_retracted");
  // Only a JSON true marks a retraction. This reader never fills retracted_by, so settle can take
  // a retraction DOI from Crossref alone.
  r.retracted = retracted && retracted->is_boolean() && retracted->get<bool>();
  return r;
}

float title_overlap(std::string_view title, std::string_view citation) {
  // Title words longer than two characters are counted against all of the citation's words. The
  // title "Deep nets for cats" keeps deep, nets, for and cats, and three of them in the citation
  // give 0.75.
  return share_in(words_longer_than(title, 2), word_set(citation));
}

float cited_title_coverage(std::string_view title, std::string_view citation) {
  auto in_title = word_set(title);
  size_t best_hits = 0, best_words = 0;
  size_t start = 0;
  // The citation is cut at each ". " into segments; start passes the end after the last segment,
  // which ends the loop. Take "Smith J. Deep nets for cats. Nature 2020" against the title "Deep
  // nets for cats": the segments give 0 of 1 (the J is dropped), 4 of 4 and 0 of 2, so the
  // coverage is 1.0.
  while (start <= citation.size()) {
    size_t cut = citation.find(". ", start);
    if (cut == std::string_view::npos) cut = citation.size();
    auto ws = words_longer_than(citation.substr(start, cut - start), 2);
    if (!ws.empty()) {
      auto hits = static_cast<size_t>(std::ranges::count_if(ws, [&](const auto& w) { return in_title.contains(w); }));
      // The segment with the most title words wins, and later segments win ties; the first
      // non-empty segment is always taken.
      if (best_words == 0 || hits >= best_hits) best_hits = hits, best_words = ws.size();
    }
    start = cut + 2;
  }
  return best_words == 0 ? 0.0f : static_cast<float>(best_hits) / static_cast<float>(best_words);
}

bool is_the_reference(const RegistryRecord& record, const std::optional<std::string>& doi, std::string_view citation) {
  // The DOIs must be equal after normalisation. A titled record must also share at least 30% of
  // its longer title words with the citation, so a matching DOI alone is not enough.
  if (doi && record.doi && normalize_doi(*doi) == normalize_doi(*record.doi) &&
      (record.title.empty() || title_overlap(record.title, citation) >= 0.3f))
    return true;
  // Without a DOI match the title decides on its own. At least 80% of its longer words must be in
  // the citation, and some citation segment must be at least half title words.
  if (record.title.empty()) return false;
  return title_overlap(record.title, citation) >= 0.8f && cited_title_coverage(record.title, citation) >= 0.5f;
}

std::vector<FieldCheck> compare_details(const RegistryRecord& record, std::string_view citation) {
  std::vector<FieldCheck> out;
  auto cited = word_set(citation);
  if (!record.title.empty()) {
    float r = title_overlap(record.title, citation);
    // A title overlap of 0.8 or more is a match, under 0.5 a mismatch, and anything between is
    // inconclusive; 0.75, for example, is inconclusive.
    out.push_back({record.title, "title", r >= 0.8f ? "match" : r < 0.5f ? "mismatch" : "inconclusive"});
  }
  // Checks that return nothing are left out: no authors, no year, or a journal that is absent or
  // too short.
  for (auto check : {authors_check(record, cited), year_check(record, citation), journal_check(record, cited)})
    if (check) out.push_back(std::move(*check));
  return out;
}

ReferenceCheck settle(const std::optional<std::string>& doi, std::string_view citation, RegistryOutcome crossref,
                      RegistryOutcome openalex) {
  ReferenceCheck c;
  c.doi = doi;
  c.crossref_check = crossref.status;
  c.openalex_check = openalex.status;
  c.crossref = std::move(crossref.record);
  c.openalex = std::move(openalex.record);
  // Crossref's record is compared when both registries have one; OpenAlex's is only the fallback.
  const RegistryRecord* chosen = c.crossref ? &*c.crossref : c.openalex ? &*c.openalex : nullptr;
  if (!chosen) {
    // not_found needs one registry to say not_found while the other did not fail. Crossref
    // not_found together with OpenAlex unavailable therefore gives unavailable.
    auto not_found_beside = [](const std::string& one, const std::string& other) {
      return one == "not_found" && other != "unavailable";
    };
    bool not_found =
        not_found_beside(c.crossref_check, c.openalex_check) || not_found_beside(c.openalex_check, c.crossref_check);
    c.status = not_found ? "not_found" : "unavailable";
    return c;  // no fields, "inconclusive", retraction "unavailable"
  }
  c.status = "verified";
  c.fields = compare_details(*chosen, citation);
  c.details = joint_verdict(c.fields);
  // A retraction flagged by either registry counts, even when only the record that was not chosen
  // reports it.
  bool retracted = (c.crossref && c.crossref->retracted) || (c.openalex && c.openalex->retracted);
  c.retraction = retracted ? "retracted" : "clear";
  // The notice DOI comes only from Crossref, so with only an OpenAlex record it stays empty.
  if (c.crossref) c.retraction_doi = c.crossref->retracted_by;
  return c;
}

ReferenceCheck check(std::string_view citation) {
  auto doi = citation_doi(citation);
  std::string query(util::first_chars(citation, kQueryChars));
  auto crossref = ask_crossref(doi, query, citation);
  // OpenAlex is asked whenever Crossref did not find the work, including when Crossref was
  // unavailable or turned down its hit. When Crossref found it, OpenAlex is marked not_asked.
  auto openalex = crossref.status == "found" ? RegistryOutcome{"not_asked", std::nullopt} : ask_openalex(doi, query, citation);
  return settle(doi, citation, std::move(crossref), std::move(openalex));
}

}  // namespace vantorel::reference_registry
