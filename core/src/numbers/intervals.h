#pragma once
// Estimates printed with their intervals: the estimate must lie between the bounds, and
// the lower bound must not be above the upper one.
#include <cstddef>
#include <string>
#include <vector>

#include "numbers/numbers.h"
#include "numbers/units.h"

namespace vantorel::numbers {

// One estimate with its interval; the bounds are the first and second printed number.
struct Interval {
  std::string est_text, lo_text, hi_text;
  double est = 0, est_half = 0;
  double lo = 0, lo_half = 0;
  double hi = 0, hi_half = 0;
  size_t start = 0, end = 0;  // the whole match in the unit's text
};

// The readings of one unit, in text order, with the look-alikes (confidence levels,
// p-values, ranges, years, counts) refused.
std::vector<Interval> interval_readings(const Unit& unit);

// Counts "intervals" and reports "interval.reversed" and "interval.outside".
void check_intervals(const Unit& unit, const Source& source, std::vector<NumberFinding>& findings,
                     NumbersChecked& checked);

}  // namespace vantorel::numbers
