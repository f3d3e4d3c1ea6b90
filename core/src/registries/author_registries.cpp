/*
 * Looks up each author of a batch in OpenAlex, ORCID and Semantic Scholar and renders the result
 * as JSON. look_up_all walks the names with a pause between authors, sharing one Busy record so
 * that a registry which answered busy is skipped for the rest of the batch. look_up checks a
 * printed ORCID iD first and settles on it when confirmed. Otherwise it asks the registries by
 * name in turn, collecting each Searched result, and combine picks the verdict. place narrows one
 * registry's candidates by name agreement and printed affiliation, and to_json renders the Answer
 * with each registry's status and the iD check.
 */
#include "registries/author_registries.h"

#include <algorithm>

#include "registries/endpoints.h"
#include "registries/json_read.h"
#include "registries/names.h"
#include "registries/sender.h"
#include "registries/timing.h"
#include "util/unicode.h"

namespace vantorel::author_registries {
namespace {

using namespace std::chrono_literals;
using openalex::LookupError;

// Total time-out of each ORCID and Semantic Scholar search request.
constexpr auto kTimeout = 10s;
// Wait between consecutive authors in look_up_all; none is taken before the first author.
constexpr auto kPause = 150ms;
// Rows requested from ORCID's expanded search; place never sees candidates beyond these.
constexpr const char* kOrcidRows = "25";
// Fields requested from the author search; s2_candidate reads name, url, paperCount,
// citationCount, affiliations and externalIds from each entry.
constexpr const char* kS2Fields = "name,affiliations,paperCount,citationCount,url,externalIds";
constexpr const char* kS2Limit = "20";

// JSON shared by both match kinds; the registry is written as its name_of text and the optional
// members go through put_opt.
Json profile_json(const Profile& p) {
  Json j{{"id", p.id}, {"display_name", p.display_name}, {"registry", name_of(p.registry)}};
  util::put_opt(j, "works", p.works);
  util::put_opt(j, "citations", p.citations);
  util::put_opt(j, "orcid", p.orcid);
  util::put_opt(j, "institution", p.institution);
  return j;
}

// Visitor that turns each Outcome alternative into JSON: a match gives its profile plus a match
// kind, and the other alternatives give a small flag object.
struct OutcomeJson {
  Json operator()(const ByOrcid& o) const {
    Json j = profile_json(o.profile);
    j["match"] = "orcid";
    return j;
  }
  Json operator()(const ByName& o) const {
    Json j = profile_json(o.profile);
    // A name match that carries an institution reports "institution", otherwise "name"; place sets
    // institution only when the printed affiliation matched.
    j["match"] = o.profile.institution ? "institution" : "name";
    return j;
  }
  Json operator()(const Ambiguous& o) const {
    return Json{{"ambiguous", true}, {"candidates", o.candidates}, {"registry", name_of(o.registry)}};
  }
  Json operator()(const NotFound&) const { return Json{{"none", true}}; }
  Json operator()(const Error& o) const { return Json{{"error", o.text}, {"rateLimited", o.rate_limited}}; }
};

Json printed_json(const Printed& p) {
  // A failed check keeps only its error text under status "error"; the printed iD is added in
  // either case.
  Json j = p.check ? orcid::to_json(*p.check) : Json{{"status", "error"}, {"error", p.check.error()}};
  j["orcid"] = p.orcid;
  return j;
}

// Reads position i of an optional list. Out of range, null and empty texts all read as none, so
// the affiliation and iD lists may be shorter than names.
std::optional<std::string> entry_at(const OptionalTexts& list, size_t i) {
  if (i >= list.size() || !list[i] || list[i]->empty()) return std::nullopt;
  return list[i];
}

}  // namespace

// The Registry enum as its JSON name; openalex breaks out of the switch to the shared return.
const char* name_of(Registry registry) {
  switch (registry) {
    case Registry::orcid: return "orcid";
    case Registry::semantic_scholar: return "semanticscholar";
    case Registry::openalex: break;
  }
  return "openalex";
}

// Adds an asked object holding the status of each registry consulted and, when an iD was printed,
// the result of its check.
Json to_json(const Answer& answer) {
  Json j = std::visit(OutcomeJson{}, answer.outcome);
  Json asked = Json::object();
  util::put_opt(asked, "openalex", answer.asked.openalex);
  util::put_opt(asked, "orcid", answer.asked.orcid);
  util::put_opt(asked, "semanticscholar", answer.asked.semantic_scholar);
  j["asked"] = std::move(asked);
  if (answer.printed) j["printed"] = printed_json(*answer.printed);
  return j;
}

namespace {

// Asks a registry unless it was busy earlier in the batch; a busy answer marks it.
template <class Ask>
auto ask(bool& busy, Ask ask_now) -> decltype(ask_now()) {
  if (busy) return std::unexpected(LookupError::busy());
  auto got = ask_now();
  // Only a busy error marks the registry; any other failure leaves it to be asked again for the
  // next author.
  if (!got && got.error().is_busy()) busy = true;
  return got;
}

// Positional aggregate: the arguments follow Profile's member order (works, citations, id,
// display_name, orcid, institution, registry), so reordering Profile breaks this line.
Profile openalex_profile(const openalex::AuthorRecord& r) {
  return Profile{r.works_count, r.cited_by_count, r.id, r.display_name, r.orcid, r.institution, Registry::openalex};
}

// Maps OpenAlex's own result kinds onto Place, and passes an error through unchanged.
Searched openalex_search(std::string_view name, const std::optional<std::string>& affiliation) {
  auto found = openalex::search_author(name, affiliation);
  if (!found) return std::unexpected(found.error());
  if (const auto* m = std::get_if<openalex::Match>(&*found)) return Match{openalex_profile(m->record)};
  if (const auto* a = std::get_if<openalex::Ambiguous>(&*found)) return Ambiguous{Registry::openalex, a->candidates};
  return NotFound{};
}

// The match of a successful search; null for an error, an ambiguous result or none.
const Match* match_of(const Searched& s) { return s ? std::get_if<Match>(&*s) : nullptr; }

// The status recorded in Asked for one registry; for example, an Ambiguous result reads "shared".
std::string status_of(const Searched& s) {
  if (!s) return "error";
  if (const auto* m = match_of(s)) return m->profile.institution ? "institution" : "name";
  if (std::holds_alternative<Ambiguous>(*s)) return "shared";
  return "none";
}

// The confirmed iD's profile: OpenAlex's record of it, else the ORCID record itself.
void settle_by_orcid(Answer& answer, const std::string& id, const std::string& registered_name, Busy& busy) {
  // When OpenAlex was busy earlier in the batch, this call is skipped and the ORCID record's own
  // name is used instead.
  auto record = ask(busy.openalex, [&] { return openalex::by_orcid(id); });
  // Needs both a successful call and a found record; an error or a missing record falls through to
  // the profile built from the ORCID record alone.
  if (record && *record) {
    Profile p = openalex_profile(**record);
    p.orcid = id;
    // The iD decides this match, so the record's institution is not kept as an affiliation match.
    p.institution.reset();
    answer.outcome = ByOrcid{std::move(p)};
    answer.asked = Asked{.openalex = "orcid", .orcid = "orcid"};
    return;
  }
  answer.outcome =
      ByOrcid{Profile{.id = orcid::uri(id), .display_name = registered_name, .orcid = id, .registry = Registry::orcid}};
  answer.asked = Asked{.orcid = "orcid"};
}

// Entries without an orcid-id give none, and read_each drops them. The credit name is shown only
// when it agrees with the printed name; otherwise the given and family names are joined, and place
// then tests the name against that text.
std::optional<Candidate> orcid_candidate(std::string_view name, const Json& e) {
  const auto* id = registry::text_at(e, "orcid-id");
  if (!id) return std::nullopt;
  Candidate c{Profile{.id = orcid::uri(*id), .orcid = *id, .registry = Registry::orcid},
              registry::strings_at(e, "institution-name")};
  const auto* credit = registry::text_at(e, "credit-name");
  if (credit && openalex::names_agree(name, *credit)) {
    c.profile.display_name = *credit;
  } else {
    c.profile.display_name =
        orcid::joined_name(registry::text_at(e, "given-names"), registry::text_at(e, "family-names"));
  }
  return c;
}

// Requires a shown name and either url or authorId. The id is the url when present, else the
// author page followed by authorId. An ORCID found in externalIds is normalised before it is
// stored.
std::optional<Candidate> s2_candidate(const Json& e) {
  const auto* shown = registry::text_at(e, "name");
  const auto* url = registry::text_at(e, "url");
  const auto* author_id = registry::text_at(e, "authorId");
  if (!shown || (!url && !author_id)) return std::nullopt;
  Candidate c{Profile{.works = registry::whole_at(e, "paperCount"),
                      .citations = registry::whole_at(e, "citationCount"),
                      .id = url ? *url : std::string(registry::kSemanticScholarAuthorPage) + *author_id,
                      .display_name = *shown,
                      .registry = Registry::semantic_scholar},
              registry::strings_at(e, "affiliations")};
  const Json* ids = registry::object_at(e, "externalIds");
  if (const auto* orcid = ids ? registry::text_at(*ids, "ORCID") : nullptr)
    c.profile.orcid = openalex::normalize_orcid(*orcid);
  return c;
}

}  // namespace

Answer look_up(std::string_view name, const std::optional<std::string>& affiliation,
               const std::optional<std::string>& orcid, Busy& busy) {
  Answer answer;
  // The printed iD is checked first, and its check or error is recorded in printed even when it is
  // not confirmed.
  if (orcid) {
    auto checked = ask(busy.orcid, [&] { return orcid::check(name, *orcid); });
    answer.printed = Printed{*orcid, checked ? std::expected<orcid::OrcidCheck, std::string>(*checked)
                                             : std::unexpected(checked.error().text())};
    // Only a confirmed check ends the look-up; any other status falls through to the name search.
    if (checked && checked->status == orcid::OrcidCheck::Status::confirmed) {
      settle_by_orcid(answer, *orcid, checked->name, busy);
      return answer;
    }
  }
  std::vector<Searched> results;
  // True once any collected result is a match, whether by name or at the institution.
  auto matched = [&] { return std::ranges::any_of(results, [](const Searched& s) { return match_of(s) != nullptr; }); };
  results.push_back(ask(busy.openalex, [&] { return openalex_search(name, affiliation); }));
  answer.asked.openalex = status_of(results.back());
  const Match* first = match_of(results.back());
  // An OpenAlex match at the printed institution is final. A name-only match still asks ORCID,
  // which may find the author at the institution.
  bool at_institution = first && first->profile.institution;
  if (!at_institution) {
    results.push_back(ask(busy.orcid, [&] { return search_orcid(name, affiliation); }));
    answer.asked.orcid = status_of(results.back());
    // Semantic Scholar is asked only when neither earlier registry matched; for example, OpenAlex
    // ambiguous and ORCID none.
    if (!matched()) {
      results.push_back(ask(busy.semantic_scholar, [&] { return search_s2(name, affiliation); }));
      answer.asked.semantic_scholar = status_of(results.back());
    }
  }
  answer.outcome = combine(results);
  return answer;
}

std::vector<Answer> look_up_all(const std::vector<std::string>& names, const OptionalTexts& affiliations,
                                const OptionalTexts& orcids) {
  std::vector<Answer> out;
  out.reserve(names.size());
  // One Busy record for the whole batch, so a registry that answers busy is not asked for any
  // later author.
  Busy busy;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) registry::sleep(kPause);
    out.push_back(look_up(names[i], entry_at(affiliations, i), entry_at(orcids, i), busy));
  }
  return out;
}

// Keeps the candidates whose names agree with the printed name; all candidates come from one
// registry, read from the first kept one. When a non-blank affiliation matches some candidates,
// ORCID with two or more matches gives Ambiguous. Otherwise the match with the most works wins,
// counting missing works as 0, and the stable sort keeps registry order on ties. For example,
// Semantic Scholar matches with 12 and 40 works give the 40; the same for ORCID gives
// Ambiguous{orcid, 2}. Without an affiliation match, a single kept candidate is the match and more
// are ambiguous.
Place place(std::string_view name, const std::optional<std::string>& affiliation, std::vector<Candidate> candidates,
            bool orcid) {
  std::vector<Candidate> kept;
  for (auto& c : candidates)
    if (openalex::names_agree(name, c.profile.display_name)) kept.push_back(std::move(c));
  if (kept.empty()) return NotFound{};
  Registry registry = kept.front().profile.registry;
  if (affiliation && !util::trim(*affiliation).empty()) {
    std::vector<Profile> matches;
    for (const auto& c : kept)
      if (auto institution = openalex::institution_named(*affiliation, c.institutions)) {
        matches.push_back(c.profile);
        matches.back().institution = std::move(institution);
      }
    if (orcid && matches.size() > 1) return Ambiguous{registry, matches.size()};
    if (!matches.empty()) {
      std::ranges::stable_sort(matches, std::greater<>{}, [](const Profile& p) { return p.works.value_or(0); });
      return Match{std::move(matches.front())};
    }
  }
  if (kept.size() == 1) return Match{std::move(kept.front().profile)};
  return Ambiguous{registry, kept.size()};
}

// Priority across the results, first hit wins: a match at the institution, then any match, then
// the first ambiguous result, then the first error, else NotFound. An error therefore shows only
// when no registry gave anything better.
Outcome combine(const std::vector<Searched>& results) {
  for (const auto& s : results)
    if (const auto* m = match_of(s); m && m->profile.institution) return ByName{m->profile};
  for (const auto& s : results)
    if (const auto* m = match_of(s)) return ByName{m->profile};
  for (const auto& s : results)
    if (s && std::holds_alternative<Ambiguous>(*s)) return std::get<Ambiguous>(*s);
  for (const auto& s : results)
    if (!s) return Error{s.error().text(), s.error().is_busy()};
  return NotFound{};
}

// Quotes are removed so they cannot break the quoted terms. The first word becomes the given name
// and the last the family name, dropping middle words: "Dr. Ana M. Lopez" gives given-names "Ana"
// and family-name "Lopez".
std::optional<std::string> orcid_query(std::string_view name) {
  auto cleaned = openalex::lookup_name(name);
  std::erase(cleaned, '"');
  auto words = util::words(cleaned);
  if (words.size() < 2) return std::nullopt;
  return "given-names:\"" + std::string(words.front()) + "\" AND family-name:\"" + std::string(words.back()) + "\"";
}

Searched search_orcid(std::string_view name, const std::optional<std::string>& affiliation) {
  auto query = orcid_query(name);
  // A name of fewer than two words gives NotFound without any request.
  if (!query) return NotFound{};
  auto answer = get_json(registry::Request{registry::endpoints().orcid + "/expanded-search/",
                                           {{"q", std::move(*query)}, {"rows", kOrcidRows}},
                                           {},
                                           kTimeout},
                         "ORCID");
  if (!answer) return std::unexpected(answer.error());
  return orcid_place(name, affiliation, *answer);
}

Searched search_s2(std::string_view name, const std::optional<std::string>& affiliation) {
  auto query = openalex::lookup_name(name);
  // A name that cleans to nothing gives NotFound without any request.
  if (query.empty()) return NotFound{};
  auto answer = get_json(registry::Request{registry::endpoints().semantic_scholar + "/author/search",
                                           {{"query", std::move(query)}, {"fields", kS2Fields}, {"limit", kS2Limit}},
                                           {},
                                           kTimeout},
                         "Semantic Scholar");
  if (!answer) return std::unexpected(answer.error());
  return s2_place(name, affiliation, *answer);
}

Place orcid_place(std::string_view name, const std::optional<std::string>& affiliation, const Json& answer) {
  // The true flag makes several ORCID candidates at the institution stay ambiguous.
  return place(name, affiliation,
               registry::read_each(answer, "expanded-result", [&](const Json& e) { return orcid_candidate(name, e); }),
               true);
}

Place s2_place(std::string_view name, const std::optional<std::string>& affiliation, const Json& answer) {
  return place(name, affiliation, registry::read_each(answer, "data", s2_candidate), false);
}

// Appends the Accept header to the caller's headers, then sends through fetch_json.
std::expected<Json, LookupError> get_json(registry::Request request, std::string_view service) {
  request.headers.emplace_back("Accept: application/json");
  return openalex::fetch_json(std::move(request), service);
}

}  // namespace vantorel::author_registries
