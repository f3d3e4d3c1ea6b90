// A result with its interval printed twice, once with one of its numbers changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_finding.h"
#include "numbers/numbers_twice.h"
#include "typeset_table.h"

namespace vantorel::numbers {
namespace {

struct Ran {
  std::vector<NumberFinding> findings;
  NumbersChecked checked;
};

Ran run(const article::Article& a, std::string_view manuscript = "") {
  Ran out;
  numbers_twice::printed_twice(units_of(a), Source(manuscript), out.findings, out.checked);
  return out;
}

article::Article abstract_and_results(const std::string& abstract, const std::vector<std::string>& results) {
  article::Article a;
  a.abstract_paragraphs = {abstract};
  a.sections = {{"Results", "", results}};
  return a;
}

const std::string kAbstract = "HR 0.72 (95% CI 0.61 to 0.85) for mortality in treated patients";
const std::string kBody = "For mortality in treated patients, HR 0.72 (95% CI 0.61 to 0.88).";

TEST(TwiceInterval, TheAbstractAgainstTheBody) {
  struct Case {
    std::string abstract, body;
    uint32_t twice;
    std::string check, headline = "", calc = "";
  };
  const std::vector<Case> cases{
      {kAbstract, kBody, 1, "twice.interval",
       "Same result, different upper bound: 0.72 (0.61 \u2013 0.85) vs 0.72 (0.61 \u2013 0.88)", "0.85 \u2260 0.88"},
      {kAbstract, "For mortality in treated patients, HR 0.72 (95% CI 0.61 to 0.85).", 1, ""},
      {"HR 0.72 (95% CI 0.61 to 0.85) for mortality in treated patients",
       "For mortality in treated patients, HR 0.74 (95% CI 0.61 to 0.85).", 1, "twice.interval",
       "Same result, different estimate: 0.72 (0.61 \u2013 0.85) vs 0.74 (0.61 \u2013 0.85)", "0.72 \u2260 0.74"},
      {"HR 0.72 (95% CI 0.58 to 0.85) for mortality in treated patients", kBody, 0, ""},  // two numbers differ
      {"Deaths 12 (95% CI 10 to 15) for mortality in treated patients",
       "For mortality in treated patients, deaths 12 (95% CI 10 to 16).", 0, ""},  // whole numbers
      {"HR 0.72 (95% CI 0.61 to 0.85) for mortality", "For falls at home, HR 0.72 (95% CI 0.61 to 0.88).", 0, ""},
      // Signs are ignored.
      {"MD \u22120.20 (95% CI \u22120.35 to \u22120.05) for weight in treated patients",
       "For weight in treated patients, MD 0.20 (95% CI 0.35 to 0.05).", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abstract + " | " + c.body);
    const auto [findings, checked] = run(abstract_and_results(c.abstract, {c.body}));
    EXPECT_EQ(checked.twice, c.twice);
    expect_finding(findings, {c.check, c.headline, c.calc});
  }

  const auto [findings, checked] = run(abstract_and_results(kAbstract, {kBody}));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].summary,
            "The abstract gives 0.72 (0.61 \u2013 0.85) and \u201cResults\u201d gives 0.72 (0.61 \u2013 0.88). Two of "
            "the three numbers agree, so the two report one result, and its upper bound is misprinted in one of them.");
  ASSERT_EQ(findings[0].places.size(), 2u);
  EXPECT_EQ(findings[0].places[0].label, "Abstract");
  EXPECT_EQ(findings[0].places[1].label, "Results");
  EXPECT_EQ(findings[0].places[1].snippet, kBody);
}

TEST(TwiceInterval, TheBodyAgainstTableCellsOnly) {
  const auto table = typeset(1, {{"Outcome", "HR (95% CI)"}, {"Mortality in treated patients", "0.72 (0.61 to 0.88)"}});
  article::Article a;
  a.sections = {{"Results", "", {"Mortality in treated patients was lower, HR 0.72 (95% CI 0.61 to 0.85)."}},
                {"Discussion", "", {"Mortality in treated patients was lower, HR 0.72 (95% CI 0.61 to 0.80)."}}};
  a.display_items = {table_item("Hazard ratios", table)};
  auto [findings, checked] = run(a);
  ASSERT_EQ(findings.size(), 2u);  // each paragraph against the cell, never against each other
  EXPECT_TRUE(findings[0].summary.starts_with("\u201cResults\u201d gives 0.72 (0.61 \u2013 0.85) and Table 2 gives"));
  EXPECT_EQ(findings[1].calc, "0.8 \u2260 0.88");
  ASSERT_TRUE(findings[0].places[1].table);
  EXPECT_EQ(findings[0].places[1].table->row_label, "Mortality in treated patients");
  EXPECT_EQ(checked.twice, 0u);  // only abstract readings are counted

  // A cell's own labels must share two words with the sentence.
  a.display_items = {table_item("Hazard ratios", typeset(1, {{"Outcome", "HR (95% CI)"},
                                                            {"Falls in treated patients", "0.72 (0.61 to 0.88)"}}))};
  a.sections.pop_back();
  a.sections[0].paragraphs = {"Mortality in older patients was lower, HR 0.72 (95% CI 0.61 to 0.85)."};
  EXPECT_TRUE(run(a).findings.empty());
}

TEST(TwiceInterval, TheFirstMatchingCandidateDecidesEvenUnconfirmed) {
  const std::string other = "In treated patients, mortality was HR 0.72 (95% CI: 0.61 to 0.88) at one year.";
  const auto a = abstract_and_results(kAbstract, {kBody, other});
  const auto confirmed = run(a, kAbstract + "\n\n" + kBody + "\n\n" + other);
  ASSERT_EQ(confirmed.findings.size(), 1u);
  EXPECT_EQ(confirmed.findings[0].places[1].snippet, kBody);

  const auto first_missing = run(a, kAbstract + "\n\n" + other);
  EXPECT_TRUE(first_missing.findings.empty());
  EXPECT_EQ(first_missing.checked.twice, 1u);
}

TEST(TwiceInterval, ContextWordsAndWhereAReadingStands) {
  // 121 characters back and 80 forward (the reading ends before its closing bracket),
  // lower-cased, the common words left out.
  const std::string reading = "0.72 (95% CI 0.61 to 0.85)";
  const auto words_of = [&](const std::string& before, const std::string& after) {
    const Unit u{"Results", {}, std::nullopt, before + reading + after};
    const auto readings = interval_readings(u);
    EXPECT_EQ(readings.size(), 1u);
    return readings.empty() ? std::set<std::string>{} : numbers_twice::about(u, readings[0]);
  };
  EXPECT_EQ(words_of("Faraway" + std::string(114, ' '), std::string(73, ' ') + "Beyond"),
            (std::set<std::string>{"faraway", "beyond"}));
  EXPECT_EQ(words_of("Faraway" + std::string(115, ' '), std::string(74, ' ') + "Beyond"),
            (std::set<std::string>{"araway", "beyon"}));
  EXPECT_EQ(words_of("The Mortality RATIO was lower with treatment: ", " in the group, as-treated and a b2"),
            (std::set<std::string>{"mortality", "lower", "treatment", "as-treated"}));

  const auto cell = units_of([] {
    article::Article a;
    a.display_items = {table_item("", typeset(1, {{"", "Odds ratio"}, {"Hazard of falls", "0.5 (0.1 to 0.9)"}}))};
    return a;
  }());
  ASSERT_EQ(cell.size(), 1u);
  EXPECT_EQ(numbers_twice::about(cell[0], {}), (std::set<std::string>{"falls"}));

  const std::vector<std::pair<Unit, std::string>> where{
      {{"Abstract", {}, std::nullopt, "", false, true}, "the abstract"},
      {{"Results", {}, std::nullopt, ""}, "\u201cResults\u201d"},
      {{"Table 2", {}, std::nullopt, "", false, false, true}, "Table 2"},
      {{"Figure 1", {}, std::nullopt, "", false, false, true}, "Figure 1"},
      {cell[0], "Table 2"},
  };
  for (const auto& [unit, want] : where) EXPECT_EQ(numbers_twice::where_(unit), want);
}

}  // namespace
}  // namespace vantorel::numbers
