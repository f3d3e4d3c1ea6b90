#pragma once
// The small text operations every citation reader shares: a loose comparison form of a
// text, the capital initials of a name, the flattening of lines with margin numbers, the
// snippet cut, and the test that tells a bracketed quantity from a citation.
#include <cstddef>
#include <string>
#include <string_view>

namespace vantorel {

// Lower-cased, 44 accented Latin letters made plain, only letters and numbers kept
// ("O'Neil-Żak" -> "oneilzak").
std::string citation_fold(std::string_view text);

// An ASCII capital, or an upper-case letter from U+00C0 on.
bool is_capital(char32_t c);

// The capital first letters of the words ("World Health Organization" -> "WHO").
std::string capital_initials(std::string_view text);

// Whether a match at byte `at` stands right after a quantity such as "0.5", "±2" or, when
// `percent` counts, "12%": then it is not read as a citation.
bool follows_quantity(std::string_view text, size_t at, bool percent);

}  // namespace vantorel

namespace vantorel::crosscheck {

// One line of words, margin line numbers (one to three digits at a line's start or end) removed.
std::string flatten_lines(std::string_view text);

// The last words of the trimmed text, at most `n` characters, starting at a word.
std::string tail(std::string_view text, size_t n);

}  // namespace vantorel::crosscheck
