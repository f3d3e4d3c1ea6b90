#pragma once
// One page as the heading detector reads it: its lines, their spacing, the edges of
// each column and the page's emphasised keys.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/lines/lines.h"

namespace vantorel::native::headings {

struct ColumnEdges {
  float left = 0;   // a low decile of the left edges
  float right = 1;  // the median right edge of the column's prose lines
  float width = 0;  // from the left edge to the widest line's right edge
};

// The typical gap between consecutive tops (0.004 to 0.05); 0.02 when none is plausible.
float line_spacing(std::span<const lines::Line> lines);
// The edges of columns 0 to the page's largest column number.
std::vector<ColumnEdges> column_edges(std::span<const lines::Line> lines);

// A line's alnum key and its type size.
using KeySize = std::pair<std::string, float>;

struct PageView {
  uint32_t page = 0;
  std::span<const lines::Line> lines;
  float p = 0.02f;  // line spacing
  std::vector<ColumnEdges> columns;
  std::span<const std::string> emphasised;  // the page's emphasised keys
  std::span<const KeySize> sizes;            // the type sizes of the page's lines, when known

  PageView(uint32_t page, std::span<const lines::Line> lines, std::span<const std::string> emphasised);

  const ColumnEdges& edges(const lines::Line& l) const { return columns[l.column]; }
  // The column width, at least 0.01.
  float width_of(const lines::Line& l) const;
  // Some emphasised key of the page names the same line as `key`.
  bool emphasised_line(std::string_view key) const;
  // Lines `a` and `b` are not known to be set in type of different sizes.
  bool same_size(std::string_view a, std::string_view b) const;
  // Line j exists and shares line i's column.
  bool same_column(size_t i, size_t j) const { return j < lines.size() && lines[j].column == lines[i].column; }
};

// What the detector reads of one line.
struct LineSignals {
  std::string_view t;  // the trimmed text
  std::string key;     // its alnum key
  size_t words = 0;
  bool bold = false;  // set in bold or in a type that stands out
  std::string_view run_in;  // the bold head of a line that runs on in body type, else empty
  std::string_view run_in_tail;  // the end of a run-in head that fills its line, on the next line
  bool caps = false;
  bool num = false;
  bool imrad = false;
  bool starts_upper = false;
};

}  // namespace vantorel::native::headings
