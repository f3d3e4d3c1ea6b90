/*
 * Builds a page's reading-order lines from its runs, or an empty list when runs is null, and then
 * assigns each line its column.
 */
#include "native/byline/page_lines.h"

#include "native/lines/columns.h"

namespace vantorel::native::byline {

std::vector<lines::Line> column_lines(uint32_t page, const std::vector<pdf::TextRun>* runs) {
  std::vector<lines::Line> out = runs ? lines::lines_of_page(page, *runs) : std::vector<lines::Line>{};
  lines::assign_columns(out);
  return out;
}

}  // namespace vantorel::native::byline
