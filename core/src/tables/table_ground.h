#pragma once
// An OCR reading of a table checked cell by cell against the PDF words of the same crop,
// and the text a grounded cell shows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tables/table_html.h"
#include "tables/table_lines.h"

namespace vantorel::table_read {

struct Grounded {
  std::string text;  // the OCR text, unchanged
  uint32_t row = 0;  // after a dropped title row
  uint32_t col = 0;
  uint32_t rowspan = 1;
  uint32_t colspan = 1;
  std::vector<size_t> words;  // the PDF words under the cell, row after row
};

struct Grounding {
  std::vector<Grounded> cells;
  std::vector<std::vector<size_t>> notes;  // the PDF lines below the table, top to bottom
  uint32_t header_rows = 0;
  std::vector<std::string> problems;  // empty when the reading is accepted
};

using Grams = std::unordered_map<std::string, int32_t>;

// The Greek letters a symbol font may leave mapped to Latin ones (not those that look Latin).
inline constexpr std::u32string_view kGreek = U"αβγδεζηθικλμνξπρστυφχψωΓΔΘΛΞΠΣΦΨΩ";
// The figure, en and em dashes and the minus sign count as the hyphen-minus.
constexpr char32_t dash_key(char32_t c) {
  return c == U'\u2012' || c == U'\u2013' || c == U'\u2014' || c == U'\u2212' ? U'-' : c;
}

// The OCR rows lined up with the PDF lines, each line's words cut into the row's cells,
// and every cell's text, position and column heading checked.
Grounding ground(const Grid& grid, std::span<const table_locate::Word> words);
// The folded, lower-cased text's runs of ASCII letters and digits, sorted.
std::vector<std::string> toks(std::string_view text);
// Every character and every pair of adjacent characters, counted.
Grams grams(std::string_view text);
// The words' texts line by line, one space between words and between lines.
std::string seg_text(std::span<const table_locate::Word> words, std::span<const size_t> indices);
// Each character folded, then lower-cased on its own.
std::string folded(std::string_view text);

// The PDF text of the cell, with the symbols, Greek letters and ligature letters that the
// PDF lost put back from the OCR text.
std::string shown(const Grounded& cell, std::span<const table_locate::Word> words);
// Ligatures split off as words of their own ("e ffi cacy") joined the way the OCR text
// spells the word.
std::string rejoin_ligatures(std::string_view pdf, std::string_view ocr);

}  // namespace vantorel::table_read
