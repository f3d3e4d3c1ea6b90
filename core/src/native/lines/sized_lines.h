#pragma once
// The layout lines of a document's first pages with their heights, for readers that
// look for large print.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "native/lines/lines.h"

namespace vantorel::native::lines {

struct SizedLine {
  std::string text;
  float h = 0;
};

// The lines of the first `count` pages, columns assigned, in reading order.
std::vector<SizedLine> sized_lines(std::span<const PageRuns> pages, size_t count);

}  // namespace vantorel::native::lines
