// Estimates with their intervals: what is read, what is refused, and what is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_finding.h"
#include "numbers/intervals.h"

namespace vantorel::numbers {
namespace {

Unit text_unit(const std::string& text) { return {"Results", {}, std::nullopt, text}; }

Unit cell_unit(const std::string& text, bool interval_table, const std::string& row_label = "Age") {
  return {"Table 1", text, CellPlace{row_label, "Estimate", 1, 1, 2, 0, 0, 0, 0}, text, interval_table};
}

struct Case {
  std::string text;
  size_t readings;
  std::string check;  // empty: nothing reported
  std::string headline = "";
};

void run_cases(const std::vector<Case>& cases, bool cells = false, bool interval_table = false) {
  const Source source("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Unit unit = cells ? cell_unit(c.text, interval_table) : text_unit(c.text);
    std::vector<NumberFinding> findings;
    NumbersChecked checked;
    check_intervals(unit, source, findings, checked);
    EXPECT_EQ(checked.intervals, c.readings);
    expect_finding(findings, {c.check, c.headline});
  }
}

TEST(Intervals, EstimatesOutsideOrReversedAreReported) {
  run_cases({
      {"HR 0.82 (95% CI 0.71 to 0.95)", 1, ""},
      {"HR 0.82 (95% CI 0.95 to 0.71)", 1, ""},  // inside, read either way round
      {"The relative risk was 1.20 (95% CI 0.71 to 0.95).", 1, "interval.outside",
       "Estimate 1.2 outside its interval (0.71 \u2013 0.95)"},
      {"risk 1.20 (95% CI 0.95 to 0.71)", 1, "interval.reversed", "Interval printed backwards: 1.2 (0.95 \u2013 0.71)"},
      {"0.8 (95% CI 0.81 to 0.95)", 1, ""},  // 0.8 stands for 0.75 to 0.85
      {"0.80 (95% CI 0.82 to 0.95)", 1, "interval.outside"},
      {"OR 2.1, 95% CI: [1.4, 3.0]", 1, ""},
      {"OR 3.5; 95% confidence interval 1.4-3.0", 1, "interval.outside"},
      {"45.0% (95% CI 1.35 to 1.55)", 1, ""},  // a relative change against a ratio interval
      {"estimate - 0.4 (95% CI -0.6 to -0.2)", 1, ""},  // a minus sign set apart by a space
      {"2.1 events per 100 person-years (95% CI 1.4 to 3.0)", 1, ""},
      {"12 per 1000 births (95% CI 1.4 to 3.0)", 1, "interval.outside", "Estimate 12 outside its interval (1.4 \u2013 3)"},
  });
}

TEST(Intervals, LostMinusSignsAreForgivenOnlyBesideEffectWords) {
  run_cases({
      {"mean difference -0.5 (95% CI 0.9 to -0.1)", 1, ""},
      {"mean -0.5 (95% CI 0.9 to -0.1)", 1, "interval.reversed"},
      {"the change was 0.5 (95% CI -0.9 to -0.1)", 1, ""},     // the estimate lost its sign
      {"a reduction of 0.5 (95% CI 0.9 to 0.1)", 1, ""},       // inside either way round
      {"a reduction of 0.5 (95% CI 0.1 to 0.2)", 1, "interval.outside"},
      {"score 0.5 (95% CI -0.9 to -0.1)", 1, "interval.outside"},
  });
}

TEST(Intervals, LookAlikesAreNotRead) {
  run_cases({
      {"95% CI 1.1\u20131.9", 0, ""},                // the confidence level
      {"p = 0.03 (95% CI 1.1 to 1.9)", 0, ""},       // a p-value
      {"2019 (95% CI 2010 to 2020)", 0, ""},         // a year
      {"12 patients (95% CI 10 to 14)", 0, ""},      // a count
      {"1,250 (95% CI 1.1 to 1.9)", 0, ""},          // a comma-group fragment
      {"12-month 3.4 (95% CI 1.1 to 1.9)", 1, "interval.outside"},  // the 12 is refused, the 3.4 read
      {"3rd (95% CI 1 to 2)", 0, ""},
      {"x12 (95% CI 1 to 2)", 0, ""},
      {"SD = 4.1 (95% CI 1 to 2)", 0, ""},
      {"ranged 3 \u2013 5.5 (95% CI 1 to 2)", 0, ""},  // the second number of a range
      {"3.1 \u00b1 5.5 (95% CI 1 to 2)", 0, ""},
      {"HR " + std::string(400, '9') + " (95% CI 1 to 2)", 0, ""},  // reads as infinite
  });
}

TEST(Intervals, TableCellsUseTheBracketPatternInIntervalTables) {
  run_cases({{"1.4 (1.1\u20131.9)", 1, ""}, {"2.4 (1.1\u20131.9)", 1, "interval.outside"}, {"12 (1.1-1.9)", 1, "interval.outside"}},
            true, true);
  run_cases({{"1.4 (1.1\u20131.9)", 0, ""}, {"2.4 (1.1\u20131.9)", 0, ""}}, true, false);
  const Unit cell = cell_unit("-0.5 (0.9 to -0.1)", true, "Mean difference");
  std::vector<NumberFinding> findings;
  NumbersChecked checked;
  check_intervals(cell, Source("nothing like it"), findings, checked);
  EXPECT_TRUE(findings.empty());  // the row label is the effect context; cells need no confirmation
  check_intervals(cell_unit("2.4 (1.1 to 1.9)", true), Source("nothing like it"), findings, checked);
  ASSERT_EQ(findings.size(), 1u);
  ASSERT_TRUE(findings[0].places[0].table);
  EXPECT_EQ(findings[0].places[0].snippet, "2.4 (1.1 to 1.9)");
}

TEST(Intervals, ReadingsKeepTheirTextsAndSpans) {
  const Unit u = text_unit("so the HR - 0.72 (95% CI -0.61 to -0.85).");
  const auto rs = interval_readings(u);
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].est_text, "-0.72");
  EXPECT_DOUBLE_EQ(rs[0].est, -0.72);
  EXPECT_EQ(rs[0].lo_text, "-0.61");
  EXPECT_DOUBLE_EQ(rs[0].hi_half, 0.005);
  EXPECT_EQ(u.text.substr(rs[0].start, rs[0].end - rs[0].start), "0.72 (95% CI -0.61 to -0.85");
}

TEST(Intervals, AReadingNotPrintedInThePdfIsCountedButNotReported) {
  const Unit u = text_unit("The relative risk was 1.20 (95% CI 0.71 to 0.95).");
  std::vector<NumberFinding> findings;
  NumbersChecked checked;
  check_intervals(u, Source("The relative risk was 1.20 (95% CI 0.71 to 0.59)."), findings, checked);
  EXPECT_TRUE(findings.empty());
  EXPECT_EQ(checked.intervals, 1u);
  check_intervals(u, Source("THE RELATIVE RISK WAS\n1.20 (95% CI 0.71 to 0.95)"), findings, checked);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].summary,
            "An estimate lies inside its own confidence interval, but 1.2 is printed with the interval 0.71 \u2013 0.95: "
            "the estimate or one of its bounds is likely misprinted.");
  EXPECT_EQ(findings[0].calc, "1.2 is not between 0.71 and 0.95");
  EXPECT_EQ(findings[0].places[0].snippet, "The relative risk was 1.20 (95% CI 0.71 to 0.95).");
}

}  // namespace
}  // namespace vantorel::numbers
