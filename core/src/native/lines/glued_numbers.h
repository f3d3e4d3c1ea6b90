#pragma once
// Margin line numbers that the text layer glued to the first word of a line
// ("12 The results"), split off so the band step can strip them.
#include <cstddef>
#include <optional>
#include <vector>

#include "pdf/page.h"

namespace vantorel::native::lines {

struct Opener {
  bool opens = false;
  size_t digits = 0;  // leading ASCII digits
};

// Whether a run opens with a 1- to 4-digit number, a space and some text that
// is more than numbers.
Opener opens_glued_number(const pdf::TextRun& run);

// A new run list with the glued numbers at the margin edge split off, or
// nothing when the page has fewer than 3 glued and 3 standalone numbers there.
std::optional<std::vector<pdf::TextRun>> split_glued_line_numbers(const std::vector<pdf::TextRun>& runs);

}  // namespace vantorel::native::lines
