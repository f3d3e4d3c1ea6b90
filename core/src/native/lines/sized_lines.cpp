/*
 * Drains a flat line sequence over the first count pages, keeping each line's text and greatest
 * run height.
 */
#include "native/lines/sized_lines.h"

namespace vantorel::native::lines {

std::vector<SizedLine> sized_lines(std::span<const PageRuns> pages, size_t count) {
  std::vector<SizedLine> out;
  for (const Line& l : flat_page_lines({pages.begin(), pages.end()}, count)) out.push_back({l.text, l.h});
  return out;
}

}  // namespace vantorel::native::lines
