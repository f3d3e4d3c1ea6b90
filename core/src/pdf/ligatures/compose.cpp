#include "pdf/ligatures/compose.h"

#include <string_view>

namespace vantorel::ligatures {

namespace {

// Each list alternates base and composed letter.
constexpr std::u32string_view kCircumflex = U"aâeêiîıîoôuûAÂEÊIÎOÔUÛcĉgĝhĥjĵsŝwŵyŷ";
constexpr std::u32string_view kGrave = U"aàeèiìıìoòuùAÀEÈIÌOÒUÙ";
constexpr std::u32string_view kDiaeresis = U"aäeëiïıïoöuüyÿAÄEËIÏOÖUÜYŸ";
constexpr std::u32string_view kMacron = U"aāeēiīoōuūAĀEĒIĪOŌUŪ";
constexpr std::u32string_view kAcute = U"aáeéiíıíoóuúyýAÁEÉIÍOÓUÚYÝcćCĆnńNŃsśSŚzźZŹlĺLĹrŕRŔ";
constexpr std::u32string_view kCedilla = U"cçCÇsşSŞtţTŢ";
constexpr std::u32string_view kCaron = U"cčCČsšSŠzžZŽrřRŘeěEĚnňNŇdďtť";
constexpr std::u32string_view kDotAbove = U"zżZŻeėEĖ";
constexpr std::u32string_view kRing = U"aåAÅuůUŮ";
constexpr std::u32string_view kTilde = U"aãnñoõAÃNÑOÕiĩuũ";
constexpr std::u32string_view kDoubleAcute = U"oőOŐuűUŰ";

struct Diacritic {
  char32_t mark;
  std::u32string_view pairs;
};

constexpr Diacritic kDiacritics[] = {
    {U'^', kCircumflex},     {U'`', kGrave},     {U'\u00A8', kDiaeresis}, {U'\u00AF', kMacron},
    {U'\u00B4', kAcute},     {U'\u00B8', kCedilla}, {U'\u02C6', kCircumflex}, {U'\u02C7', kCaron},
    {U'\u02D9', kDotAbove},  {U'\u02DA', kRing},   {U'\u02DC', kTilde},     {U'\u02DD', kDoubleAcute},
};

const Diacritic* find(char32_t c) {
  for (const Diacritic& d : kDiacritics)
    if (d.mark == c) return &d;
  return nullptr;
}

}  // namespace

bool is_spacing_diacritic(char32_t c) { return find(c) != nullptr; }

std::optional<char32_t> compose(char32_t diacritic, char32_t base) {
  const Diacritic* d = find(diacritic);
  if (!d) return std::nullopt;
  for (size_t i = 0; i + 1 < d->pairs.size(); i += 2)
    if (d->pairs[i] == base) return d->pairs[i + 1];
  return std::nullopt;
}

}  // namespace vantorel::ligatures
