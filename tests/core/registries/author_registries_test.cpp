// Authors looked up across OpenAlex, ORCID and Semantic Scholar, against the registry stand-in.
#include <gtest/gtest.h>

#include <map>

#include "env_var.h"
#include "fixtures.h"
#include "registries/author_registries.h"
#include "registry_standin.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using namespace author_registries;
using test::Reply;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Scripts = std::map<std::string, std::vector<Reply>>;

// The printed iD most cases use; its check character passes, while the same digits ending in 8
// fail the check in the invalid case below.
constexpr const char* kId = "0000-0002-1825-0097";
// Request paths the standin is scripted on and records; the person path embeds kId, so a case with
// another iD writes its own path.
constexpr const char* kOpenAlex = "/openalex/authors";
constexpr const char* kPerson = "/orcid/0000-0002-1825-0097/person";
constexpr const char* kOrcidSearch = "/orcid/expanded-search/";
constexpr const char* kS2 = "/s2/author/search";
// A full printed affiliation; the place cases show it still matches candidates that list only
// "Yale University".
constexpr const char* kYale = "Department of Computer Science, Yale University";

// Wraps a stored registry body in a 200 reply; the file is read again at each call.
Reply fixture(const std::string& name) { return Reply{200, test::fixture_text("registries/" + name)}; }
// A search with no hits, which the lookups treat as not found before going on to the next
// registry.
const Reply kNoResults{200, R"({"results": []})"};
// One Ada Lovelace, whose institution is not the printed one.
const Reply kOneAda{200, R"({"results": [{"id": "https://openalex.org/A1", "display_name": "Ada Lovelace",
  "works_count": 3, "cited_by_count": 9, "last_known_institutions": [{"display_name": "Royal Society"}]}]})"};

// The request paths in the order standin received them, retries included, so tests can check which
// registries were asked and in what order.
std::vector<std::string> paths(const test::RegistryStandin& standin) {
  std::vector<std::string> out;
  for (const auto& s : standin.seen()) out.push_back(s.path);
  return out;
}

// Fixture for tests that share one standin and one FakeTiming across all their look_up_all calls.
class author_registries_lookup : public ::testing::Test {
 protected:
  // Records the sleeps the lookups ask for; BusyOpenAlexMarksLaterAuthors reads them back.
  test::FakeTiming timing;
  // seen() keeps requests across calls, so counts add up over every look_up_all made in one test.
  test::RegistryStandin standin;
  // Loads every path's reply list into standin in one call.
  void script(const Scripts& scripts) {
    for (const auto& [path, replies] : scripts) standin.script(path, replies);
  }
};

// With a confirmed iD the ORCID person record is read first, then OpenAlex filtered by that iD,
// and no name search follows.
TEST_F(author_registries_lookup, ConfirmedIdSkipsNameSearch) {
  // The printed iD's verdict, expected alongside every answer of this test.
  const Json printed{{"status", "confirmed"}, {"name", "Jane Doe"}, {"orcid", kId}};
  script({{kPerson, {fixture("orcid_person_full.json")}}, {kOpenAlex, {fixture("openalex_author_by_orcid.json")}}});
  // The three lists are parallel: one name, affiliation and iD per author.
  auto known = look_up_all({"Jane Doe"}, {"University of Oxford"}, {kId});
  ASSERT_EQ(known.size(), 1u);
  // The printed iD is kept, not the record's; no institution comes with it.
  EXPECT_EQ(to_json(known[0]), (Json{{"works", 55}, {"citations", 3}, {"id", "https://openalex.org/A7004"},
                                     {"display_name", "Jane Doe"}, {"orcid", kId}, {"registry", "openalex"},
                                     {"match", "orcid"}, {"asked", {{"openalex", "orcid"}, {"orcid", "orcid"}}},
                                     {"printed", printed}}));
  // Exactly two requests: the person record before OpenAlex.
  EXPECT_EQ(paths(standin), (std::vector<std::string>{kPerson, kOpenAlex}));
  // OpenAlex is asked by iD, not by name, as a filter of the form "orcid:<iD>".
  EXPECT_EQ(standin.seen()[1].param("filter"), std::string("orcid:") + kId);

  // Unknown to OpenAlex, or OpenAlex failing: the ORCID record itself.
  const Json from_orcid{{"id", std::string("https://orcid.org/") + kId}, {"display_name", "Jane Doe"},
                        {"orcid", kId}, {"registry", "orcid"}, {"match", "orcid"},
                        {"asked", {{"orcid", "orcid"}}}, {"printed", printed}};
  // An empty result, a 404 and an unparsable body each fall back to the ORCID record, with only
  // ORCID in asked.
  for (const Reply& openalex : {kNoResults, Reply{404, "{}"}, Reply{200, "not json"}}) {
    standin.script(kOpenAlex, {openalex});
    auto unknown = look_up_all({"Jane Doe"}, {}, {kId});
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(to_json(unknown[0]), from_orcid) << openalex.body;
  }
  // Over all four calls neither name search was ever reached.
  EXPECT_EQ(standin.seen(kOrcidSearch).size() + standin.seen(kS2).size(), 0u);
}

// Each case gets its own standin, so the recorded paths are that case's only.
TEST(author_registries_batch, NamePathEdgeCases) {
  test::FakeTiming timing;
  struct Case {
    const char* what;
    std::string name;
    std::optional<std::string> affiliation;
    std::optional<std::string> orcid;
    Scripts scripts;
    Json want;
    std::vector<std::string> asked;  // paths, in order
  };
  // The Oxford candidate the first three cases expect, matched by institution in OpenAlex alone.
  const Json oxford_jane{{"works", 40}, {"citations", 900}, {"id", "https://openalex.org/A5001"},
                         {"display_name", "Jane Doe"}, {"orcid", kId}, {"institution", "University of Oxford"},
                         {"registry", "openalex"}, {"match", "institution"}, {"asked", {{"openalex", "institution"}}}};
  // Takes j by value, so adding the printed block leaves oxford_jane untouched for the next case.
  auto with_printed = [](Json j, Json printed) {
    j["printed"] = std::move(printed);
    return j;
  };
  // The iD status decides whether ORCID is asked at all: an invalid check character skips the
  // person request, while other, failed or unknown iDs still lead to the name search.
  std::vector<Case> cases = {
      {"registered to someone else; OpenAlex at the institution stops at once", "Jane Doe",
       "Department of Medicine, University of Oxford, UK", "0000-0002-1694-233X",
       {{"/orcid/0000-0002-1694-233X/person", {fixture("orcid_person_credit.json")}},
        {kOpenAlex, {fixture("openalex_authors.json")}}},
       with_printed(oxford_jane, {{"status", "other"}, {"name", "Mar\u00eda Garc\u00eda"}, {"orcid", "0000-0002-1694-233X"}}),
       {"/orcid/0000-0002-1694-233X/person", kOpenAlex}},
      {"a wrong check character asks ORCID nothing", "Jane Doe", "University of Oxford", "0000-0002-1825-0098",
       {{kOpenAlex, {fixture("openalex_authors.json")}}},
       with_printed(oxford_jane, {{"status", "invalid"}, {"orcid", "0000-0002-1825-0098"}}),
       {kOpenAlex}},
      {"a failed check is kept and the name search runs", "Jane Doe", "University of Oxford", kId,
       {{kPerson, {Reply{503, "{}"}}}, {kOpenAlex, {fixture("openalex_authors.json")}}},
       with_printed(oxford_jane, {{"status", "error"},
                                  {"error", "ORCID answered with an error: 503 Service Unavailable"},
                                  {"orcid", kId}}),
       {kPerson, kOpenAlex}},
      {"OpenAlex by name, ORCID none: Semantic Scholar not asked", "Ada Lovelace", "University of London", std::nullopt,
       {{kOpenAlex, {kOneAda}},
        {kOrcidSearch,
         {Reply{200, R"({"expanded-result": [{"orcid-id": 15}, {"orcid-id": "0000-0001-5000-0007",
                        "given-names": "Augusta", "family-names": "King"}]})"}}}},
       {{"works", 3}, {"citations", 9}, {"id", "https://openalex.org/A1"}, {"display_name", "Ada Lovelace"},
        {"registry", "openalex"}, {"match", "name"}, {"asked", {{"openalex", "name"}, {"orcid", "none"}}}},
       {kOpenAlex, kOrcidSearch}},
      {"ORCID at the institution wins over an OpenAlex name match", "Ada Lovelace",
       "Department of Mathematics, University of London", std::nullopt,
       {{kOpenAlex, {kOneAda}}, {kOrcidSearch, {fixture("orcid_expanded.json")}}},
       {{"id", "https://orcid.org/0000-0001-5000-0015"}, {"display_name", "Ada Lovelace"},
        {"orcid", "0000-0001-5000-0015"}, {"institution", "University of London"}, {"registry", "orcid"},
        {"match", "institution"}, {"asked", {{"openalex", "name"}, {"orcid", "institution"}}}},
       {kOpenAlex, kOrcidSearch}},
      {"OpenAlex ambiguous, malformed answers elsewhere", "Jane Doe", std::nullopt, std::nullopt,
       {{kOpenAlex, {fixture("openalex_authors.json")}},
        {kOrcidSearch, {Reply{200, R"({"expanded-result": null})"}}},
        {kS2, {Reply{200, R"({"data": "x"})"}}}},
       {{"ambiguous", true}, {"candidates", 3}, {"registry", "openalex"},
        {"asked", {{"openalex", "shared"}, {"orcid", "none"}, {"semanticscholar", "none"}}}},
       {kOpenAlex, kOrcidSearch, kS2}},
      {"a one-word name never agrees and asks ORCID nothing", "Plato", std::nullopt, std::nullopt,
       {{kOpenAlex, {Reply{200, R"({"results": [{"id": "https://openalex.org/A9", "display_name": "Plato"}]})"}}},
        {kS2, {Reply{200, R"({"data": [{"authorId": "9", "name": "Plato"}]})"}}}},
       {{"none", true}, {"asked", {{"openalex", "none"}, {"orcid", "none"}, {"semanticscholar", "none"}}}},
       {kOpenAlex, kS2}},
      {"Semantic Scholar at the institution: the most papers; ORCID shared", "Grace Hopper", kYale, std::nullopt,
       {{kOpenAlex, {kNoResults}}, {kOrcidSearch, {fixture("orcid_expanded.json")}}, {kS2, {fixture("s2_authors.json")}}},
       {{"works", 40}, {"citations", 2100}, {"id", "https://www.semanticscholar.org/author/1002"},
        {"display_name", "Grace M. Hopper"}, {"orcid", "0000-0002-7000-000X"},
        {"institution", "Computer Science, Yale University"}, {"registry", "semanticscholar"},
        {"match", "institution"},
        {"asked", {{"openalex", "none"}, {"orcid", "shared"}, {"semanticscholar", "institution"}}}},
       {kOpenAlex, kOrcidSearch, kS2}},
      {"failures: the first one is the outcome", "Ada Lovelace", std::nullopt, std::nullopt,
       {{kOpenAlex, {kNoResults}}, {kOrcidSearch, {Reply{500, "{}"}}}, {kS2, {Reply{200, "<html>"}}}},
       {{"error", "ORCID answered with an error (500)"}, {"rateLimited", false},
        {"asked", {{"openalex", "none"}, {"orcid", "error"}, {"semanticscholar", "error"}}}},
       {kOpenAlex, kOrcidSearch, kOrcidSearch, kOrcidSearch, kS2}},
  };
  for (const auto& c : cases) {
    test::RegistryStandin standin;  // each case's own
    for (const auto& [path, replies] : c.scripts) standin.script(path, replies);
    // Each case is one author, wrapped in one-element lists.
    auto answers = look_up_all({c.name}, {c.affiliation}, {c.orcid});
    ASSERT_EQ(answers.size(), 1u) << c.what;
    EXPECT_EQ(to_json(answers[0]), c.want) << c.what;
    // In the last case the ORCID 500 is retried, so the ORCID search path appears three times
    // before Semantic Scholar's single request.
    EXPECT_EQ(paths(standin), c.asked) << c.what;
  }
}

// The name is cleaned before both searches, and only Semantic Scholar gets the API key.
TEST_F(author_registries_lookup, SearchesSendTheirPairs) {
  // Sets the key that the Semantic Scholar request must carry as x-api-key and the ORCID request
  // must not.
  test::EnvVar key{"VANTOREL_S2_KEY", "s2-key"};
  script({{kOpenAlex, {kNoResults}}, {kOrcidSearch, {fixture("orcid_expanded.json")}}, {kS2, {fixture("s2_authors.json")}}});
  // The title and degree are dropped, so both searches see only Grace Hopper.
  auto answers = look_up_all({"Prof. Grace Hopper, PhD"}, {}, {});
  ASSERT_EQ(answers.size(), 1u);
  // Three Grace Hoppers in ORCID, four in Semantic Scholar: the first ambiguity asked stands.
  EXPECT_EQ(to_json(answers[0]), (Json{{"ambiguous", true}, {"candidates", 3}, {"registry", "orcid"},
                                       {"asked", {{"openalex", "none"}, {"orcid", "shared"}, {"semanticscholar", "shared"}}}}));
  auto orcid_seen = standin.seen(kOrcidSearch);
  ASSERT_EQ(orcid_seen.size(), 1u);
  // ORCID gets the first and last words as given and family names, with 25 rows.
  EXPECT_EQ(orcid_seen[0].query, (Pairs{{"q", R"(given-names:"Grace" AND family-name:"Hopper")"}, {"rows", "25"}}));
  EXPECT_EQ(orcid_seen[0].headers["accept"], "application/json");
  EXPECT_FALSE(orcid_seen[0].headers.contains("x-api-key"));
  auto s2_seen = standin.seen(kS2);
  ASSERT_EQ(s2_seen.size(), 1u);
  // Semantic Scholar gets the cleaned name as free text, its field list and a limit of 20.
  EXPECT_EQ(s2_seen[0].query, (Pairs{{"query", "Grace Hopper"},
                                     {"fields", "name,affiliations,paperCount,citationCount,url,externalIds"},
                                     {"limit", "20"}}));
  EXPECT_EQ(s2_seen[0].headers["accept"], "application/json");
  EXPECT_EQ(s2_seen[0].headers["x-api-key"], "s2-key");
}

// A 429 from OpenAlex on the first author marks OpenAlex busy for the rest of the batch, and a 429
// on the iD check does the same for ORCID.
TEST_F(author_registries_lookup, BusyOpenAlexMarksLaterAuthors) {
  script({{kOpenAlex, {Reply{429, "{}"}}},
          {kPerson, {Reply{429, "{}"}}},
          {kOrcidSearch, {Reply{200, R"({"expanded-result": []})"}}},
          {kS2, {fixture("s2_authors.json")}}});
  // Only the second author has a printed iD and only the third an affiliation.
  auto answers = look_up_all({"Jane Doe", "Ada Lovelace", "Grace Hopper"}, {std::nullopt, std::nullopt, kYale},
                             {std::nullopt, kId});
  ASSERT_EQ(answers.size(), 3u);
  // Busy answers carry openalex::kBusyText whichever registry was busy, with rateLimited set.
  const Json busy{{"error", openalex::kBusyText}, {"rateLimited", true}};
  Json first = busy, second = busy;
  first["asked"] = {{"openalex", "error"}, {"orcid", "none"}, {"semanticscholar", "none"}};
  // The ORCID check's busy answer marks ORCID too: its search is skipped from then on.
  second["asked"] = {{"openalex", "error"}, {"orcid", "error"}, {"semanticscholar", "none"}};
  second["printed"] = {{"status", "error"}, {"error", openalex::kBusyText}, {"orcid", kId}};
  EXPECT_EQ(to_json(answers[0]), first);
  EXPECT_EQ(to_json(answers[1]), second);
  // The third author is still found by Semantic Scholar at Yale, with the other two registries
  // reported as errors.
  auto third = to_json(answers[2]);
  EXPECT_EQ(third["id"], "https://www.semanticscholar.org/author/1002");
  EXPECT_EQ(third["asked"], (Json{{"openalex", "error"}, {"orcid", "error"}, {"semanticscholar", "institution"}}));

  EXPECT_EQ(standin.seen(kOpenAlex).size(), 3u);  // the first author's three attempts only
  EXPECT_EQ(standin.seen(kPerson).size(), 1u);
  EXPECT_EQ(standin.seen(kOrcidSearch).size(), 1u);
  // Semantic Scholar is asked for all three authors, since only OpenAlex and ORCID are marked; in
  // the sleeps below, 2 s and 4 s lie between the three OpenAlex attempts, and each 950 ms tops
  // the 150 ms author gap up to 1.1 s.
  EXPECT_EQ(standin.seen(kS2).size(), 3u);
  // The sender's waits, then 150 ms between authors; Semantic Scholar keeps 1.1 s apart.
  EXPECT_EQ(timing.sleeps(), (std::vector<std::chrono::milliseconds>{2s, 4s, 150ms, 950ms, 150ms, 950ms}));
}

// The record check waits out its 10-second time-out, once; the name search goes on.
TEST_F(author_registries_lookup, AHangingRecordCheckEndsInItsTimeOut) {
  // The person request never answers, so only the client's time-out ends it.
  script({{kPerson, {Reply{.hang = true}}}, {kOpenAlex, {fixture("openalex_authors.json")}}});
  auto start = std::chrono::steady_clock::now();
  auto answers = look_up_all({"Jane Doe"}, {"University of Oxford"}, {kId});
  // Measured on the real clock: the 10 s time-out is really waited out.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 10s);
  ASSERT_EQ(answers.size(), 1u);
  auto j = to_json(answers[0]);
  EXPECT_EQ(j["printed"]["status"], "error");
  EXPECT_TRUE(j["printed"]["error"].get<std::string>().starts_with("ORCID could not be reached: ")) << j["printed"];
  EXPECT_EQ(j["id"], "https://openalex.org/A5001");
  // A single request: the timed-out check is not retried.
  EXPECT_EQ(standin.seen(kPerson).size(), 1u);
}

// Without FakeTiming the pacing sleeps really happen.
TEST(author_registries_batch, RealTimePacing) {
  test::RegistryStandin standin;
  standin.script(kOpenAlex, {kNoResults});
  standin.script(kS2, {Reply{200, R"({"data": []})"}});
  auto start = std::chrono::steady_clock::now();
  // One-word names never agree, so ORCID is skipped, but Semantic Scholar is still asked once per
  // author.
  auto answers = look_up_all({"Plato", "Socrates"}, {}, {});
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(answers.size(), 2u);
  for (const auto& a : answers) EXPECT_EQ(to_json(a)["none"], true);
  EXPECT_EQ(standin.seen(kS2).size(), 2u);
  EXPECT_GE(took, 1100ms);  // the two Semantic Scholar requests start 1.1 s apart
}

// Builds a search candidate; the registry is Semantic Scholar unless another is named.
Candidate candidate(const std::string& id, const std::string& name, std::optional<uint64_t> works,
                    std::vector<std::string> institutions, Registry registry = Registry::semantic_scholar) {
  return Candidate{Profile{.works = works, .id = id, .display_name = name, .registry = registry}, std::move(institutions)};
}

// Renders a place result as "id institution" with "-" for none, "ambiguous registry count", or
// "none".
std::string describe(const Place& p) {
  if (const auto* m = std::get_if<Match>(&p)) return m->profile.id + " " + m->profile.institution.value_or("-");
  if (const auto* a = std::get_if<Ambiguous>(&p))
    return std::string("ambiguous ") + name_of(a->registry) + " " + std::to_string(a->candidates);
  return "none";
}

// Names must agree first: "Grace B. Hopper" agrees with Grace Hopper, while "G. Hopper" never
// does, so E is never picked despite 99 works.
TEST(author_registries_place, NamesakesAndTheirInstitutions) {
  const std::vector<Candidate> yale = {candidate("A", "Grace Hopper", std::nullopt, {"Yale University"}),
                                       candidate("B", "Grace Hopper", 7, {"Harvard University", "Yale University"}),
                                       candidate("C", "Grace B. Hopper", 7, {"Yale University"}),
                                       candidate("D", "Grace Hopper", 90, {"Harvard University"}),
                                       candidate("E", "G. Hopper", 99, {"Yale University"})};
  struct Case {
    std::optional<std::string> affiliation;
    std::vector<Candidate> candidates;
    bool orcid;
    std::string want;
  } cases[] = {
      {kYale, yale, false, "B Yale University"},  // most works, the first on a tie, absent counts 0
      {kYale, yale, true, "ambiguous semanticscholar 3"},
      {kYale, {yale[0], yale[3]}, true, "A Yale University"},
      {"MIT", yale, false, "ambiguous semanticscholar 4"},
      {" \t", {yale[3], yale[4]}, false, "D -"},
      {std::nullopt, {candidate("O", "Grace Hopper", 1, {}, Registry::orcid), yale[1]}, true, "ambiguous orcid 2"},
      {kYale, {yale[4]}, false, "none"},
      {kYale, {}, false, "none"},
  };
  // At Yale, A, B and C agree; without the flag B wins with 7 works, ahead of C by list order and
  // A whose absent count is 0; with the flag the three give an ambiguity, and a lone institution
  // match (A beside D) is kept.
  for (const auto& c : cases)
    EXPECT_EQ(describe(place("Grace Hopper", c.affiliation, c.candidates, c.orcid)), c.want)
        << c.affiliation.value_or("(none)") << " " << c.orcid;
}

// Rules in order: an institution match beats an earlier plain match, any match beats failures and
// ambiguities, an ambiguity beats failures, and the first failure stands over later ones, busy or
// not.
TEST(author_registries_combine, FirstRuleThatApplies) {
  auto match = [](const char* id, bool at_institution) {
    Profile p{.id = id};
    if (at_institution) p.institution = "Yale University";
    return Searched{Match{p}};
  };
  // A plain failure, unlike busy, reports rateLimited as false.
  const Searched failed = std::unexpected(openalex::LookupError::message("ORCID could not be reached: x"));
  const Searched busy = std::unexpected(openalex::LookupError::busy());
  const Searched shared = Ambiguous{Registry::orcid, 2};
  struct Case {
    std::vector<Searched> results;
    Json want;
  } cases[] = {
      {{match("A", false), match("B", true), match("C", true)}, "B"},
      {{failed, shared, match("A", false)}, "A"},
      {{failed, NotFound{}, shared}, {{"ambiguous", true}, {"candidates", 2}, {"registry", "orcid"}}},
      {{NotFound{}, failed, busy}, {{"error", "ORCID could not be reached: x"}, {"rateLimited", false}}},
      {{busy, failed}, {{"error", openalex::kBusyText}, {"rateLimited", true}}},
      {{NotFound{}, NotFound{}}, {{"none", true}}},
      {{}, {{"none", true}}},
  };
  for (const auto& c : cases) {
    // Asked is empty here and its key is erased, so only what combine chose is compared.
    auto j = to_json(Answer{std::nullopt, combine(c.results), Asked{}});
    j.erase("asked");
    // A string want is just the id of the expected match.
    if (c.want.is_string())
      EXPECT_EQ(j["id"], c.want);
    else
      EXPECT_EQ(j, c.want);
  }
}

TEST(author_registries_query, FirstAndLastWordsOfTheCleanedName) {
  struct Case {
    const char* name;
    std::optional<std::string> want;
  } cases[] = {
      {"Prof. Jane Doe\u00b9", R"(given-names:"Jane" AND family-name:"Doe")"},
      {"Jane \"JD\" Alice Doe", R"(given-names:"Jane" AND family-name:"Doe")"},
      {"Jane Doe\"", R"(given-names:"Jane" AND family-name:"Doe")"},
      {"Plato", std::nullopt},
      {"\" \"", std::nullopt},
      {"", std::nullopt},
  };
  // Titles, superscripts, quoted nicknames and stray quotes go; the first and last remaining words
  // become given and family names, so a middle name is skipped, and fewer than two words give no
  // query.
  for (const auto& c : cases) EXPECT_EQ(orcid_query(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace vantorel
