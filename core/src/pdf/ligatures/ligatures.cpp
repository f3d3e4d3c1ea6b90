#include "pdf/ligatures/ligatures.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "pdf/ligatures/compose.h"
#include "pdf/ligatures/judge.h"
#include "pdf/ligatures/spot.h"
#include "pdf/ligatures/symbol_font.h"
#include "util/unicode.h"

namespace vantorel::ligatures {

namespace {

// Composition is switched on by at least this many composable diacritics in the document.
constexpr uint64_t kComposableToCompose = 2;

// The text as characters, with the byte offset of each (and of the end), so that
// characters no rule touches are copied byte for byte.
struct Chars {
  std::u32string chars;
  std::vector<size_t> offsets;
};

Chars decode(std::string_view text) {
  Chars s;
  s.chars.reserve(text.size());
  s.offsets.reserve(text.size() + 1);
  util::for_each_char(text, [&](char32_t c, size_t start, size_t) {
    s.chars.push_back(c);
    s.offsets.push_back(start);
  });
  s.offsets.push_back(text.size());
  return s;
}

// Bytes EF 80 A0 .. EF 83 BF are U+F020..U+F0FF.
bool has_symbol_font_char(std::string_view text) {
  for (size_t i = text.find('\xEF'); i != std::string_view::npos && i + 2 < text.size(); i = text.find('\xEF', i + 1)) {
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    if (b1 >= 0x80 && b1 <= 0x83 && !(b1 == 0x80 && static_cast<unsigned char>(text[i + 2]) < 0xA0)) return true;
  }
  return false;
}

// A sign stands in a number's place: a digit follows, and something other than the
// start of a line precedes (p < 0.05, not a bullet at the start of a line).
bool in_number_context(std::u32string_view s, size_t j) {
  size_t k = j + 1;
  while (k < s.size() && util::is_white_space(s[k])) ++k;
  if (k == s.size() || !util::is_ascii_digit(s[k]) || j == 0) return false;
  size_t b = j;
  while (b > 0 && s[b - 1] == U' ') --b;
  return b > 0 && s[b - 1] != U'\n';
}

std::optional<char32_t> symbol_in_context(std::u32string_view s, size_t j) {
  const std::optional<char32_t> m = symbol_font_char(s[j]);
  if (!m) return std::nullopt;
  const bool fits = util::is_alphabetic(*m) ? j + 1 < s.size() && util::is_alphanumeric(s[j + 1])
                                            : in_number_context(s, j);
  return fits ? m : std::nullopt;
}

bool is_word_final_s(std::u32string_view s, size_t k) {
  return s[k] == U's' && (k + 1 == s.size() || !util::is_alphanumeric(s[k + 1]));
}

// The diacritic rules for the spacing diacritic at j; false when none applies.
// A composition consumes the next character too, so j may advance.
bool repair_diacritic(std::u32string_view s, size_t& j, std::string& out) {
  const char32_t c = s[j];
  const bool last = j + 1 == s.size();
  const bool space_before = j == 0 || util::is_white_space(s[j - 1]);
  const bool space_after = !last && util::is_white_space(s[j + 1]);
  if (space_before && (last || space_after)) {
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    return true;
  }
  if (c == U'\u02DC' && !out.empty() && out.back() == 'n' && !space_after) {
    out.back() = '\xC3';
    out += '\xB1';  // ñ
    return true;
  }
  if (last || is_word_final_s(s, j + 1)) return false;
  if (j > 0 && (util::is_ascii_digit(s[j - 1]) || util::is_numeric(s[j - 1]))) return false;
  const std::optional<char32_t> composed = compose(c, s[j + 1]);
  if (!composed) return false;
  util::append_utf8(out, *composed);
  ++j;
  return true;
}

std::vector<std::u32string> words_of(const std::vector<std::string>& texts) {
  std::vector<std::u32string> out;
  for (const std::string& t : texts)
    for (std::string_view w : util::words(t)) out.push_back(util::to_u32(w));
  return out;
}

DiacriticEvidence diacritic_evidence(const std::vector<std::u32string>& words) {
  DiacriticEvidence ev;
  for (const std::u32string& w : words) {
    for (size_t p = 0; p + 1 < w.size(); ++p) {
      if (!is_spacing_diacritic(w[p])) continue;
      if (compose(w[p], w[p + 1]))
        ++ev.composable[w[p]];
      else if (util::is_alphabetic(w[p + 1]))
        ++ev.letter_followed[w[p]];
    }
  }
  return ev;
}

}  // namespace

Repair Repair::learn(const std::vector<std::string>& page_texts) {
  std::vector<std::u32string> words = words_of(page_texts);
  const DiacriticEvidence evidence = diacritic_evidence(words);

  Repair out;
  out.ligature_pairs = judge(words, false, evidence);
  if (!out.ligature_pairs.empty()) {
    // The capital pass judges words with the first pass's ligatures already restored.
    const Repair first{out.ligature_pairs, false};
    for (std::u32string& w : words) w = util::to_u32(first.apply(util::to_utf8(w)));
  }
  std::vector<LigaturePair> capitals = judge(words, true, evidence);
  out.ligature_pairs.insert(out.ligature_pairs.end(), capitals.begin(), capitals.end());
  std::ranges::stable_sort(out.ligature_pairs);

  const uint64_t composable = std::accumulate(evidence.composable.begin(), evidence.composable.end(), uint64_t{0},
                                              [](uint64_t sum, const auto& e) { return sum + e.second; });
  out.compose_diacritics = composable >= kComposableToCompose;
  return out;
}

const std::string* Repair::ligature_for(char32_t c) const {
  for (const auto& [from, text] : ligature_pairs)
    if (from == c) return &text;
  return nullptr;
}

std::string Repair::apply(std::string_view text) const {
  if (ligature_pairs.empty() && !compose_diacritics && !has_symbol_font_char(text)) return std::string(text);
  const Chars d = decode(text);
  const std::u32string_view s = d.chars;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t j = 0; j < s.size(); ++j) {
    const char32_t c = s[j];
    if (const std::optional<char32_t> m = symbol_in_context(s, j)) {
      util::append_utf8(out, *m);
      continue;
    }
    if (const std::string* lig = ligature_for(c); lig && ligature_spot(s, j, util::is_uppercase(c))) {
      out += *lig;
      continue;
    }
    if (compose_diacritics && is_spacing_diacritic(c) && repair_diacritic(s, j, out)) continue;
    out.append(text.substr(d.offsets[j], d.offsets[j + 1] - d.offsets[j]));
  }
  return out;
}

void Repair::apply_page(std::string& text, std::vector<pdf::TextRun>& runs) const {
  text = apply(text);
  for (auto& r : runs) {
    // A run that is only a detached accent keeps it: the line builder puts it back on its letter.
    std::string repaired = apply(r.text);
    if (!util::trim(repaired).empty() || util::trim(r.text).empty()) r.text = std::move(repaired);
  }
}

}  // namespace vantorel::ligatures
