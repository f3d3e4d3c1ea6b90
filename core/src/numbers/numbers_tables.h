#pragma once
// Table arithmetic: count (percent) cells of typeset tables against the N in their column
// heading, and total columns against the sum of their groups; also the text grid and column
// headings the GRIM check reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "article/article.h"
#include "numbers/numbers.h"
#include "numbers/units.h"
#include "tables/table_llm.h"

namespace vantorel::numbers_tables {

// One text per column a cell covers: a spanning cell's text stands at its first column and
// empty texts fill the rest. Rows keep their own length.
using TextGrid = std::vector<std::vector<std::string>>;

struct CountPercent {
  double p = 0, half = 0;
  uint64_t k = 0;
  std::string printed;  // the percentage as printed
};

// Counts "tables" and reports "table.percent" and "table.total".
void table_arithmetic(const article::Article& article, const numbers::Source& source,
                      std::vector<numbers::NumberFinding>& findings, numbers::NumbersChecked& checked);

// '12 (40.0%)' and '7 ( 3 )'; nothing for any other text.
std::optional<CountPercent> count_percent(std::string_view text);
// The N of 'Control, n = 1,204'; nothing without one or for n = 0.
std::optional<uint64_t> head_n(std::string_view text);

TextGrid text_grid(const table_llm::TypesetTable& table);
// The largest number of texts in any row.
size_t width(const TextGrid& grid);
// Per column 0 to width − 1, the non-empty texts of the header rows joined with spaces.
std::vector<std::string> column_headings(const TextGrid& grid, size_t header_rows, size_t width);
// The row's texts from column 1 on joined with single spaces, as the page prints them.
std::string row_text(const std::vector<std::string>& row);
// The grid cell as a finding's place: row and column are grid indices.
numbers::Place place(const article::ArticleDisplayItem& item, const TextGrid& grid,
                     const std::vector<std::string>& headings, size_t row, size_t column);

}  // namespace vantorel::numbers_tables
