#include "native/lines/undecoded.h"

#include "util/unicode.h"

namespace vantorel::native::lines {
namespace {

// Below U+0020 and not tab, line feed, vertical tab, form feed or carriage return.
bool control(char32_t c) { return c < 0x20 && !(c >= 0x09 && c <= 0x0D); }

bool vowel(char32_t c) {
  switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u': case 'y':
    case 'A': case 'E': case 'I': case 'O': case 'U': case 'Y':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool undecoded(std::string_view text) {
  std::string_view s = util::trim(text);
  bool found = false;
  size_t chars = 0, vowels = 0;
  // A control character at the very end (the line-end hyphen marker) does not count.
  util::for_each_char(s, [&](char32_t c, size_t, size_t end) {
    if (control(c) && end < s.size()) found = true;
    ++chars;
    if (vowel(c)) ++vowels;
  });
  return found && chars > 5 && chars >= 4 * vowels;
}

}  // namespace vantorel::native::lines
