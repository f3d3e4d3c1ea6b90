#include "pdf/ligatures/spot.h"

#include <algorithm>

#include "util/unicode.h"

namespace vantorel::ligatures {

namespace {

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// &amp; &#...; and the like, or a query string a=b&c=d: an ampersand that is text.
bool ampersand_is_text(std::u32string_view word, std::u32string_view tail) {
  if (word.find(U'=') != std::u32string_view::npos) return true;
  size_t semi = tail.find(U';');
  return semi != std::u32string_view::npos && std::all_of(tail.begin(), tail.begin() + semi, is_ascii_letter);
}

// The tail of a possessive written with an odd apostrophe: s, or s and one ASCII non-letter.
bool possessive_tail(std::u32string_view tail) {
  if (tail.empty() || tail[0] != U's') return false;
  return tail.size() == 1 || (tail.size() == 2 && tail[1] < 0x80 && !is_ascii_letter(tail[1]));
}

}  // namespace

bool ligature_spot(std::u32string_view s, size_t i, bool capital) {
  if (i >= s.size()) return false;
  size_t b = i, e = i;
  while (b > 0 && !util::is_white_space(s[b - 1])) --b;
  while (e < s.size() && !util::is_white_space(s[e])) ++e;
  const std::u32string_view word = s.substr(b, e - b);
  const size_t p = i - b;
  const std::u32string_view head = word.substr(0, p), tail = word.substr(p + 1);
  const char32_t c = word[p];
  auto at = [&](ptrdiff_t k) -> char32_t { return k >= 0 && size_t(k) < word.size() ? word[k] : 0; };
  auto lower_at = [&](ptrdiff_t k) { return util::is_lowercase(at(k)); };
  auto alnum_at = [&](ptrdiff_t k) { return util::is_alphanumeric(at(k)); };
  const ptrdiff_t q = static_cast<ptrdiff_t>(p);
  const bool capital_after_initial = p == 1 && util::is_uppercase(word[0]);

  if (capital && (head == U"Mac" || head == U"Mc")) return false;
  if (c == U'&' && ampersand_is_text(word, tail)) return false;
  if (capital && c < 0x80) return lower_at(q + 1) && (lower_at(q - 1) || capital_after_initial);
  if (!capital && possessive_tail(tail)) return false;

  const bool pl = lower_at(q - 1), nl = lower_at(q + 1);
  if (pl && nl) return true;
  if (pl) return !alnum_at(q + 1) && lower_at(q - 2);
  if (nl && !capital) return !alnum_at(q - 1) && lower_at(q + 2);
  if (nl) return capital_after_initial;
  return false;
}

}  // namespace vantorel::ligatures

