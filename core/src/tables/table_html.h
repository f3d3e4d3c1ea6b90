#pragma once
// The OCR model's answer, an HTML table with inline LaTeX, read into a grid of cells.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::table_read {

struct GCell {
  std::string text;      // entities decoded, white space collapsed, inline LaTeX as text
  uint32_t row = 0;      // the HTML row, empty rows counted
  uint32_t col = 0;      // after the positions that cells of earlier rows span down over
  uint32_t rowspan = 1;  // 1 to 60
  uint32_t colspan = 1;
};

struct Grid {
  std::vector<GCell> cells;  // row by row, left to right; never empty
  uint32_t header_rows = 0;
};

// The first table of the reply; nothing when it holds no cell.
std::optional<Grid> parse_html(std::string_view reply);
// Inline maths ("$...$") of a cell text as plain Unicode text.
std::string untex(std::string_view text);

}  // namespace vantorel::table_read
