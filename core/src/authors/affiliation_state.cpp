/*
 * Helpers shared by the affiliation-list readers: one pattern set built on first use, conversions
 * of printed keys (ASCII digits, superscript digits, repeated letters) to numbers, and trimming of
 * trailing marks. Each key conversion gives 0 for text it cannot read.
 */
#include "authors/affiliation_state.h"

#include <algorithm>

#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::authors::affiliation {

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

uint32_t key_value(std::string_view digits) { return util::parse_u32(digits).value_or(0); }

uint32_t superscript_value(std::string_view s) {
  uint32_t v = 0;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) {
    // A character's index in kSuperscriptDigits is its digit value, so "¹²" gives 1, then 1*10+2 =
    // 12.
    if (size_t d = kSuperscriptDigits.find(c); d != std::u32string_view::npos) v = v * 10 + static_cast<uint32_t>(d);
  });
  return v;
}

uint32_t letter_value(std::string_view key) {
  if (key.empty() || key.size() > 4 || key[0] < 'a' || key[0] > 'z') return 0;
  if (std::ranges::any_of(key, [&](char c) { return c != key[0]; })) return 0;
  // Each extra copy adds 26: "bb" is 1*26 + 1 + 1 = 28.
  return static_cast<uint32_t>(key.size() - 1) * 26 + static_cast<uint32_t>(key[0] - 'a') + 1;
}

std::string_view strip_marks(std::string_view s, std::string_view marks) {
  while (!s.empty() && marks.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return util::trim(s);
}

std::string tidy(std::string_view s, std::string_view marks) { return std::string(strip_marks(util::trim(s), marks)); }

bool entry_like(std::string_view s) {
  return s.find(',') != std::string_view::npos || patterns().institution_word.test(s);
}

}  // namespace vantorel::authors::affiliation
