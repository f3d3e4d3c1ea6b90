#include "pdf/ligatures/forms.h"

#include <algorithm>

#include "util/unicode.h"

namespace vantorel::ligatures {

void append_lower(std::u32string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return;
  }
  util::for_each_char(util::lower_char(c), [&](char32_t l, size_t, size_t) { out.push_back(l); });
}

std::u32string_view trimmed(std::u32string_view word) {
  size_t b = 0, e = word.size();
  while (b < e && !util::is_alphanumeric(word[b])) ++b;
  while (e > b && !util::is_alphanumeric(word[e - 1])) --e;
  return word.substr(b, e - b);
}

std::u32string folded(std::u32string_view chars) {
  std::u32string out;
  out.reserve(chars.size());
  for (char32_t c : chars)
    if (util::is_alphabetic(c)) append_lower(out, c);
  return out;
}

bool is_plain_lowercase(std::u32string_view word) {
  std::u32string_view t = trimmed(word);
  return t.size() >= 3 && std::ranges::all_of(t, [](char32_t c) { return util::is_lowercase(c); });
}

}  // namespace vantorel::ligatures
