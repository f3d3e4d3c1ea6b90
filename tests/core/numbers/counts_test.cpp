// Counts with their totals and percentages, arm sums and the number randomised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_finding.h"
#include "numbers/counts.h"
#include "numbers/numbers.h"

namespace vantorel::numbers {
namespace {

Unit text_unit(const std::string& text, bool abstract = false) {
  return {abstract ? "Abstract" : "Methods", {}, std::nullopt, text, false, abstract};
}

struct Case {
  std::string text;
  uint32_t counted;
  std::string headline;  // empty: nothing reported
  std::string calc = "";
};

using Check = void (*)(const Unit&, const Source&, std::vector<NumberFinding>&, NumbersChecked&);

void run_cases(Check check, const std::string& id, uint32_t NumbersChecked::*counter, const std::vector<Case>& cases) {
  const Source source("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<NumberFinding> findings;
    NumbersChecked checked;
    check(text_unit(c.text), source, findings, checked);
    EXPECT_EQ(checked.*counter, c.counted);
    expect_finding(findings, {c.headline.empty() ? "" : id, c.headline, c.calc});
  }
}

TEST(CountChecks, PercentagesAreRecomputed) {
  run_cases(&check_percentages, "percent", &NumbersChecked::percentages,
            {
                {"Of these, 12/40 (30%) reported nausea.", 1, ""},
                {"Of these, 12/40 (33%) reported nausea.", 1, "12/40 printed as 33%", "12 / 40 = 30.0%"},
                {"1/3 (33%)", 1, ""},
                {"2/3 (66%)", 1, ""},  // 66.67 truncated, not rounded
                {"2/3 (65%)", 1, "2/3 printed as 65%", "2 / 3 = 66.7%"},
                {"2/3 (68%)", 1, "2/3 printed as 68%"},
                {"7 of 9 patients (77.8%)", 1, ""},
                {"7 out of 9 [78%]", 1, ""},
                {"7 out of 9 [78.0%]", 1, "7/9 printed as 78.0%"},  // one decimal: 77.8
                {"7 of 9 (77.7%)", 1, ""},  // truncated by less than two half units
                {"7 of 9 (77.6%)", 1, "7/9 printed as 77.6%"},
                {"5 of 4 (125%)", 0, ""},
                {"0/0 (0%)", 0, ""},
                {"12 Of 40 (30%)", 0, ""},  // letter case matters
            });
  std::vector<NumberFinding> findings;
  NumbersChecked checked;
  check_percentages(text_unit("Of these, 12/40 (33%) reported nausea."), Source(""), findings, checked);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].check, "percent");
  EXPECT_EQ(findings[0].summary,
            "The text gives 12/40 (33%), but 12 of 40 is 30.0%: the count, the total or the percentage is wrong.");
  EXPECT_EQ(findings[0].places[0].snippet, "Of these, 12/40 (33%) reported nausea.");
}

TEST(CountChecks, ArmsAreAddedUpAgainstTheNumberRandomised) {
  run_cases(&check_arm_sums, "sum.arms", &NumbersChecked::arms,
            {
                {"120 patients were randomised to intervention (n = 60) or control (n = 58).", 1,
                 "Arms add up to 118, not the 120 randomized", "60 + 58 = 118 \u2260 120"},
                {"120 patients were randomised to intervention (n = 60) or control (n = 60).", 1, ""},
                {"90 were randomly assigned to A (n = 30), B (n = 30) or C (n = 30).", 1, ""},
                {"90 were randomly assigned to A (n = 30) or usual care.", 0, ""},
                {"90 were allocated to (n=1), (n=2), (n=3), (n=4), (n=5).", 0, ""},
                {"1,200 participants were randomly assigned to (n = 600) and (n = 600).", 1, ""},
                {"1,200 participants were randomly assigned to (n = 600) and (n = 500).", 1,
                 "Arms add up to 1100, not the 1200 randomized"},
                {"Patients (n = 60) and controls (n = 58) were enrolled; 120 were assigned to care.", 0, ""},
                {"We screened 300. Then 120 were randomised to A (n = 60). B (n = 58) was later.", 0, ""},
            });
}

TEST(CountChecks, TheArmSumIsPlacedFromTheAllocationToTheSentenceEnd) {
  const Unit u = text_unit("We screened 300 people. In total, 238 participants were randomised to intervention (n = 120) "
                           "or control (n = 116). Patients were recruited in 14 hospitals.");
  std::vector<NumberFinding> findings;
  NumbersChecked checked;
  check_arm_sums(u, Source(""), findings, checked);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].summary,
            "The sentence says 238 were randomized, but the arms it lists (120 + 116) add up to 236.");
  EXPECT_EQ(findings[0].places[0].snippet,
            "We screened 300 people. In total, 238 participants were randomised to intervention (n = 120) or control "
            "(n = 116). Patients were recruited in 14");
  findings.clear();
  check_arm_sums(u, Source("238 participants were randomised to intervention (n = 120) or control"), findings, checked);
  EXPECT_TRUE(findings.empty());  // the second arm is not printed
  EXPECT_EQ(checked.arms, 2u);
}

struct Trial {
  std::vector<std::string> abstract;
  std::vector<std::string> body;
  uint32_t counted;
  std::string headline;
};

TEST(CountChecks, TheAbstractsNumberRandomisedMeetsTheBodys) {
  const std::vector<Trial> trials{
      {{"240 participants were randomised."}, {"In total, 238 participants were randomised to A or B."}, 1,
       "Abstract says 240 randomized, the body 238"},
      {{"240 participants were randomised."}, {"Then 238 participants were randomised to A or B."}, 1, ""},
      {{"240 participants were randomised."}, {"Then 250 participants were randomised to A or B."}, 1,
       "Abstract says 240 randomized, the body 250"},
      {{"240 participants were randomised."},
       {"Overall, 238 patients were randomised.", "Overall 238 patients were randomised.", "240 were randomised."}, 1, ""},
      {{"240 participants were randomised."},
       {"Overall, 238 patients were randomised.", "In total 236 patients were randomised.",
        "Overall, 238 patients were randomised again. In all 236 patients were randomised."},
       1, "Abstract says 240 randomized, the body 236"},  // equally frequent: the later one
      {{"We found 36 randomised controlled trials."}, {"In total, 38 patients were randomised."}, 0, ""},
      {{"In 2019 randomised care began."}, {"In total, 38 patients were randomised."}, 0, ""},
      {{"Across 12 studies, 240 patients were randomised."}, {"In total, 238 patients were randomised."}, 0, ""},
      {{"In all, 1,240 patients were randomised."}, {"In total, 238 patients were randomised."}, 0, ""},
      {{"240 participants were randomised."}, {}, 0, ""},
      {{}, {"In total, 238 participants were randomised."}, 0, ""},
  };
  for (const auto& t : trials) {
    SCOPED_TRACE(t.abstract.empty() ? "(none)" : t.abstract[0]);
    std::vector<Unit> units;
    for (const auto& a : t.abstract) units.push_back(text_unit(a, true));
    for (const auto& b : t.body) units.push_back(text_unit(b));
    std::vector<NumberFinding> findings;
    NumbersChecked checked;
    randomized_counts(units, Source(""), findings, checked);
    EXPECT_EQ(checked.randomized, t.counted);
    expect_finding(findings, {t.headline.empty() ? "" : "count.randomized", t.headline});
    if (!findings.empty()) {
      EXPECT_EQ(findings[0].places.size(), 2u);
    }
  }
}

TEST(CountChecks, ARandomisedCountNotPrintedIsNotCounted) {
  const std::vector<Unit> units{text_unit("240 participants were randomised.", true),
                                text_unit("In total, 238 participants were randomised.")};
  std::vector<NumberFinding> findings;
  NumbersChecked checked;
  randomized_counts(units, Source("In total, 238 participants were randomised."), findings, checked);
  EXPECT_EQ(checked.randomized, 0u);
  randomized_counts(units, Source("So 240 participants were randomised; 238 participants were randomised"), findings, checked);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].calc, "240 \u2260 238");
  EXPECT_EQ(findings[0].places[0].label, "Abstract");
  EXPECT_EQ(findings[0].places[1].snippet, "In total, 238 participants were randomised.");
}

TEST(CountChecks, CheckCountedRunsEveryCheckInOrderAndDropsRepeats) {
  article::Article a;
  a.abstract_paragraphs = {"240 participants were randomised. HR 1.20 (95% CI 0.71 to 0.95)."};
  const std::string misprint = "Of these, 12/40 (33%) reported nausea.";
  a.sections = {{"Methods", "", {"In total, 238 participants were randomised to A (n = 120) or B (n = 116).", misprint}},
                {"Results", "", {misprint}}};
  const auto [findings, checked] = check_counted(a, "");
  std::vector<std::string> order;
  for (const auto& f : findings) order.push_back(f.check);
  EXPECT_EQ(order, (std::vector<std::string>{"interval.outside", "sum.arms", "percent", "count.randomized"}));
  EXPECT_EQ(findings[2].places[0].label, "Methods");  // the first of the two equal findings stays
  EXPECT_EQ(checked.intervals, 1u);
  EXPECT_EQ(checked.percentages, 2u);
  EXPECT_EQ(checked.arms, 1u);
  EXPECT_EQ(checked.randomized, 1u);
  EXPECT_EQ(to_json(checked)["abstractResults"], 0);

  const auto [none, zero] = check_counted(article::Article{}, "");
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(to_json(zero), to_json(NumbersChecked{}));
}

}  // namespace
}  // namespace vantorel::numbers
