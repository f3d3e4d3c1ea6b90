#pragma once
// The forms of a word that the ligature judge compares: trimmed, folded and the
// plain lowercase test. Words are character sequences (code points).
#include <string>
#include <string_view>

namespace vantorel::ligatures {

// Appends the full lowercase mapping of c (one character may become several).
void append_lower(std::u32string& out, char32_t c);

// The word without its leading and trailing characters that are not alphanumeric.
std::u32string_view trimmed(std::u32string_view word);

// The letters of chars only, each lower-cased; everything else (hyphens too) is dropped.
std::u32string folded(std::u32string_view chars);

// A word whose trimmed form has at least 3 characters, all lowercase letters.
bool is_plain_lowercase(std::u32string_view word);

}  // namespace vantorel::ligatures
