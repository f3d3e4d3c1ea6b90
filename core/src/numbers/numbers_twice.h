#pragma once
// Results printed twice: an estimate with its interval printed again elsewhere (abstract
// against body, text against table) whose numbers agree in two places but not the third.
#include <set>
#include <string>
#include <vector>

#include "numbers/intervals.h"
#include "numbers/numbers.h"
#include "numbers/units.h"

namespace vantorel::numbers_twice {

// Counts "twice" (abstract readings only) and reports "twice.interval".
void printed_twice(const std::vector<numbers::Unit>& units, const numbers::Source& source,
                   std::vector<numbers::NumberFinding>& findings, numbers::NumbersChecked& checked);

// The words around a reading that say what it is about (a cell: its row and column labels).
std::set<std::string> about(const numbers::Unit& unit, const numbers::Interval& reading);

// Where a reading stands, for a summary: "the abstract", "Table 2" or "“Results”".
std::string where_(const numbers::Unit& unit);

}  // namespace vantorel::numbers_twice
