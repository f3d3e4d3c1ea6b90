#pragma once
// The ligature judge: decides, character by character, which ligature a stray
// character of the document stands for, or that it stands for none.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel::ligatures {

// The texts a lost ligature may stand for; on a tie the later one wins.
inline constexpr std::array<std::string_view, 11> kLigatureTexts = {"ti", "tt", "ft", "fi", "fl", "ff",
                                                                    "ffi", "ffl", "tf", "th", "fj"};

// How often each spacing diacritic of the document preceded a letter it composes
// with, and some other letter.
struct DiacriticEvidence {
  std::map<char32_t, uint64_t> composable;
  std::map<char32_t, uint64_t> letter_followed;
};

using LigaturePair = std::pair<char32_t, std::string>;

// Whether c may stand for a lost ligature: with `capital` an uppercase letter,
// otherwise an odd character that ordinary text has no use for.
bool is_ligature_candidate(char32_t c, bool capital);

// The accepted (character, ligature text) pairs over the document's words, in no
// particular order.
std::vector<LigaturePair> judge(const std::vector<std::u32string>& words, bool capital,
                                const DiacriticEvidence& evidence);

}  // namespace vantorel::ligatures
