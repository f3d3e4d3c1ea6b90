#pragma once
// Spacing diacritics (an accent typeset as its own glyph before its letter) and
// their composition with the letter that follows.
#include <optional>

namespace vantorel::ligatures {

// One of ^ ` ¨ ¯ ´ ¸ ˆ ˇ ˙ ˚ ˜ ˝.
bool is_spacing_diacritic(char32_t c);

// The precomposed letter for a spacing diacritic and a base letter, if there is one.
std::optional<char32_t> compose(char32_t diacritic, char32_t base);

}  // namespace vantorel::ligatures
