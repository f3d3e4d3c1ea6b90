#pragma once
// Text set at 90 degrees: sideways runs and the rotated blocks that carry a
// figure or table label.
#include <string>
#include <vector>

#include "pdf/page.h"

namespace vantorel::native::lines {

// A rotated block; page fractions, origin top left.
struct RotatedRegion {
  std::string label;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A run set vertically: a tall narrow box, or a short word taller than wide.
bool sideways(const pdf::TextRun& run);

// The rotated blocks that open with a figure or table label, in the order found.
std::vector<RotatedRegion> rotated_regions(const std::vector<pdf::TextRun>& runs);

}  // namespace vantorel::native::lines
