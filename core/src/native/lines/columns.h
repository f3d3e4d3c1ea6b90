#pragma once
// A plain two-column test on the line boxes of one page.
#include <vector>

#include "native/lines/lines.h"

namespace vantorel::native::lines {

// Reorders the lines top to bottom, or left column then right column when the
// page reads as two columns (columns set to 0 and 1). Fewer than 8 lines, or
// lines already given columns, are left as they are.
void assign_columns(std::vector<Line>& lines);

}  // namespace vantorel::native::lines
