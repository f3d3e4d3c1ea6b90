// The registry commands through the command table, and the JSON records the
// registry modules hand to the window.
#include <gtest/gtest.h>

#include "host.h"
#include "registries/author_registries.h"
#include "registries/reference_fields.h"
#include "registries/reference_registry.h"
#include "registries/ror.h"

namespace vantorel {
namespace {

using nlohmann::json;

Json call_ok(host::Host& host, std::string_view command, const Json& args) {
  auto a = host.call(command, args);
  EXPECT_TRUE(a) << command << ": " << a.error();
  return a ? *a : Json();
}

TEST(registry_commands, RorAnswersOneElementPerTextAndNothingForNone) {
  host::Host host;
  EXPECT_EQ(call_ok(host, "ror_affiliations", Json{{"affiliations", Json::array()}}), Json::array());
  auto answer = call_ok(host, "ror_affiliations", Json{{"affiliations", {"University of Oxford", "MRC Unit"}}});
  ASSERT_EQ(answer.size(), 2u);
  for (const auto& e : answer) {
    EXPECT_EQ(e["status"], "error");
    EXPECT_EQ(e["rateLimited"], false);
    EXPECT_TRUE(e["error"].is_string() && !e["error"].get<std::string>().empty());
  }
}

TEST(registry_commands, AuthorLookUpsMatchListsByPositionAndMissingListsAreEmpty) {
  host::Host host;
  auto bare = call_ok(host, "author_registries", Json{{"names", {"Ada Lovelace", "Alan Turing"}}});
  ASSERT_EQ(bare.size(), 2u);
  for (const auto& a : bare) EXPECT_FALSE(a.contains("printed"));

  auto printed = call_ok(host, "author_registries",
                         Json{{"names", {"Ada Lovelace", "Alan Turing", "Grace Hopper"}},
                              {"affiliations", {"Analytical Society"}},
                              {"orcids", {nullptr, "0000-0002-1825-0097"}}});
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_FALSE(printed[0].contains("printed"));
  EXPECT_EQ(printed[1]["printed"]["orcid"], "0000-0002-1825-0097");
  EXPECT_FALSE(printed[2].contains("printed"));
  for (const auto& a : printed) EXPECT_TRUE(a["asked"].is_object());
}

TEST(registry_commands, ReferenceFieldsAnswerEveryEntryInOrder) {
  host::Host host;
  auto answer = call_ok(host, "read_reference_fields",
                        Json{{"entries", {{12, "Smith J. Trials. Lancet. 2020;1:2."}, {3, "Doe A. Notes. 2019."}}}});
  EXPECT_EQ(answer, (Json{{{"number", 12}, {"reason", "not read"}}, {{"number", 3}, {"reason", "not read"}}}));
  EXPECT_EQ(call_ok(host, "read_reference_fields", Json{{"entries", Json::array()}}), Json::array());
}

TEST(registry_commands, ReferenceCheckAlwaysAnswersARecord) {
  host::Host host;
  auto answer = call_ok(host, "check_reference", Json{{"citation", "Smith J. Trials. Lancet. 2020. doi:10.1000/xyz"}});
  EXPECT_EQ(answer["status"], "unavailable");
  EXPECT_EQ(answer["details"], "inconclusive");
  EXPECT_EQ(answer["retraction"], "unavailable");
  EXPECT_EQ(answer["fields"], Json::array());
  for (auto key : {"crossref", "openalex", "retractionDoi"}) EXPECT_TRUE(answer[key].is_null()) << key;
  EXPECT_EQ(answer.size(), 10u);
}

TEST(registry_commands, SimilarPublicationsNeedsSomethingToSearchWith) {
  host::Host host;
  auto none = host.call("similar_publications", Json{{"title", " "}, {"abstractText", "\n"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "The manuscript has no title or abstract to search with.");
  auto found = call_ok(host, "similar_publications", Json{{"title", "Statins in older adults"}, {"abstractText", ""}});
  EXPECT_EQ(found["publications"], Json::array());
  ASSERT_EQ(found["asked"].size(), 3u);
  EXPECT_EQ(found["asked"][0]["source"], "openalex");
  EXPECT_EQ(found["asked"][1]["source"], "semanticscholar");
  EXPECT_EQ(found["asked"][2]["source"], "pubmed");
  EXPECT_TRUE(found["query"]["phrases"].is_array());
}

// The records' JSON is what the window reads: these shapes are its contract.
TEST(registry_commands, AuthorAnswersSerialiseEachOutcome) {
  using namespace author_registries;
  Profile oa{.works = 12, .citations = 340, .id = "https://openalex.org/A1", .display_name = "Ada Lovelace",
             .orcid = "0000-0002-1825-0097", .institution = std::nullopt, .registry = Registry::openalex};
  Profile with_inst = oa;
  with_inst.institution = "University of London";
  struct Case {
    Answer answer;
    Json expected;
  };
  const Json asked_oa = {{"openalex", "name"}};
  std::vector<Case> cases = {
      {Answer{std::nullopt, ByName{oa}, Asked{.openalex = "name"}},
       {{"works", 12}, {"citations", 340}, {"id", "https://openalex.org/A1"}, {"display_name", "Ada Lovelace"},
        {"orcid", "0000-0002-1825-0097"}, {"registry", "openalex"}, {"match", "name"}, {"asked", asked_oa}}},
      {Answer{std::nullopt, ByName{with_inst}, Asked{.openalex = "institution"}},
       {{"works", 12}, {"citations", 340}, {"id", "https://openalex.org/A1"}, {"display_name", "Ada Lovelace"},
        {"orcid", "0000-0002-1825-0097"}, {"institution", "University of London"}, {"registry", "openalex"},
        {"match", "institution"}, {"asked", {{"openalex", "institution"}}}}},
      {Answer{Printed{"0000-0002-1825-0097", orcid::OrcidCheck{orcid::OrcidCheck::Status::confirmed, "Ada Lovelace"}},
              ByOrcid{Profile{.id = "https://orcid.org/0000-0002-1825-0097", .display_name = "Ada Lovelace",
                              .orcid = "0000-0002-1825-0097", .registry = Registry::orcid}},
              Asked{.orcid = "orcid"}},
       {{"id", "https://orcid.org/0000-0002-1825-0097"}, {"display_name", "Ada Lovelace"},
        {"orcid", "0000-0002-1825-0097"}, {"registry", "orcid"}, {"match", "orcid"}, {"asked", {{"orcid", "orcid"}}},
        {"printed", {{"status", "confirmed"}, {"name", "Ada Lovelace"}, {"orcid", "0000-0002-1825-0097"}}}}},
      {Answer{Printed{"0000-0002-1825-0098", orcid::OrcidCheck{orcid::OrcidCheck::Status::hidden, ""}},
              Ambiguous{Registry::semantic_scholar, 4},
              Asked{.openalex = "none", .orcid = "none", .semantic_scholar = "shared"}},
       {{"ambiguous", true}, {"candidates", 4}, {"registry", "semanticscholar"},
        {"asked", {{"openalex", "none"}, {"orcid", "none"}, {"semanticscholar", "shared"}}},
        {"printed", {{"status", "private"}, {"orcid", "0000-0002-1825-0098"}}}}},
      {Answer{Printed{"0000-0002-1825-0097", std::unexpected("ORCID could not be reached: timed out")}, NotFound{},
              Asked{}},
       {{"none", true}, {"asked", Json::object()},
        {"printed", {{"status", "error"}, {"error", "ORCID could not be reached: timed out"},
                     {"orcid", "0000-0002-1825-0097"}}}}},
      {Answer{std::nullopt, Error{"OpenAlex is busy (too many requests); try again in a minute.", true},
              Asked{.openalex = "error"}},
       {{"error", "OpenAlex is busy (too many requests); try again in a minute."}, {"rateLimited", true},
        {"asked", {{"openalex", "error"}}}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(to_json(cases[i].answer), cases[i].expected) << i;
}

TEST(registry_commands, RorAndReferenceFieldRecordsKeepTheirMembers) {
  ror::Matched m{"https://ror.org/052gg0110", "University of Oxford", {"University of Oxford"}, true, {"Oxford"}};
  EXPECT_EQ(ror::to_json(m), (Json{{"status", "matched"},
                                   {"id", "https://ror.org/052gg0110"},
                                   {"name", "University of Oxford"},
                                   {"names", {"University of Oxford"}},
                                   {"namePresent", true},
                                   {"location", {"Oxford"}}}));
  EXPECT_EQ(ror::to_json(ror::Unmatched{}), (Json{{"status", "unmatched"}, {"suggestions", Json::array()}}));

  reference_fields::RefFields f;
  f.number = 4;
  f.kind = "article";
  f.authors = {{"Smith", "J"}, {"Doe", ""}};
  f.et_al = true;
  f.year = "2020";
  f.title = "Trials";
  f.container = "Lancet";
  f.pages = "1-2";
  EXPECT_EQ(reference_fields::to_json(reference_fields::Outcome{4, f, ""}),
            (Json{{"number", 4},
                  {"fields",
                   {{"number", 4}, {"kind", "article"}, {"authors", {{{"family", "Smith"}, {"given", "J"}}, {{"family", "Doe"}}}},
                    {"year", "2020"}, {"title", "Trials"}, {"etAl", true}, {"container", "Lancet"}, {"pages", "1-2"}}}}));
}

}  // namespace
}  // namespace vantorel
