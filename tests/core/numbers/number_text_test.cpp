// Number text: printed numbers with their rounding, message formats, and the small text
// tests the checks share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "numbers/text.h"
#include "numbers/units.h"

namespace vantorel::numbers {
namespace {

TEST(NumberText, FormatsNumbersAndPValues) {
  const std::vector<std::pair<double, std::string>> plain{
      {2.5, "2.5"}, {10, "10"}, {0.05, "0.05"}, {1.0 / 3, "0.3333"}, {-0.0, "-0"}, {1.2, "1.2"}, {-0.72, "-0.72"}};
  for (const auto& [v, want] : plain) EXPECT_EQ(fmt(v), want) << v;
  const std::vector<std::pair<double, std::string>> p{{0.00009999, "< 0.0001"}, {0.0001, "0.0001"},
                                                      {0.0004, "0.0004"},       {0.001, "0.001"},
                                                      {0.05, "0.050"},          {1, "1.000"}};
  for (const auto& [v, want] : p) EXPECT_EQ(fmt_p(v), want) << v;
}

TEST(NumberText, ReadsPrintedNumbersWithTheirHalfUnit) {
  struct Case {
    std::string text;
    std::optional<std::pair<double, double>> want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases{
      {" +0.050 ", {{0.05, 0.0005}}},
      {"1.25", {{1.25, 0.005}}},
      {"+3", {{3, 0.5}}},
      {"++3", {{3, 0.5}}},
      {".5", {{0.5, 0.05}}},
      {"12.", {{12, 0.5}}},
      {"-4.20", {{-4.2, 0.005}}},
      {"1e400", {{inf, 0.5}}},  // out of range reads as the standard syntax gives it
      {"-1e400", {{-inf, 0.5}}},
      {"1e-400", {{0, 0.5}}},
      {"1,234", std::nullopt},
      {"\u22121.2", std::nullopt},  // the minus sign is turned into "-" by norm first
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"1.2.3", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = num(c.text);
    ASSERT_EQ(r.has_value(), c.want.has_value());
    if (!r) continue;
    EXPECT_EQ(r->value, c.want->first);
    EXPECT_DOUBLE_EQ(r->half, c.want->second);
  }
  EXPECT_TRUE(std::signbit(num("-1e-400")->value));
}

TEST(NumberText, NormalisesDashesAndSpaces) {
  EXPECT_EQ(norm("a \u2212 b \u2012 c \u2014 d"), "a - b - c \u2013 d");
  EXPECT_EQ(norm("0.61\u20130.85\u00A0and\u2009p\u202F<"), "0.61\u20130.85 and p <");
  EXPECT_EQ(norm("café ±"), "café ±");
}

TEST(NumberText, CellTextLeavesOutRaisedMarks) {
  table_llm::Cell cell{{{"12", false}, {"a", true}, {" (30\u2212", false}, {"2", true}, {")", false}}};
  EXPECT_EQ(cell_text(cell), "12 (30-)");
  EXPECT_EQ(cell_text({}), "");
}

TEST(NumberText, SplitsSentences) {
  const auto s = sentences("We randomised 40. Of these, 38 finished");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].start, 0u);
  EXPECT_EQ(s[0].text, "We randomised 40.");
  EXPECT_EQ(s[1].start, 18u);
  EXPECT_EQ(s[1].text, "Of these, 38 finished");

  EXPECT_EQ(sentences("It fell by 3 vs. baseline. (See below.)").size(), 2u);  // "vs. b" goes on
  const auto end = sentences("Done. ");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(sentences("").size(), 1u);
  EXPECT_EQ(sentences("").front().text, "");
}

TEST(NumberText, CommaGroupsAndPValueEnds) {
  const std::string t = "1,250 patients";
  EXPECT_TRUE(thousands(t, 0, 1));
  EXPECT_TRUE(thousands(t, 2, 5));
  EXPECT_FALSE(thousands("1,25", 0, 1));
  EXPECT_FALSE(thousands("1,2500", 0, 1));
  EXPECT_FALSE(thousands("a,250", 2, 5));
  EXPECT_FALSE(thousands("12, 250", 4, 7));

  struct Case {
    std::string text;
    bool ends;
  };
  for (const auto& [text, ends] : std::vector<Case>{{"p = 0.05 × 10-3", false},
                                                    {"p = 0.05e-3", false},
                                                    {"p = 0.05 E\u22123", false},
                                                    {"p = 0.05x10", false},
                                                    {"p = 0.05.", false},
                                                    {"p = 0.053", false},
                                                    {"p = 0.05)", true},
                                                    {"p = 0.05, ", true},
                                                    {"p = 0.05", true},
                                                    {"p = 0.05 each", true}}) {
    EXPECT_EQ(p_ends(text, 8), ends) << text;
  }
}

TEST(NumberText, SourceConfirmsPrintedTextInAnyCaseWithoutLineNumbers) {
  const Source empty("");
  EXPECT_TRUE(empty.contains("anything at all"));
  const Source s("Title\n12  Mortality WAS lower, HR 0.72\u00A0(95% CI 0.61\u20140.85)\n13 in treated patients");
  EXPECT_TRUE(s.contains("mortality was lower"));
  EXPECT_TRUE(s.contains("HR 0.72 (95% CI 0.61\u20130.85)"));  // normalised on both sides
  EXPECT_FALSE(s.contains("12 mortality"));                     // the line number is gone
  EXPECT_FALSE(s.contains("0.85) 13 in"));
  EXPECT_TRUE(s.contains("0.85)\nin treated"));
  const Unit cell{"Table 1", "9", CellPlace{}, "9"};
  EXPECT_TRUE(s.has(cell, "not printed anywhere"));
  EXPECT_FALSE(s.has(Unit{"Text", {}, std::nullopt, "x"}, "not printed anywhere"));
}

TEST(NumberText, PlacesCutWholeWordsAroundTheMatch) {
  const Unit near{"Results", {}, std::nullopt, "HR 0.72 (95% CI 0.61 to 0.85) for mortality in treated patients of all the hospitals"};
  const auto p = place_at(near, 3, 29);
  EXPECT_EQ(p.label, "Results");
  EXPECT_EQ(p.snippet, "HR 0.72 (95% CI 0.61 to 0.85) for mortality in treated patients of");
  EXPECT_FALSE(p.table);

  const std::string lead = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu ";
  const std::string text = lead + "12/40 (33%) reported nausea and the rest reported nothing at all to anyone";
  const auto mid = place_at({"Text", {}, std::nullopt, text}, lead.size(), lead.size() + 11);
  // 51 characters back the window opens on " delta": trimmed, then cut after its first space.
  EXPECT_EQ(mid.snippet, "epsilon zeta eta theta iota kappa lambda mu 12/40 (33%) reported nausea and the rest reported");

  const Unit cell{"Table 2", "12 (30)", CellPlace{"Nausea", "Treatment n (%)", 3, 1, 2, 0.1f, 0.2f, 0.3f, 0.4f}, "12 (30)"};
  const auto c = place_at(cell, 0, 0);
  EXPECT_EQ(c.snippet, "12 (30)");
  ASSERT_TRUE(c.table);
  EXPECT_EQ(c.table->row_label, "Nausea");
}

}  // namespace
}  // namespace vantorel::numbers
