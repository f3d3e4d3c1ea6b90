// Printed ORCID iDs through a whole run: a link beside each name and one iD written again,
// broken across a line, tied to the byline's authors when the model and the text agree.
#include <gtest/gtest.h>

#include "loopback.h"
#include "run_support.h"

namespace vantorel::analysis {
namespace {

using nlohmann::json;

constexpr const char* kHolt = "0000-0002-1825-0097";
constexpr const char* kSanter = "0000-0002-1694-233X";

struct OrcidRun : test::RenderedSuite<OrcidRun> {
  static constexpr const char* kFixture = "orcid-authors.pdf";

  static test::Analysed analysed(const llm::VlmConfig& cfg) { return test::analyse(*bytes_, *pages_, {}, {}, cfg); }

  // Each author's "orcid" in the run's last record.
  static std::vector<std::pair<std::string, Json>> orcids(const test::Analysed& run) {
    const auto records = test::payloads(run.events, "crosscheck");
    std::vector<std::pair<std::string, Json>> out;
    if (records.empty()) return out;
    for (const Json& a : records.back()["authors"]["authors"]) out.emplace_back(a["name"], a.value("orcid", Json()));
    return out;
  }
};

json orcid_rule(const json& answer) {
  return {{"contains", "ORCID iDs printed in the manuscript"}, {"json", answer}};
}

TEST_F(OrcidRun, EachAuthorGetsTheIdTheModelAndTheTextTieToThem) {
  test::ModelStandin s(json{{"models", {"gemma4:12b"}},
                            {"chat", {orcid_rule({{"orcids", {{{"orcid", kHolt}, {"author", "Maren Holt"}},
                                                              {{"orcid", kSanter}, {"author", "Ivo Santer"}}}}})}},
                            {"default", {{"json", json::object()}}}});
  auto run = analysed(test::standin_config(s));
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  using Row = std::pair<std::string, Json>;
  EXPECT_EQ(orcids(run), (std::vector<Row>{{"Maren Holt", kHolt}, {"Ivo Santer", kSanter}}));

  // The written iD (rejoined across its line break) stands for the first author's link;
  // the second author's iD comes from the link beside the name.
  std::string prompt;
  for (const auto& r : s.requests())
    if (r["path"] == "/api/chat" && r.dump().find("ORCID iDs printed") != std::string::npos)
      prompt = r["body"]["messages"].back()["content"];
  ASSERT_FALSE(prompt.empty());
  EXPECT_NE(prompt.find("1. Maren Holt\n2. Ivo Santer\n"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("her ORCID iD is  [THE iD] . Ivo Santer"), std::string::npos) << prompt;
  EXPECT_NE(prompt.find(std::string("- ") + kSanter + " (page 1): …Maren Holt 1 and Ivo Santer 2 [THE iD] …"),
            std::string::npos)
      << prompt;
  EXPECT_EQ(prompt.find(kHolt), prompt.rfind(kHolt)) << "the link repeating a written iD is not asked again";
}

TEST_F(OrcidRun, AModelThatTiesAnIdToTheWrongAuthorAttachesNothing) {
  test::ModelStandin s(json{{"models", {"gemma4:12b"}},
                            {"chat", {orcid_rule({{"orcids", {{{"orcid", kHolt}, {"author", "Ivo Santer"}},
                                                              {{"orcid", kSanter}, {"author", "Maren Holt"}}}}})}},
                            {"default", {{"json", json::object()}}}});
  auto run = analysed(test::standin_config(s));
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  using Row = std::pair<std::string, Json>;
  EXPECT_EQ(orcids(run), (std::vector<Row>{{"Maren Holt", nullptr}, {"Ivo Santer", nullptr}}));
}

}  // namespace
}  // namespace vantorel::analysis
