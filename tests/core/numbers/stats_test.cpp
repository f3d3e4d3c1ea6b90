// Test statistics against their p-values: the distribution routines and the check.
#include <gtest/gtest.h>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "expect_finding.h"
#include "numbers/stats.h"

namespace vantorel::numbers {
namespace {

struct Case {
  std::string text;
  uint32_t counted;
  std::string headline;  // empty: nothing reported
  std::string calc = "";
  std::string summary = "";
};

TEST(StatP, PrintedStatisticsAgainstTheirPValues) {
  const std::string many_digits = "1" + std::string(400, '0');
  const std::vector<Case> cases{
      {"(t(28) = 2.10, p = 0.045)", 1, ""},
      {"(t(28) = 2.10, p = 0.45)", 1, "t = 2.10 cannot give p = 0.45", "t = 2.10 → p ≈ 0.045",
       "A t statistic of 2.10 gives p ≈ 0.045, not the p = 0.45 printed beside it: the statistic or its p-value is "
       "misprinted."},
      {"(t(28) = 2.10, p = 0.022)", 1, ""},  // one-sided
      {"(t = 2.10, p = 0.30)", 1, ""},       // any df: from about 0.035 up to 1
      {"(t = 2.10, p = 0.001)", 1, "t = 2.10 cannot give p = 0.001", "t = 2.10 (any df) → p ≥ 0.035",
       "A t statistic of 2.10 with any degrees of freedom gives p ≥ 0.035, not the p = 0.001 printed beside it: the "
       "statistic or its p-value is misprinted."},
      {"(t(20) = 2.10, p = 0.03)", 1, ""},  // both significant, less than ten times apart
      {"(z = 1.96, p = 0.05)", 1, ""},
      {"(z = 1.96, p = 0.975)", 1, ""},  // the opposite tail
      {"(z = 2.58, p = 0.10)", 1, "z = 2.58 cannot give p = 0.10", "z = 2.58 → p ≈ 0.010"},
      {"(Z = -2.58, P = 0.010)", 1, ""},
      {"(z = 1.96, p = 0.20)", 1, ""},  // neither significant, less than ten times apart
      {"(F(2, 57) = 3.40, p < 0.05)", 1, ""},
      {"(F(2, 57) = 3.40, p > 0.05)", 1, "F = 3.40 cannot give p > 0.05", "F = 3.40 → p ≈ 0.040",
       "A F statistic of 3.40 gives p ≈ 0.040, not the p > 0.05 printed beside it: the statistic or its p-value is "
       "misprinted."},
      {"(F(0, 57) = 3.4, p = 0.04)", 0, ""},
      {"F(2, 57) = 3.4; p = 0.04", 0, ""},
      {"(χ²(1) = 5.2, p = 0.02)", 1, ""},
      {"(χ2 (1) = 5.2, p = 0.2)", 1, "χ² = 5.2 cannot give p = 0.2", "χ² = 5.2 → p ≈ 0.023"},
      {"(chi-square(1) = 5.2, p = 0.2)", 1, "χ² = 5.2 cannot give p = 0.2"},
      {"(χ²(1) = 12.1, p = 0.01)", 1, "χ² = 12.1 cannot give p = 0.01", "χ² = 12.1 → p ≈ 0.0005"},
      {"(χ²(1) = 100, p = 0.01)", 1, ""},  // the computed tail is exactly 0: never far apart
      {"(χ²(1, N = 80) = 2.1, p = 0.001)", 1, "χ² = 2.1 cannot give p = 0.001",
       "χ² = 2.1 → p ≈ 0.143", "A χ² statistic of 2.1 gives p ≥ 0.143, not the p = 0.001 printed beside it: the "
       "statistic or its p-value is misprinted."},
      {"(z = 3.5, p = 0.5e-3)", 0, ""},
      {"(z = 3.5, p = 0.5 × 10-3)", 0, ""},
      {"t(28) = 2.10, p = 0.45.", 0, ""},  // the full stop reads as more of the number
      {"t(28) = 2.10 (p = 0.45).", 1, "t = 2.10 cannot give p = 0.45"},
      {"(T = 2.1, p = 0.4)", 0, ""},
      {"(f(2, 57) = 3.4, p = 0.04)", 0, ""},
      {"(r(40) = .45, p = .003)", 0, ""},
      {"(t(28) = " + many_digits + ", p = 0.04)", 0, ""},
      {"(χ²(1) = " + many_digits + ", p = 0.04)", 0, ""},
  };
  const Source source("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<NumberFinding> findings;
    NumbersChecked checked;
    check_statistics({"Results", {}, std::nullopt, c.text}, source, findings, checked);
    EXPECT_EQ(checked.statistics, c.counted);
    expect_finding(findings, {c.headline.empty() ? "" : "stat.p", c.headline, c.calc, c.summary});
  }
}

TEST(StatP, TextIsConfirmedInThePrintedTextAndCellsAreNot) {
  const std::string text = "(z = 2.58, p = 0.10)";
  std::vector<NumberFinding> findings;
  NumbersChecked checked;
  const Source elsewhere("z = 2.58,\np = 0.10");
  check_statistics({"Results", {}, std::nullopt, text}, elsewhere, findings, checked);
  EXPECT_TRUE(findings.empty());
  EXPECT_EQ(checked.statistics, 1u);
  check_statistics({"Table 2", text, CellPlace{"Falls", "Test", 2, 3, 4, 0, 0, 0, 0}, text}, elsewhere, findings, checked);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].places[0].table->row_label, "Falls");
}

TEST(PValue, PinnedValuesOfTheRecipes) {
  const auto t_p = [](double df, double t) { return inc_beta(df / 2, 0.5, df / (df + t * t)); };
  const auto f_p = [](double d1, double d2, double f) { return inc_beta(d2 / 2, d1 / 2, d2 / (d2 + d1 * f)); };
  const auto z_p = [](double z) { return erfc_approx(z / std::numbers::sqrt2); };
  struct Pin {
    double got, want;
  };
  for (const auto& [got, want] : std::vector<Pin>{{t_p(28, 2.048), 0.0500425},
                                                  {t_p(28, 2.10), 0.0448632},
                                                  {z_p(1.96), 0.0499958},
                                                  {chi2_p(3.841, 1), 0.0500137},
                                                  {chi2_p(12.1, 1), 0.000504218},
                                                  {f_p(2, 57, 3.40), 0.0402758},
                                                  {f_p(5, 5, 1), 0.5}}) {
    EXPECT_NEAR(got, want, want * 1e-5);
  }
  EXPECT_NEAR(erfc_approx(0), 1.00000003, 1e-9);
  EXPECT_NEAR(erfc_approx(-1) + erfc_approx(1), 2, 1e-12);
  EXPECT_EQ(chi2_p(100, 1), 0.0);  // 1 - P rounds to nothing below about 1e-16
  EXPECT_EQ(chi2_p(0, 3), 1.0);
  EXPECT_EQ(inc_beta(2, 3, 0), 0.0);
  EXPECT_EQ(inc_beta(2, 3, 1), 1.0);
  EXPECT_NEAR(ln_gamma(0.25), std::log(3.6256099082219083), 1e-12);  // through the reflection
}

TEST(BoostOracle, DistributionRoutinesAgreeWithBoostMath) {
  using namespace boost::math;
  const std::vector<double> dfs{1, 2, 3, 4, 5, 7, 10, 15, 20, 28, 40, 57, 100, 200, 350, 500};
  const std::vector<double> stats{0.05, 0.1, 0.3, 0.5, 0.8, 1, 1.5, 1.96, 2.1, 2.58, 3, 4, 5, 7, 10, 15, 20};
  const auto rel = [](double a, double b) { return std::abs(a - b) / std::abs(b); };
  size_t compared = 0;
  for (double df : dfs) {
    for (double s : stats) {
      SCOPED_TRACE(testing::Message() << "df " << df << " at " << s);
      const double t_want = 2 * cdf(complement(students_t(df), s));
      if (t_want > 1e-12) {
        EXPECT_LT(rel(inc_beta(df / 2, 0.5, df / (df + s * s)), t_want), 1e-9);
        ++compared;
      }
      for (double d1 : {1.0, 2.0, 3.0, 5.0, 10.0, 30.0}) {
        const double f_want = cdf(complement(fisher_f(d1, df), s));
        if (f_want > 1e-12) {
          EXPECT_LT(rel(inc_beta(df / 2, d1 / 2, df / (df + d1 * s)), f_want), 1e-9) << "d1 " << d1;
        }
      }
      EXPECT_LT(std::abs(chi2_p(s, df) - cdf(complement(chi_squared(df), s))), 1e-14);
    }
  }
  EXPECT_GT(compared, 150u);
  for (double z : stats) {
    const double want = 2 * cdf(complement(normal(), z));
    if (want > 1e-12) {
      EXPECT_LT(rel(erfc_approx(z / std::numbers::sqrt2), want), 2e-7) << z;
    }
  }
  for (double x = 0.5; x < 300; x = x * 1.37 + 0.01) {
    const double want = boost::math::lgamma(x);
    EXPECT_LT(std::abs(ln_gamma(x) - want), 1e-13 * std::max(1.0, std::abs(want))) << x;
  }
}

}  // namespace
}  // namespace vantorel::numbers
