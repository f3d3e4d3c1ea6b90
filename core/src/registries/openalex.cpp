/*
 * Finds OpenAlex authors by printed name or by ORCID iD and picks the one the printed name refers
 * to. search_author cleans the name, asks OpenAlex for up to 25 authors and hands the answer to
 * best_match. best_match keeps the authors whose shown name agrees with the printed one, narrows
 * them by the printed affiliation when there is one, and settles on a match, an ambiguity or
 * nothing. by_orcid asks for the holders of an iD and keeps the one with most works.
 * normalize_orcid pulls the bare iD out of a link or text, so records carry it in one form.
 */
#include "registries/openalex.h"

#include <algorithm>
#include <set>

#include "registries/endpoints.h"
#include "registries/json_read.h"
#include "registries/names.h"
#include "registries/sender.h"
#include "util/unicode.h"

namespace vantorel::openalex {
namespace {

// Four groups of four characters joined by three hyphens.
constexpr size_t kIdLength = 19;  // 0000-0000-0000-000X

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Character k of an iD: a hyphen after every four digits, and the last may be an X.
bool fits(char c, size_t k) {
  // Positions 4, 9 and 14 are the hyphens, and only position 18 may be an X, in either case.
  if (k % 5 == 4) return c == '-';
  return is_digit(c) || (k == kIdLength - 1 && (c == 'X' || c == 'x'));
}

bool id_at(std::string_view text, size_t at) {
  // Reads text[at] through text[at + 18] with no bounds check, so the caller must keep at +
  // kIdLength within the text.
  for (size_t k = 0; k < kIdLength; ++k)
    if (!fits(text[at + k], k)) return false;
  return true;
}

}  // namespace

std::optional<std::string> normalize_orcid(std::string_view text) {
  // The registry's address in front changes nothing: the first iD is the same with or without it.
  for (size_t at = 0; at + kIdLength <= text.size(); ++at) {
    if (!id_at(text, at)) continue;
    std::string id(text.substr(at, kIdLength));
    // Upper-cases a trailing x so the same iD written either way compares equal, which the set of
    // iDs in among_institution_matches relies on.
    if (id.back() == 'x') id.back() = 'X';
    return id;
  }
  return std::nullopt;
}

namespace {

using std::chrono_literals::operator""s;

constexpr auto kTimeout = 10s;
constexpr const char* kService = "OpenAlex";

// An author without an id or a display name is dropped. A missing or unreadable ORCID leaves orcid
// empty, and missing counts read as 0.
std::optional<AuthorRecord> record_of(const Json& author) {
  const auto* id = registry::text_at(author, "id");
  const auto* name = registry::text_at(author, "display_name");
  if (!id || !name) return std::nullopt;
  AuthorRecord r{*id, *name};
  if (const auto* orcid = registry::text_at(author, "orcid")) r.orcid = normalize_orcid(*orcid);
  r.works_count = registry::whole_at(author, "works_count").value_or(0);
  r.cited_by_count = registry::whole_at(author, "cited_by_count").value_or(0);
  return r;
}

// The greatest by `key`; the later one on a tie.
template <class Key>
const AuthorRecord& greatest(const std::vector<AuthorRecord>& records, Key key) {
  // records must not be empty; each caller tests for that before calling.
  const AuthorRecord* best = &records.front();
  for (const auto& r : records)
    if (key(r) >= key(*best)) best = &r;
  return *best;
}

// The "display_name" strings of the objects in `list` (each first through `inner`, when given).
std::vector<std::string> institution_names(const Json* list, const char* inner) {
  std::vector<std::string> out;
  if (!list) return out;
  for (const auto& e : *list) {
    // With inner, each element is a wrapper such as an affiliation entry, and the institution sits
    // under that key; elements lacking it are skipped.
    const Json* institution = inner ? registry::object_at(e, inner) : &e;
    if (!institution) continue;
    if (const auto* name = registry::text_at(*institution, "display_name")) out.push_back(*name);
  }
  return out;
}

// The agreeing authors whose institutions (read by `names_of`) the affiliation names.
template <class NamesOf>
std::vector<AuthorRecord> at_institution(const std::vector<const Json*>& agreeing, std::string_view affiliation,
                                         NamesOf names_of) {
  std::vector<AuthorRecord> kept;
  for (const Json* author : agreeing) {
    // Only authors with an institution named in the affiliation are kept, and that registry name
    // is stored on the record.
    auto institution = institution_named(affiliation, names_of(*author));
    if (!institution) continue;
    auto r = record_of(*author);
    if (!r) continue;
    r->institution = std::move(institution);
    kept.push_back(std::move(*r));
  }
  return kept;
}

NameMatch among_institution_matches(const std::vector<AuthorRecord>& kept) {
  std::set<std::string> ids;
  for (const auto& r : kept)
    if (r.orcid) ids.insert(*r.orcid);
  // Records without an ORCID are not counted: two kept authors with different iDs are two people,
  // while one iD plus any number of iD-less records still gives a match.
  if (ids.size() > 1) return Ambiguous{kept.size()};
  // The key puts any record with an ORCID ahead of any without, then the most works, so {no iD,
  // 500 works} loses to {iD, 3 works}.
  return Match{greatest(kept, [](const AuthorRecord& r) { return std::pair(r.orcid.has_value(), r.works_count); })};
}

NameMatch among_namesakes(const std::vector<const Json*>& agreeing) {
  std::vector<AuthorRecord> records;
  for (const Json* author : agreeing)
    if (auto r = record_of(*author)) records.push_back(std::move(*r));
  if (records.empty()) return NotFound{};
  // A lone agreeing author is a match even without an ORCID.
  if (records.size() == 1) return Match{std::move(records.front())};
  const auto& first_id = records.front().orcid;
  // Several namesakes count as one person only when the first has an ORCID and every other record
  // carries the same one; otherwise the number of candidates is reported.
  bool one_person =
      first_id && std::ranges::all_of(records, [&](const AuthorRecord& r) { return r.orcid == first_id; });
  if (!one_person) return Ambiguous{records.size()};
  return Match{greatest(records, [](const AuthorRecord& r) { return r.works_count; })};
}

}  // namespace

NameMatch best_match(std::string_view name, const std::optional<std::string>& affiliation, const Json& answer) {
  const Json* results = registry::array_at(answer, "results");
  if (!results) return NotFound{};
  std::vector<const Json*> agreeing;
  for (const auto& author : *results) {
    const auto* shown = registry::text_at(author, "display_name");
    // Authors without a shown name, or whose name does not agree with the printed one, are not
    // considered further.
    if (shown && names_agree(name, *shown)) agreeing.push_back(&author);
  }
  if (agreeing.empty()) return NotFound{};
  // A blank affiliation is treated like none.
  if (affiliation && !util::trim(*affiliation).empty()) {
    // The most recent institutions are tried first, and the full affiliation history is read only
    // when they name nothing.
    auto kept = at_institution(agreeing, *affiliation, [](const Json& author) {
      return institution_names(registry::array_at(author, "last_known_institutions"), nullptr);
    });
    if (kept.empty())
      kept = at_institution(agreeing, *affiliation, [](const Json& author) {
        return institution_names(registry::array_at(author, "affiliations"), "institution");
      });
    // When neither list names the affiliation, the choice falls back to the name alone below.
    if (!kept.empty()) return among_institution_matches(kept);
  }
  return among_namesakes(agreeing);
}

std::expected<NameMatch, LookupError> search_author(std::string_view name,
                                                    const std::optional<std::string>& affiliation) {
  auto query = lookup_name(name);
  // A name that cleans down to nothing gives NotFound without any request.
  if (query.empty()) return NotFound{};
  // The select list asks only for the fields that record_of and institution_names read, and the
  // contact goes as mailto.
  auto answer = fetch_json(
      registry::json_get(registry::endpoints().openalex + "/authors",
                         {{"search", std::move(query)},
                          {"per-page", "25"},
                          {"select", "id,display_name,orcid,works_count,cited_by_count,last_known_institutions,affiliations"},
                          {"mailto", std::string(registry::contact())}},
                         kTimeout),
      kService);
  // Errors from the request, busy included, are passed on unchanged.
  if (!answer) return std::unexpected(answer.error());
  return best_match(name, affiliation, *answer);
}

std::optional<AuthorRecord> record_with_orcid(const Json& answer) {
  const Json* results = registry::array_at(answer, "results");
  if (!results) return std::nullopt;
  std::vector<AuthorRecord> records;
  for (const auto& author : *results)
    if (auto r = record_of(author)) records.push_back(std::move(*r));
  if (records.empty()) return std::nullopt;
  // Several OpenAlex authors can carry one iD; the one with most works is kept, the last on a tie.
  return greatest(records, [](const AuthorRecord& r) { return r.works_count; });
}

std::expected<std::optional<AuthorRecord>, LookupError> by_orcid(std::string_view orcid) {
  // The iD goes into the filter exactly as given, without passing through normalize_orcid.
  auto answer = fetch_json(registry::json_get(registry::endpoints().openalex + "/authors",
                                              {{"filter", "orcid:" + std::string(orcid)},
                                               {"select", "id,display_name,orcid,works_count,cited_by_count"},
                                               {"mailto", std::string(registry::contact())}},
                                              kTimeout),
                           kService);
  if (!answer) return std::unexpected(answer.error());
  return record_with_orcid(*answer);
}

}  // namespace vantorel::openalex
