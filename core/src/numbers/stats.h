#pragma once
// Test statistics printed with their p-values: the p-value a printed t, F, chi-square or z
// statistic allows, held against the p-value printed beside it.
#include <vector>

#include "numbers/numbers.h"
#include "numbers/units.h"

namespace vantorel::numbers {

// Upper tail of the chi-square distribution with df degrees of freedom at x; exactly 0
// once the tail is below about 1e-16.
double chi2_p(double x, double df);
// The regularised incomplete beta function I_x(a, b).
double inc_beta(double a, double b, double x);
// Its continued fraction (modified Lentz).
double beta_cf(double a, double b, double x);
// ln Γ(x) by Lanczos (g = 7); ours, since the standard one writes a global sign.
double ln_gamma(double x);
// The complementary error function to about 1.2e-7 (fractional), with erfc(0) = 1.00000003.
double erfc_approx(double x);

// Counts "statistics" and reports "stat.p".
void check_statistics(const Unit& unit, const Source& source, std::vector<NumberFinding>& findings,
                      NumbersChecked& checked);

}  // namespace vantorel::numbers
