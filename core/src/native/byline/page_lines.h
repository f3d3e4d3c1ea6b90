#pragma once
// The lines of one page as every byline reader builds them.
#include <cstdint>
#include <vector>

#include "native/lines/lines.h"
#include "pdf/page.h"

namespace vantorel::native::byline {

// Reading-order lines with their columns; none without runs.
std::vector<lines::Line> column_lines(uint32_t page, const std::vector<pdf::TextRun>* runs);

}  // namespace vantorel::native::byline
