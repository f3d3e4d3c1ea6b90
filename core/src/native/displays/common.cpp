/*
 * Helpers shared by the display readers: the lines of a page built from its runs, with columns
 * assigned on request, and the "table" or "figure" kind of a caption label word.
 */
#include "native/displays/common.h"

#include "native/lines/columns.h"
#include "util/unicode.h"

namespace vantorel::native::displays {

std::vector<lines::Line> lines_of(const lines::PageRuns& page, bool columns) {
  if (!page.runs) return {};
  std::vector<lines::Line> out = lines::lines_of_page(page.page, *page.runs);
  if (columns) lines::assign_columns(out);
  return out;
}

std::string kind_of(std::string_view label_word) {
  return util::to_lower(label_word).starts_with("tab") ? "table" : "figure";
}

}  // namespace vantorel::native::displays
