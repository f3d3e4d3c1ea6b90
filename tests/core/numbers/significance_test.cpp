// Significance wording against the p-values printed with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_finding.h"
#include "numbers/numbers_sig.h"

namespace vantorel::numbers {
namespace {

struct Case {
  std::vector<std::string> paragraphs;
  uint32_t counted;
  std::string check;  // empty: nothing reported
  std::string headline = "";
  std::string calc = "";
};

std::vector<NumberFinding> run(const std::vector<Unit>& units, NumbersChecked& checked, const Source& source = Source("")) {
  std::vector<NumberFinding> findings;
  numbers_sig::significance(units, source, findings, checked);
  return findings;
}

std::vector<Unit> text_units(const std::vector<std::string>& paragraphs) {
  std::vector<Unit> out;
  for (const auto& p : paragraphs) out.push_back({"Results", {}, std::nullopt, p});
  return out;
}

TEST(Significance, WordingAgainstPrintedPValues) {
  const std::vector<Case> cases{
      {{"The difference was significant (p = 0.08)."}, 1, "sig.claim", "Called significant at p = 0.08",
       "p = 0.08 > α = 0.05"},
      {{"The difference was not significant (p = 0.03)."}, 1, "sig.nonclaim", "Called not significant at p = 0.03",
       "p = 0.03 < α = 0.05"},
      {{"Weight did not differ significantly (p < 0.05)."}, 1, "sig.nonclaim"},
      {{"It was significant (p = 0.05)."}, 1, ""},
      {{"It was significant (p > 0.05)."}, 1, "sig.claim"},
      {{"It was significant (p ≥ 0.05)."}, 1, ""},
      {{"It was significant (p >= 0.06)."}, 1, "sig.claim"},
      {{"It was non-significant (p = 0.01)."}, 1, "sig.nonclaim"},
      {{"It was insignificant (p = 0.01)."}, 1, "sig.nonclaim"},
      {{"It was significant (p = 0.08, p = 0.12)."}, 1, "sig.claim", "Called significant at p = 0.08, p = 0.12",
       "p = 0.08 > α = 0.05; p = 0.12 > α = 0.05"},
      {{"It was significant (p = 0.08, p = 0.01)."}, 1, ""},
      {{"It was marginally significant (p = 0.06)."}, 0, ""},
      {{"After Bonferroni correction it was significant (p = 0.04)."}, 0, ""},
      {{"We asked if it was significant (p = 0.2)."}, 0, ""},
      {{"A was significant but B was not (p = 0.2)."}, 0, ""},  // a claim in a negated sentence
      {{"It was significant, as shown in Table 2 (p = 0.08)."}, 0, ""},
      {{"It was significant in " + std::string(170, 'x') + " (p = 0.08)."}, 0, ""},
      {{"It was significant (p = 0.5 × 10-3)."}, 0, ""},
      {{"and was significant (p = 0.2). It was significant (p = 0.3)."}, 1, "sig.claim"},  // a continued paragraph
      {{"Falls were significantly fewer [p = 0.3]"}, 1, "sig.claim"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paragraphs.front());
    NumbersChecked checked;
    const auto findings = run(text_units(c.paragraphs), checked);
    EXPECT_EQ(checked.significance, c.counted);
    expect_finding(findings, {c.check, c.headline, c.calc});
  }
}

TEST(Significance, TheManuscriptsOwnThreshold) {
  NumbersChecked checked;
  auto units = text_units({"Significance was set at α = 0.01 throughout.", "Falls were significant (p = 0.03)."});
  auto findings = run(units, checked);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].summary,
            "The result is called significant, but p = 0.03 is above the 0.01 the manuscript sets: at that threshold it "
            "is not significant.");
  EXPECT_EQ(findings[0].calc, "p = 0.03 > α = 0.01");

  // Claims are judged against the largest stated alpha, non-claims against the smallest.
  units = text_units({"We used α = 0.01 for the primary and α = 0.05 for the secondary outcomes.",
                      "Falls were significant (p = 0.03).", "Sleep did not differ significantly (p = 0.03)."});
  findings = run(units, checked);
  ASSERT_EQ(findings.size(), 0u);
  units.push_back({"Results", {}, std::nullopt, "Mood did not differ significantly (p = 0.009)."});
  findings = run(units, checked);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].headline, "Called not significant at p = 0.009");

  // A stated threshold in a caption counts; one above 0.2 does not.
  units = text_units({"Falls were significant (p = 0.03)."});
  units.push_back({"Figure 1", {}, std::nullopt, "Bars show means; a 1% level of significance was used.", false, false, true});
  findings = run(units, checked);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].summary.find("the 0.01 the manuscript sets"), std::string::npos);
  units = text_units({"Here α = 0.5 was used.", "Falls were significant (p = 0.03)."});
  EXPECT_TRUE(run(units, checked).empty());
  units = text_units({"A 5% level of significance was used.", "Falls were significant (p = 0.08)."});
  findings = run(units, checked);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].summary.find("the 0.05 the manuscript sets"), std::string::npos);
}

TEST(Significance, CountedBeforeConfirmationAndNeverInCaptionsOrCells) {
  NumbersChecked checked;
  const auto units = text_units({"The difference was significant (p = 0.08)."});
  EXPECT_TRUE(run(units, checked, Source("the difference was significant (p = 0.09).")).empty());
  EXPECT_EQ(checked.significance, 1u);
  EXPECT_EQ(run(units, checked, Source("The difference was significant\n(p = 0.08).")).size(), 0u);
  EXPECT_EQ(run(units, checked, Source("THE DIFFERENCE WAS SIGNIFICANT (P = 0.08).")).size(), 1u);

  std::vector<Unit> others{{"Figure 1", {}, std::nullopt, "Significant (p = 0.08).", false, false, true},
                           {"Table 1", "x", CellPlace{}, "significant (p = 0.08)"}};
  NumbersChecked none;
  EXPECT_TRUE(run(others, none).empty());
  EXPECT_EQ(none.significance, 0u);
}

}  // namespace
}  // namespace vantorel::numbers
