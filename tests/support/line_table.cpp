/*
 * Turns compact tables of rows into text runs, lines or multi-page run sets for the structure
 * tests. Runs made here feed the real line builder, while lines_of_table skips it.
 */
#include "line_table.h"

#include <cmath>

#include "native/lines/columns.h"

namespace vantorel::test {
namespace {

// A width for which l + w rounds to x1 itself, so the line's right edge is exact.
float width_to(float l, float x1) {
  // The float subtraction can leave l + w one or more ulps off x1; each step moves w by a single
  // ulp toward closing the gap, at most 8 times, and the last w is returned even if it is still
  // not exact. The targets 2.0f and -2.0f only set the direction, which holds while widths stay
  // below 2 in size.
  float w = x1 - l;
  for (int step = 0; step < 8 && l + w != x1; ++step) w = std::nextafter(w, l + w < x1 ? 2.0f : -2.0f);
  return w;
}

}  // namespace

std::vector<pdf::TextRun> runs_of_table(const LineTable& rows) {
  std::vector<pdf::TextRun> runs;
  runs.reserve(rows.size());
  for (const LineRow& r : rows) runs.push_back({r.text, r.x0, r.y, width_to(r.x0, r.x1), r.h});
  return runs;
}

std::vector<native::lines::Line> page_lines(uint32_t page, const LineTable& rows) {
  std::vector<native::lines::Line> lines = native::lines::lines_of_page(page, runs_of_table(rows));
  native::lines::assign_columns(lines);
  return lines;
}

std::vector<native::lines::Line> lines_of_table(uint32_t page, const LineTable& rows, uint8_t column) {
  std::vector<native::lines::Line> lines;
  lines.reserve(rows.size());
  // x1 goes in as given, so these lines carry exact right edges, unlike those rebuilt from runs.
  for (const LineRow& r : rows) lines.push_back({r.text, page, r.x0, r.x1, r.y, r.h, column});
  return lines;
}

TablePages::TablePages(std::initializer_list<std::pair<uint32_t, LineTable>> pages) {
  for (const auto& [page, rows] : pages) add(page, rows);
}

void TablePages::add(uint32_t page, const LineTable& rows) {
  // store_ is a deque, so push_back leaves earlier elements where they are and the pointers
  // already in runs_ stay valid; runs_ keeps pages in the order they were added.
  store_.push_back(runs_of_table(rows));
  runs_.push_back({page, &store_.back()});
}

}  // namespace vantorel::test
