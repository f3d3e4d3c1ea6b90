// OpenAlex author searches by name and by ORCID iD, against the registry stand-in.
#include <gtest/gtest.h>

#include "env_var.h"
#include "fixtures.h"
#include "registries/client.h"
#include "registries/openalex.h"
#include "registry_standin.h"

namespace vantorel {
namespace {

using test::RegistryStandin;
using test::Reply;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every fixture used here sits under the registries folder.
std::string fixture_text(const std::string& name) { return test::fixture_text("registries/" + name); }

// describe flattens a NameMatch into one comparable string. A Match becomes its id plus its
// institution, or "-" when it has none. An Ambiguous becomes "ambiguous" and its candidate count,
// and anything else becomes "not found".
std::string describe(const openalex::NameMatch& m) {
  if (const auto* hit = std::get_if<openalex::Match>(&m))
    return hit->record.id + " " + hit->record.institution.value_or("-");
  if (const auto* many = std::get_if<openalex::Ambiguous>(&m)) return "ambiguous " + std::to_string(many->candidates);
  return "not found";
}

class openalex_search : public ::testing::Test {
 protected:
  // The key variable is held empty for the test, and the expected query pairs below list no key.
  test::EnvVar no_key{"VANTOREL_OPENALEX_KEY", ""};
  test::FakeTiming timing;
  RegistryStandin standin;
};

TEST_F(openalex_search, ByNameSendsItsPairsInOrderAndTellsNamesakesApart) {
  standin.script("/openalex/authors", {Reply{200, fixture_text("openalex_authors.json")}});
  // The affiliation alone decides between the namesakes in the fixture. A blank, missing or
  // unspecific affiliation leaves three candidates and so an ambiguous result.
  struct Case {
    std::optional<std::string> affiliation;
    std::string want;
  } cases[] = {
      {"Department of Medicine, University of Oxford, UK", "https://openalex.org/A5001 University of Oxford"},
      {"Karolinska Institutet, Stockholm, Sweden", "https://openalex.org/A5002 Karolinska Institutet"},  // second pass
      {"Harvard Medical School", "https://openalex.org/A5004 Harvard University"},
      {"Cambridge, UK", "ambiguous 3"},
      {"  ", "ambiguous 3"},
      {std::nullopt, "ambiguous 3"},
  };
  for (const auto& c : cases) {
    // The printed name carries a title and a footnote marker; the first recorded query shows it
    // reaches the registry as the cleaned "Jane Doe".
    auto found = openalex::search_author("Prof. Jane Doe\u00b9", c.affiliation);
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_EQ(describe(*found), c.want) << c.affiliation.value_or("(none)");
  }
  auto seen = standin.seen();
  ASSERT_FALSE(seen.empty());
  // The pairs must arrive in exactly this order: search, per-page, select, then mailto.
  EXPECT_EQ(seen[0].query,
            (Pairs{{"search", "Jane Doe"},
                   {"per-page", "25"},
                   {"select", "id,display_name,orcid,works_count,cited_by_count,last_known_institutions,affiliations"},
                   {"mailto", std::string(registry::contact())}}));
  // In the raw target the space is percent-encoded as %20.
  EXPECT_NE(seen[0].target.find("search=Jane%20Doe"), std::string::npos) << seen[0].target;

  // A clean name with a bare institution name matches too, and the record's numeric and iD fields
  // come back parsed.
  auto hit = openalex::search_author("Jane Doe", "University of Oxford");
  ASSERT_TRUE(hit);
  const auto& record = std::get<openalex::Match>(*hit).record;
  EXPECT_EQ(record.display_name, "Jane Doe");
  EXPECT_EQ(record.orcid, "0000-0002-1825-0097");
  EXPECT_EQ(record.works_count, 40u);
  EXPECT_EQ(record.cited_by_count, 900u);
}

// A name that cleans to nothing returns "not found" without sending any request.
TEST_F(openalex_search, AQueryOfMarkersOnlyAsksNothing) {
  auto found = openalex::search_author("1,2\u00b3 *\u2020", std::nullopt);
  ASSERT_TRUE(found);
  EXPECT_EQ(describe(*found), "not found");
  EXPECT_TRUE(standin.seen().empty());
}

// The three scripted replies are used in order by the three calls: a non-JSON body, then a 404,
// then a 429 carrying Retry-After.
TEST_F(openalex_search, FailuresComeBackAsTheirTexts) {
  standin.script("/openalex/authors", {Reply{200, "<html>busy</html>"}, Reply{404, "{}"}, Reply{429, "{}", {{"Retry-After", "60"}}}});
  auto unreadable = openalex::search_author("Jane Doe", std::nullopt);
  ASSERT_FALSE(unreadable);
  // The unreadable-answer text gives the byte where JSON parsing failed.
  EXPECT_EQ(unreadable.error().text(), "OpenAlex sent an unreadable answer: not valid JSON (at byte 1)");
  auto missing = openalex::by_orcid("0000-0002-1825-0097");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "OpenAlex answered with an error: 404 Not Found");
  auto busy = openalex::search_author("Jane Doe", std::nullopt);
  ASSERT_FALSE(busy);
  // A 429 is reported as a busy error rather than by its status text.
  EXPECT_TRUE(busy.error().is_busy());
}

// The first reply holds several records with the same iD. The second reply has no results, and
// by_orcid returns an empty optional for it rather than an error.
TEST_F(openalex_search, ByOrcidTakesTheRecordWithMostWorks) {
  standin.script("/openalex/authors", {Reply{200, fixture_text("openalex_author_by_orcid.json")}, Reply{200, R"({"meta": {}})"}});
  auto found = openalex::by_orcid("0000-0002-1825-0097");
  ASSERT_TRUE(found) << found.error().text();
  // The outer result holds success; the inner optional holds the chosen record.
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->id, "https://openalex.org/A7004");  // 55 works like A7002, and later
  EXPECT_EQ((*found)->orcid, "0000-0002-1825-0097");
  EXPECT_EQ(standin.seen()[0].query, (Pairs{{"filter", "orcid:0000-0002-1825-0097"},
                                            {"select", "id,display_name,orcid,works_count,cited_by_count"},
                                            {"mailto", std::string(registry::contact())}}));
  auto none = openalex::by_orcid("0000-0002-1825-0097");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);
}

// author builds one result entry in the answer's shape. The iD is stored as a full orcid.org URL,
// and works_count takes any JSON value so that non-whole counts can be tested. Institutions become
// last_known_institutions objects with a display_name.
Json author(const std::string& id, const std::string& name, std::optional<std::string> orcid, Json works,
            std::vector<std::string> institutions = {}) {
  Json a{{"id", id}, {"display_name", name}, {"works_count", std::move(works)}};
  if (orcid) a["orcid"] = "https://orcid.org/" + *orcid;
  Json last = Json::array();
  for (const auto& i : institutions) last.push_back(Json{{"display_name", i}});
  a["last_known_institutions"] = std::move(last);
  return a;
}

// These cases call best_match on answers built in memory, so no request is made.
TEST(openalex_best_match, NamesakesAtTheInstitutionAndAcrossProfiles) {
  const std::string a = "0000-0002-1825-0097", b = "0000-0001-5109-3700";
  const std::optional<std::string> oxford = "University of Oxford";
  struct Case {
    const char* name;
    std::optional<std::string> affiliation;
    Json results;
    std::string want;
  };
  // An iD decides among namesakes at the institution: two distinct iDs stay ambiguous, and one iD
  // beats a larger work count. Without iDs, or with profiles sharing one iD, the most works wins
  // and the later entry wins a tie. A profile lacking the iD keeps the profiles apart, and a
  // negative or fractional count reads as 0, so 5 beats -40 and 7.5.
  std::vector<Case> cases = {
      {"two iDs at the institution", oxford,
       {author("A1", "Jane Doe", a, 5, {"University of Oxford"}), author("A2", "Jane Doe", b, 9, {"University of Oxford"})},
       "ambiguous 2"},
      {"the one iD wins over works", oxford,
       {author("A1", "Jane Doe", a, 5, {"University of Oxford"}), author("A2", "Jane Doe", std::nullopt, 90, {"University of Oxford"})},
       "A1 University of Oxford"},
      {"no iDs: most works, the later on a tie", oxford,
       {author("A1", "Jane Doe", std::nullopt, 9, {"University of Oxford"}),
        author("A2", "Jane Doe", std::nullopt, 9, {"University of Oxford"})},
       "A2 University of Oxford"},
      {"one person, three profiles", std::nullopt,
       {author("A1", "Jane Doe", a, 5), author("A2", "Jane Q. Doe", a, 30), author("A3", "Jane Doe", a, 7)},
       "A2 -"},
      {"one profile lacks the iD", std::nullopt,
       {author("A1", "Jane Doe", a, 5), author("A2", "Jane Q. Doe", std::nullopt, 30), author("A3", "Jane Doe", a, 7)},
       "ambiguous 3"},
      {"counts that are not whole read as 0", std::nullopt,
       {author("A1", "Jane Doe", a, 5), author("A2", "Jane Doe", a, -40), author("A3", "Jane Doe", a, 7.5)},
       "A1 -"},
      {"one agreeing author", oxford, {author("A1", "Jane Doe", std::nullopt, 1, {"Harvard University"})}, "A1 -"},
      {"nobody agrees", std::nullopt, {author("A1", "J. Doe", a, 5), author("A2", "John Doe", a, 5)}, "not found"},
      {"agreeing but no string id", std::nullopt, {Json{{"id", 1}, {"display_name", "Jane Doe"}}}, "not found"},
      {"no results array", std::nullopt, Json{{"x", 1}}, "not found"},
  };
  for (const auto& c : cases) {
    // Arrays are wrapped under "results"; any other value is passed as the whole answer, to test
    // one with no results array.
    Json answer = c.results.is_array() ? Json{{"results", c.results}} : c.results;
    EXPECT_EQ(describe(openalex::best_match("Jane Doe", c.affiliation, answer)), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vantorel
