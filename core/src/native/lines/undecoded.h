#pragma once
// Glyph garbage: a font without a usable text map gives control characters and few vowels.
#include <string_view>

namespace vantorel::native::lines {

bool undecoded(std::string_view text);

}  // namespace vantorel::native::lines
