#include "pdf/ligatures/symbol_font.h"

#include <string_view>

namespace vantorel::ligatures {

namespace {

// The symbol font's letter positions A-Z and a-z, in order.
constexpr std::u32string_view kCapitals = U"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
constexpr std::u32string_view kSmall = U"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";

struct Sign {
  char32_t from, to;
};

constexpr Sign kSigns[] = {
    {0xF02D, U'\u2212'}, {0xF0A3, U'\u2264'}, {0xF0B0, U'\u00B0'}, {0xF0B1, U'\u00B1'},
    {0xF0B3, U'\u2265'}, {0xF0B4, U'\u00D7'}, {0xF0B9, U'\u2260'}, {0xF0BB, U'\u2248'},
};

static_assert(kCapitals.size() == 26 && kSmall.size() == 26);

}  // namespace

std::optional<char32_t> symbol_font_char(char32_t c) {
  if (c >= 0xF041 && c <= 0xF05A) return kCapitals[c - 0xF041];
  if (c >= 0xF061 && c <= 0xF07A) return kSmall[c - 0xF061];
  for (const Sign& s : kSigns)
    if (s.from == c) return s.to;
  return std::nullopt;
}

}  // namespace vantorel::ligatures
