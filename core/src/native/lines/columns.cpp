/*
 * Two-column test on one page's lines: the lines end up grouped by column and sorted by top edge,
 * or only sorted by top edge.
 */
#include "native/lines/columns.h"

#include <algorithm>

#include "util/floats.h"

namespace vantorel::native::lines {

void assign_columns(std::vector<Line>& lines) {
  if (lines.size() < 8) return;
  if (std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.column != 0; })) return;
  size_t left = 0, right = 0, straddling = 0;
  for (const Line& l : lines) {
    left += l.x1 <= 0.52f;
    right += l.x0 >= 0.48f;
    straddling += l.x0 < 0.48f && l.x1 > 0.52f;
  }
  // Fewer than a fifth may straddle the middle: with 10 lines, 1 straddling passes (5 < 10), 2
  // fails (10 is not below 10).
  if (left >= 4 && right >= 4 && 5 * straddling < lines.size()) {
    for (Line& l : lines) l.column = l.x0 >= 0.48f ? 1 : 0;
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
      if (a.column != b.column) return a.column < b.column;
      return util::total_less(a.y, b.y);
    });
    return;
  }
  util::stable_sort_by_float(lines, [](const Line& l) { return l.y; });
}

}  // namespace vantorel::native::lines
