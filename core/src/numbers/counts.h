#pragma once
// Counts: a count printed with its total and percentage, the arms of a randomisation
// sentence against the number randomised, and the abstract's number randomised against
// the body's.
#include <vector>

#include "numbers/numbers.h"
#include "numbers/units.h"

namespace vantorel::numbers {

// Counts "percentages" and reports "percent".
void check_percentages(const Unit& unit, const Source& source, std::vector<NumberFinding>& findings,
                       NumbersChecked& checked);
// Counts "arms" and reports "sum.arms", sentence by sentence.
void check_arm_sums(const Unit& unit, const Source& source, std::vector<NumberFinding>& findings,
                    NumbersChecked& checked);
// Counts "randomized" and reports "count.randomized", over all text units.
void randomized_counts(const std::vector<Unit>& units, const Source& source, std::vector<NumberFinding>& findings,
                       NumbersChecked& checked);

}  // namespace vantorel::numbers
