// The numbers stage through the run: a trial report whose printed numbers disagree.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "loopback.h"
#include "run_support.h"

namespace vantorel::analysis {
namespace {

TEST(CountChecksRun, TheNumbersStageReportsWhatTheFixtureMisprints) {
  const auto bytes = test::fixture_bytes("numbers.pdf");
  const auto run = test::analyse(bytes, test::rendered(bytes));
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  const auto records = test::payloads(run.events, "crosscheck");
  ASSERT_FALSE(records.empty());
  const Json& last = records.back();

  std::map<std::string, std::vector<Json>> by_check;
  for (const auto& f : last["numbers"]) by_check[f["check"].get<std::string>()].push_back(f);
  ASSERT_EQ(by_check["interval.outside"].size(), 1u) << last["numbers"].dump();
  EXPECT_EQ(by_check["interval.outside"][0]["headline"], "Estimate 1.2 outside its interval (0.71 \u2013 0.95)");
  ASSERT_EQ(by_check["percent"].size(), 1u);
  EXPECT_EQ(by_check["percent"][0]["headline"], "12/40 printed as 33%");
  ASSERT_EQ(by_check["sum.arms"].size(), 1u);
  EXPECT_EQ(by_check["sum.arms"][0]["headline"], "Arms add up to 236, not the 238 randomized");
  ASSERT_EQ(by_check["count.randomized"].size(), 1u);
  EXPECT_EQ(by_check["count.randomized"][0]["headline"], "Abstract says 240 randomized, the body 238");
  EXPECT_EQ(by_check["count.randomized"][0]["places"][0]["label"], "Abstract");

  ASSERT_EQ(by_check["stat.p"].size(), 3u);
  EXPECT_EQ(by_check["stat.p"][0]["headline"], "t = 2.10 cannot give p = 0.45");
  ASSERT_EQ(by_check["sig.claim"].size(), 1u);
  EXPECT_NE(by_check["sig.claim"][0]["summary"].get<std::string>().find("the 0.05 the manuscript sets"),
            std::string::npos);
  EXPECT_EQ(by_check["sig.nonclaim"].size(), 1u);
  ASSERT_EQ(by_check["twice.interval"].size(), 1u);
  const Json& twice = by_check["twice.interval"][0];
  EXPECT_EQ(twice["headline"], "Same result, different upper bound: 0.72 (0.61 \u2013 0.85) vs 0.72 (0.61 \u2013 0.88)");
  EXPECT_EQ(twice["calc"], "0.85 \u2260 0.88");
  EXPECT_EQ(twice["places"][0]["label"], "Abstract");
  EXPECT_EQ(twice["places"][1]["label"], "Results");
  EXPECT_TRUE(by_check["grim"].empty());  // the mean printed in the text is not tested

  const Json& checked = last["numbersChecked"];
  EXPECT_EQ(checked["intervals"], 3);
  EXPECT_EQ(checked["percentages"], 1);
  EXPECT_EQ(checked["arms"], 1);
  EXPECT_EQ(checked["randomized"], 1);
  EXPECT_EQ(checked["statistics"], 6);
  EXPECT_EQ(checked["significance"], 2);
  EXPECT_EQ(checked["twice"], 1);
  EXPECT_EQ(checked["grim"], 0);
}


TEST(CountChecksRun, TableTwoTypesetFromTheOcrReplyIsChecked) {
  const auto bytes = test::fixture_bytes("numbers.pdf");
  const std::string html =
      "<table><thead><tr><th>Outcome</th><th>Intervention (n = 20)</th><th>Control (n = 18)</th>"
      "<th>Total (n = 38)</th></tr></thead><tbody>"
      "<tr><td>Nausea</td><td>10 (50.0)</td><td>6 (33.3)</td><td>16 (42.1)</td></tr>"
      "<tr><td>Vomiting</td><td>8 (30.0)</td><td>4 (22.2)</td><td>12 (31.6)</td></tr>"
      "<tr><td>Headache</td><td>5 (25.0)</td><td>3 (16.7)</td><td>9 (23.7)</td></tr>"
      "<tr><td>PHQ-9 total score, mean (SD)</td><td>12.34 (4.10)</td><td>11.50 (3.90)</td><td>11.94 (4.00)</td></tr>"
      "</tbody></table>";
  test::ModelStandin s({{"models", {"gemma4:12b", "glm-ocr:q8_0"}},
                        {"chat",
                         {{{"model", "glm-ocr:q8_0"}, {"image", true}, {"reply", html}},
                          test::locate_rule(2, {355, 125, 438, 790})}},
                        {"default", {{"json", Json::object()}}}});
  const auto run = test::analyse(bytes, test::rendered(bytes), {},
                                 {.tables = true, .locate_tables = true, .read_tables = true}, test::standin_config(s));
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  const auto tables = test::payloads(run.events, "table");
  ASSERT_TRUE(std::ranges::any_of(tables, [](const Json& t) { return t["number"] == 2 && !t["typeset"].is_null(); }))
      << "Table 2 is read by the OCR model";

  const auto records = test::payloads(run.events, "crosscheck");
  ASSERT_FALSE(records.empty());
  std::vector<std::string> table_findings;
  for (const auto& f : records.back()["numbers"]) {
    const std::string check = f["check"];
    if (check.starts_with("table.") || check == "grim") table_findings.push_back(f["headline"]);
  }
  std::ranges::sort(table_findings);
  EXPECT_EQ(table_findings, (std::vector<std::string>{
                                "Table 2, Headache: groups add up to 8, the total says 9",
                                "Table 2, PHQ-9 total score, mean (SD): mean 12.34 impossible for 16\u201320 people",
                                "Table 2, Vomiting: 8 of 20 printed as 30.0%",
                            }));
}

}  // namespace
}  // namespace vantorel::analysis
