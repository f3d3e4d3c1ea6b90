#pragma once
// The manuscript as the number checks read it: one unit per abstract paragraph, body
// paragraph, caption and table cell, and the printed text that confirms what they read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "article/article.h"
#include "numbers/numbers.h"

namespace vantorel::numbers {

struct Unit {
  std::string label;    // "Abstract", a section heading, "Text" or a display item's label
  std::string snippet;  // a cell's trimmed text; empty for text
  std::optional<CellPlace> table;
  std::string text;  // normalised
  bool interval_table = false;  // a cell of a table that names an interval, IQR or range
  bool abstract = false;
  bool caption = false;
};

std::vector<Unit> units_of(const article::Article& article);

// The page texts, normalised, without margin line numbers and lower-cased.
class Source {
 public:
  explicit Source(std::string_view manuscript);
  // True when the manuscript text is empty or prints the needle (in any letter case).
  bool contains(std::string_view needle) const;
  // Table cells need no confirmation.
  bool has(const Unit& unit, std::string_view needle) const;

 private:
  std::string text_;
};

// Where the match [start, end) of a unit stands: the cell, or a snippet of whole words
// around it.
Place place_at(const Unit& unit, size_t start, size_t end);

}  // namespace vantorel::numbers
