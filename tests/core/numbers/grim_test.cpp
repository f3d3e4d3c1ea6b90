// Means of whole-number measures in typeset tables against the group size of their column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numbers/numbers_grim.h"
#include "typeset_table.h"

namespace vantorel::numbers {
namespace {

struct Ran {
  std::vector<NumberFinding> findings;
  NumbersChecked checked;
};

Ran run(const table_llm::TypesetTable& t, const std::string& caption = "Outcomes by arm",
        std::string_view manuscript = "") {
  article::Article a;
  a.display_items = {table_item(caption, t)};
  Ran out;
  numbers_grim::grim(a, Source(manuscript), out.findings, out.checked);
  return out;
}

TEST(Grim, MeansAgainstTheColumnsGroupSize) {
  struct Case {
    std::string label, heading, mean;
    uint32_t tested;
    std::string range = "";  // the reported range of respondents; empty: possible
    std::string caption = "Outcomes by arm";
  };
  const std::vector<Case> cases{
      {"PHQ-9 total score", "Intervention (n = 20)", "12.34 (4.10)", 1, "16\u201320"},
      {"PHQ-9 total score", "Intervention (n = 20)", "12.35 (4.10)", 1},
      {"PHQ-9 total score", "n = 150", "12.34 (4.10)", 0},  // two decimals say nothing about 150 people
      {"PHQ-9 total score", "n = 150", "12.345 (4.10)", 1},
      {"PHQ-9 total score", "n = 20", "12.3 (4.1)", 0},
      {"PHQ-9 total score", "n = 20", "12.3456 (4.1)", 0},
      {"PHQ-9 total score", "n = 20", "12.34 \u00b1 4.1", 1, "16\u201320"},
      {"PHQ-9 total score", "n = 20", "12.34 +/- 4.1", 1, "16\u201320"},
      {"PHQ-9 total score", "n = 20", "12.34", 0},  // no spread after it
      {"PHQ-9 change from baseline", "n = 20", "12.34 (4.10)", 0},
      {"Number of visits per month", "n = 20", "12.34 (4.10)", 0},
      {"BDI (%)", "n = 20", "12.34 (4.10)", 0},
      {"PHQ-9 total score", "n = 20", "12.34 (4.10)", 0, "", "Adjusted means by arm"},
      {"PHQ-9 total score", "n = 20", "12.34 (4.10)", 0, "", "Scores on a log scale"},
      {"Age, years", "n = 20", "12.34 (4.10)", 0},  // not a whole-number measure
      {"PHQ-9 total score", "n = 1,234", "12.34 (4.10)", 0},
      {"PHQ-9 total score", "n = 1234", "12.34 (4.10)", 0},
      {"PHQ-9 total score", "n = 0", "12.34 (4.10)", 0},
      {"PHQ-9 total score", "Intervention", "12.34 (4.10)", 0},
      {"Number of visits", "n = 1", "3.50 (0.7)", 1, "1\u20131"},
      {"Number of visits", "n = 10", "3.45 (0.7)", 1, "8\u201310"},
      {"Number of visits", "n = 10", "3.47 (0.7)", 1, "8\u201310"},
      {"Number of visits", "n = 10", "3.40 (0.7)", 1},
      {"Number of visits", "n = 3", "1.34 (0.7)", 1, "3\u20133"},
      {"Number of visits", "n = 3", "1.33 (0.7)", 1},
      {"Number of visits", "n = 5", "0.55 (0.7)", 1, "4\u20135"},
      {"Number of visits", "n = 4", "2.26 (0.7)", 1, "4\u20134"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label + " | " + c.heading + " | " + c.mean + " | " + c.caption);
    const auto [findings, checked] = run(typeset(1, {{"Outcome", c.heading}, {c.label, c.mean}}), c.caption);
    EXPECT_EQ(checked.grim, c.tested);
    if (c.range.empty()) {
      EXPECT_TRUE(findings.empty());
      continue;
    }
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].headline.find(" impossible for " + c.range + " people"), std::string::npos)
        << findings[0].headline;
  }
}

TEST(Grim, TheFindingNamesTheCellAndEachImpossibleMeanCounts) {
  auto t = typeset(1, {{"Outcome", "Intervention (n = 20)", "Control (n = 10)", "All (n = 30)"},
                       {"PHQ-9 total score", "12.34 (4.10)", "3.45 (1.2)", "8.37 (3.0)"},
                       {"GAD-7 score", "5.10 (2.0)"}});  // shorter than the table: not padded
  const auto [findings, checked] = run(t);
  EXPECT_EQ(checked.grim, 4u);
  ASSERT_EQ(findings.size(), 2u);  // 8.37 × 30 = 251.1 is possible
  const auto& f = findings[0];
  EXPECT_EQ(f.check, "grim");
  EXPECT_EQ(f.headline, "Table 2, PHQ-9 total score: mean 12.34 impossible for 16\u201320 people");
  EXPECT_EQ(f.summary,
            "\u201cPHQ-9 total score\u201d is a whole-number measure, so its mean over n people is a whole number "
            "divided by n. No whole sum over any n from 16 to 20 (the 20 of \u201cIntervention (n = 20)\u201d, "
            "allowing for missing answers) rounds to 12.34: the mean or the group size is misprinted.");
  EXPECT_EQ(f.calc, "no whole sum over 16\u201320 rounds to 12.34");
  ASSERT_EQ(f.places.size(), 1u);
  EXPECT_EQ(f.places[0].snippet, "12.34 (4.10)");
  ASSERT_TRUE(f.places[0].table);
  EXPECT_EQ(f.places[0].table->row, 1u);
  EXPECT_EQ(f.places[0].table->col, 1u);
  EXPECT_EQ(f.places[0].table->col_label, "Intervention (n = 20)");
  EXPECT_EQ(findings[1].headline, "Table 2, PHQ-9 total score: mean 3.45 impossible for 8\u201310 people");

  // Confirmed by the row's texts from column 1 on, joined with single spaces.
  EXPECT_EQ(run(t, "", "PHQ-9 total score 12.34 (4.10) 3.45 (1.2) 8.37 (3.0)").findings.size(), 2u);
  const auto unconfirmed = run(t, "", "PHQ-9 total score 12.34 (4.10) 3.45 (1.2)");
  EXPECT_TRUE(unconfirmed.findings.empty());
  EXPECT_EQ(unconfirmed.checked.grim, 4u);
}

}  // namespace
}  // namespace vantorel::numbers
