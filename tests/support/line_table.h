#pragma once
// Hand-built pages for the structure readers: a compact table of lines becomes the
// text runs of a page, one run per line, so that the line builder gives those
// lines back:
//
//   const test::LineTable page = {
//       {"1. Introduction", 0.1f, 0.10f, 0.4f, 0.014f},  // text, x0, y, x1, h
//       {"Body text of the first paragraph ...", 0.1f, 0.13f, 0.9f, 0.011f},
//   };
//   auto lines = test::page_lines(1, page);  // lines_of_page + assign_columns
//
// Keep rows further apart than 0.6 of their height or they merge into one line.
// A page reads as two columns only with at least 12 rows on each side of the
// gutter (fewer side-by-side rows become one line each); list such a page left
// column first, each column top to bottom. Right edges come back to within one
// float rounding (the builder adds l + w).
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "native/lines/lines.h"
#include "native/pages.h"
#include "pdf/page.h"

namespace vantorel::test {

struct LineRow {
  std::string text;
  float x0 = 0, y = 0, x1 = 0, h = 0;
};
using LineTable = std::vector<LineRow>;

// One run per row; l + w is x1 exactly wherever a float width allows it.
std::vector<pdf::TextRun> runs_of_table(const LineTable& rows);
// The rows through the line builder: lines_of_page, then assign_columns.
std::vector<native::lines::Line> page_lines(uint32_t page, const LineTable& rows);
// The rows as lines directly, without the builder, each with the given column.
std::vector<native::lines::Line> lines_of_table(uint32_t page, const LineTable& rows, uint8_t column = 0);

// A document of hand-built pages; runs() borrows from this object.
class TablePages {
 public:
  TablePages() = default;
  TablePages(std::initializer_list<std::pair<uint32_t, LineTable>> pages);
  TablePages(const TablePages&) = delete;
  TablePages& operator=(const TablePages&) = delete;

  void add(uint32_t page, const LineTable& rows);
  const pages::Runs& runs() const { return runs_; }

 private:
  std::deque<std::vector<pdf::TextRun>> store_;  // stable addresses for runs_
  pages::Runs runs_;
};

}  // namespace vantorel::test
