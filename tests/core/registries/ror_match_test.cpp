// Affiliations matched against the ROR affiliation matcher, through the registry stand-in.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "registries/ror.h"
#include "registry_standin.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::Reply;

// Path where this scripted registry answers. Each test scripts replies for it and then reads back
// the requests that reached it.
constexpr const char* kPath = "/ror/v2/organizations";

// Fixture names are relative to the "registries/" folder of the shared test fixtures.
std::string fixture_text(const std::string& name) { return test::fixture_text("registries/" + name); }

// A 200 reply whose body is the named fixture file.
Reply answer(const std::string& fixture) { return Reply{200, fixture_text(fixture)}; }

// Each test gets a fresh timing fake and registry fixture. The timing fake records the pauses the
// batch matcher takes, which the batch tests compare in milliseconds.
class ror_match : public ::testing::Test {
 protected:
  test::FakeTiming timing;
  test::RegistryStandin standin;
};

TEST_F(ror_match, AChosenActiveOrganisationWithItsNamesAndPlaces) {
  standin.script(kPath, {answer("ror_chosen.json")});
  // The line break and the runs of spaces in this input are collapsed to single spaces before the
  // request is sent, as the query check below shows. Letter case is left as written.
  auto m = ror::match_affiliation("Nuffield Dept of Medicine,\n  UNIVERSITY OF  OXFORD, UK");
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(ror::to_json(*m), (Json{{"status", "matched"},
                                    {"id", "https://ror.org/052gg0110"},
                                    {"name", "University of Oxford"},
                                    {"names", {"University of Oxford", "Universit\u00e9 d'Oxford", "Oxford University", "UOXF"}},
                                    {"namePresent", true},
                                    {"location", {"Oxford, United Kingdom"}}}));
  // One non-blank affiliation sends exactly one request, and its only query pair is the
  // affiliation text.
  auto seen = standin.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].query, (std::vector<std::pair<std::string, std::string>>{
                               {"affiliation", "Nuffield Dept of Medicine, UNIVERSITY OF OXFORD, UK"}}));
  EXPECT_EQ(seen[0].headers["accept"], "application/json");

  // Only the 4-letter alias is printed: too short to tell.
  auto acronym = ror::match_affiliation("UOXF, Nuffield Dept");
  ASSERT_TRUE(acronym);
  EXPECT_FALSE(std::get<ror::Matched>(*acronym).name_present);
}

TEST_F(ror_match, LocationsTakeWhatIsText) {
  standin.script(kPath, {answer("ror_null_country.json")});
  auto m = ror::match_affiliation("Nuffield Trust Unit, Oxford");
  ASSERT_TRUE(m) << m.error().text();
  // The first test got one joined "Oxford, United Kingdom" entry. With this fixture, location
  // holds two separate text entries instead.
  EXPECT_EQ(std::get<ror::Matched>(*m).location, (std::vector<std::string>{"Oxford", "United Kingdom"}));
}

// No item is chosen singly here, so the result is Unmatched, and its suggestions come only from
// the first three items of the reply.
TEST_F(ror_match, NoSingleChoiceGivesSuggestionsFromTheFirstThree) {
  standin.script(kPath, {answer("ror_two_chosen.json")});
  auto m = ror::match_affiliation("Oxford and Cambridge");
  ASSERT_TRUE(m) << m.error().text();
  // The inactive second item is skipped, the fourth is never offered.
  EXPECT_EQ(ror::to_json(*m), (Json{{"status", "unmatched"},
                                    {"suggestions",
                                     {{{"id", "https://ror.org/052gg0110"}, {"name", "University of Oxford"}},
                                      {{"id", "https://ror.org/013meh722"}, {"name", "University of Cambridge"}}}}}));
}

TEST_F(ror_match, BlankTextsAskNothing) {
  // Whitespace-only text is answered locally: an Unmatched result with an empty suggestion list,
  // and no request is sent.
  auto m = ror::match_affiliation(" \n\t ");
  ASSERT_TRUE(m);
  EXPECT_EQ(ror::to_json(*m), (Json{{"status", "unmatched"}, {"suggestions", Json::array()}}));
  EXPECT_TRUE(standin.seen().empty());
}

TEST_F(ror_match, AnswersThatCannotBeReadAreErrors) {
  // Each reply here ends as an error, never as Unmatched. The cases are a chosen but inactive
  // organisation, a body without items, a chosen id that fails the ROR id form, non-JSON text, and
  // 5xx and 4xx statuses. None of them is busy, unlike the 429 case further down.
  struct Case {
    Reply reply;
    std::string text;
  } cases[] = {
      {answer("ror_inactive.json"), "ROR sent an answer that could not be read."},
      {Reply{200, R"({"number_of_results": 0})"}, "ROR sent an answer that could not be read."},
      {Reply{200, R"({"items": [{"chosen": true, "organization": {"status": "active", "id": "https://ror.org/NOT-AN-ID"}}]})"},
       "ROR sent an answer that could not be read."},
      {Reply{200, "<html>"}, "ROR sent an unreadable answer: not valid JSON (at byte 1)"},
      {Reply{500, "{}"}, "ROR answered with an error: 500 Internal Server Error"},
      {Reply{404, "{}"}, "ROR answered with an error: 404 Not Found"},
  };
  for (const auto& c : cases) {
    standin.script(kPath, {c.reply});
    auto m = ror::match_affiliation("University of Oxford");
    ASSERT_FALSE(m) << c.text;
    EXPECT_EQ(m.error().text(), c.text);
    EXPECT_FALSE(m.error().is_busy());
  }
  // An empty list of items is a plain no-match.
  standin.script(kPath, {Reply{200, R"({"items": []})"}});
  // Compare the case above with no "items" key at all, which is an error. A present but empty list
  // is an ordinary no-match.
  auto none = ror::match_affiliation("Nowhere Institute");
  ASSERT_TRUE(none);
  EXPECT_EQ(ror::to_json(*none), (Json{{"status", "unmatched"}, {"suggestions", Json::array()}}));
}

TEST_F(ror_match, BusyStopsLaterTexts) {
  standin.script(kPath, {answer("ror_chosen.json"), Reply{429, "{}"}});
  // Trace: the first text matches with one request. The second text gets the 429, which makes it
  // busy. Every later text, the blank fourth one included, then gets the same busy error without a
  // request. So five results come from two requests.
  auto results = ror::match_affiliations({"University of Oxford", "MRC Unit", "Cambridge", "", "Leeds"});
  ASSERT_EQ(results.size(), 5u);
  EXPECT_TRUE(results[0]);
  for (size_t i = 1; i < 5; ++i) {
    ASSERT_FALSE(results[i]) << i;
    EXPECT_TRUE(results[i].error().is_busy());
    // Busy errors carry the shared busy text constant from the OpenAlex module, the same one the
    // PubMed leg reports.
    EXPECT_EQ(results[i].error().text(), openalex::kBusyText);
  }
  EXPECT_EQ(standin.seen().size(), 2u);
  EXPECT_EQ(timing.sleeps(), (std::vector<std::chrono::milliseconds>{150ms}));  // none after the busy answer
}

TEST_F(ror_match, TextsArePausedApartAndAFailureStopsOnlyItself) {
  standin.script(kPath, {Reply{500, "{}"}, answer("ror_chosen.json")});
  // The first text's 500 fails only that text. The blank second text is Unmatched without a
  // request, and the third text matches. Two pauses are recorded for only two requests, so a pause
  // comes before each text after the first, blank ones included.
  auto results = ror::match_affiliations({"University of Oxford", "  ", "University of Oxford"});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_FALSE(results[0]);
  EXPECT_TRUE(results[1] && std::holds_alternative<ror::Unmatched>(*results[1]));
  EXPECT_TRUE(results[2] && std::holds_alternative<ror::Matched>(*results[2]));
  EXPECT_EQ(timing.sleeps(), (std::vector<std::chrono::milliseconds>{150ms, 150ms}));
}

TEST(ror_ids, ExactlyTheRegistryPrefixAndNineCharacters) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"https://ror.org/052gg0110", true},  {"https://ror.org/052GG0110", false}, {"https://ror.org/052gg011", false},
      {"https://ror.org/052gg01100", false}, {"http://ror.org/052gg0110", false},  {"https://ror.org/052gg-110", false},
      {"052gg0110", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ror::is_ror_id(c.text), c.ok) << c.text;
}

}  // namespace
}  // namespace vantorel
