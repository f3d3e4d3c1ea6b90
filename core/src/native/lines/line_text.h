#pragma once
// One band of runs becomes one line: its box and its text, with spaces where the
// gaps call for them, detached accents merged and duplicated initials removed.
#include <cstdint>
#include <optional>
#include <span>

#include "native/lines/lines.h"

namespace vantorel::native::lines {

// The line of one band (runs in any order), column 0.
Line line_of_band(uint32_t page, std::span<const RunRef> band);

// The precomposed letter for a base letter and a spacing accent mark.
std::optional<char32_t> accented(char32_t base, char32_t mark);

// Whether cur is a small raised lower-case piece right after a letter.
bool raised_tail(const pdf::TextRun& prev, const pdf::TextRun& cur);

}  // namespace vantorel::native::lines
