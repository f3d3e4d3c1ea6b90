#pragma once
// Significance wording: results called significant, or not significant, that the p-values
// printed with them contradict at the threshold the manuscript sets (0.05 when it sets none).
#include <vector>

#include "numbers/numbers.h"
#include "numbers/units.h"

namespace vantorel::numbers_sig {

// Counts "significance" and reports "sig.claim" and "sig.nonclaim"; reads text units only
// (captions only for the stated threshold).
void significance(const std::vector<numbers::Unit>& units, const numbers::Source& source,
                  std::vector<numbers::NumberFinding>& findings, numbers::NumbersChecked& checked);

}  // namespace vantorel::numbers_sig
