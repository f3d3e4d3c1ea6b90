#pragma once
// Characters of a symbol font that the PDF engine gives as private-use code
// points (U+F0xx) instead of Greek letters and mathematical signs.
#include <optional>

namespace vantorel::ligatures {

// The Unicode character a private-use symbol-font character stands for, if mapped.
std::optional<char32_t> symbol_font_char(char32_t c);

// True for the range the mapped characters come from, U+F020-U+F0FF.
constexpr bool in_symbol_font_range(char32_t c) { return c >= 0xF020 && c <= 0xF0FF; }

}  // namespace vantorel::ligatures
