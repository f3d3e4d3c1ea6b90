#pragma once
// Citation spans in one page text of the native reading: author-year pieces in parentheses,
// narrative citations, bracketed numbers, and number lists whose range dash was lost.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/regex.h"

namespace vantorel::native::citations {

struct Span {
  std::string text;               // as printed; a numeric span as "[n]"
  std::vector<uint32_t> numbers;  // exactly one for a numeric span, none for author-year
  size_t start = 0;               // byte offsets into the page text
  size_t end = 0;
  bool dash_lost = false;  // read from a list whose range dash was lost
};

// The spans of a page text, sorted by start (spans of one bracket keep their list order).
// Bracketed numbers above `entry_count` are kept; lost-dash lists are held against it.
std::vector<Span> find_spans_within(std::string_view text, uint32_t entry_count);

// A bracketed list of one- to three-digit numbers where a pair may stand apart by spaces only
// ("(3 5)" printed as 3–5); parentheses or square brackets. Group 1 is the list.
const util::Regex& lost_dash_bracket(bool parenthesis);

// The numbers of a lost-dash list, pairs expanded (1 <= a < b <= max, b - a <= 99); nothing
// unless at least one pair is in it and every item reads.
std::optional<std::vector<uint32_t>> lost_dash_group(std::string_view list, uint32_t max);

}  // namespace vantorel::native::citations
