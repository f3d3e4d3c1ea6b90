#include "pdf/ligatures/judge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "pdf/ligatures/compose.h"
#include "pdf/ligatures/forms.h"
#include "pdf/ligatures/known_word.h"
#include "pdf/ligatures/spot.h"
#include "pdf/ligatures/trigrams.h"
#include "util/unicode.h"

namespace vantorel::ligatures {

namespace {

constexpr size_t kBaselineWords = 5000;
constexpr double kBaselineSlack = 3.0;
constexpr double kLargeMargin = 0.5;
constexpr char32_t kBacktick = U'`';

struct Range {
  char32_t lo, hi;
};

// Ordinary punctuation and signs: never a lost ligature.
constexpr Range kOrdinarySigns[] = {
    {0x0021, 0x0025}, {0x0027, 0x002F}, {0x003A, 0x0040}, {0x005B, 0x005D}, {0x005F, 0x005F},
    {0x007B, 0x007E}, {0x00A3, 0x00A3}, {0x00A5, 0x00A5}, {0x00A7, 0x00A7}, {0x00A9, 0x00A9},
    {0x00AB, 0x00AB}, {0x00AD, 0x00AE}, {0x00B0, 0x00B1}, {0x00B6, 0x00B7}, {0x00BB, 0x00BB},
    {0x00D7, 0x00D7}, {0x2010, 0x2014}, {0x2018, 0x201A}, {0x201C, 0x201E}, {0x2020, 0x2022},
    {0x2026, 0x2026}, {0x2030, 0x2030}, {0x2032, 0x2033}, {0x2039, 0x203A}, {0x204E, 0x204E},
    {0x20AC, 0x20AC}, {0x2122, 0x2122}, {0x2212, 0x2212}, {0x2217, 0x2217}, {0x223C, 0x223C},
    {0x2248, 0x2248}, {0x2264, 0x2265}, {0x2605, 0x2606},
};

// TeX's T1 encoding keeps ff, fi, fl, ffi and ffl at 0x1B-0x1F; a font without a
// text map gives them as these control codes, the only controls worth judging.
constexpr Range kTexLigatureCodes = {0x001B, 0x001F};

bool in(const Range& r, char32_t c) { return c >= r.lo && c <= r.hi; }

bool is_odd_character(char32_t c) {
  if (c < 0x20) return in(kTexLigatureCodes, c);
  // A combining mark belongs to the letter before it (a decomposed é), never to a ligature.
  if (util::is_alphanumeric(c) || util::is_white_space(c) || util::is_mark(c)) return false;
  if ((c >= 0x7F && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF)) return false;
  if (c != kBacktick && is_spacing_diacritic(c)) return false;
  return std::none_of(std::begin(kOrdinarySigns), std::end(kOrdinarySigns), [c](const Range& r) { return in(r, c); });
}

struct Spot {
  uint32_t word, pos;
};

// What every character's judgement shares: the document's words and the models built from them.
struct Document {
  const std::vector<std::u32string>& words;
  Trigrams model;
  std::unordered_set<std::u32string> vocabulary;
  double baseline = -std::numeric_limits<double>::infinity();

  explicit Document(const std::vector<std::u32string>& w) : words(w) {
    double sum = 0;
    size_t n = 0;
    for (const std::u32string& word : words) {
      const std::u32string_view t = trimmed(word);
      if (t.size() >= 4 &&
          std::ranges::all_of(t, [](char32_t c) { return c == U'-' || util::is_alphabetic(c); }))
        vocabulary.insert(folded(t));
      if (is_plain_lowercase(word)) model.train(t);
    }
    for (const std::u32string& word : words) {
      if (n == kBaselineWords) break;
      if (!is_plain_lowercase(word)) continue;
      sum += model.mean(trimmed(word));
      ++n;
    }
    if (n > 0) baseline = sum / static_cast<double>(n) - kBaselineSlack;
  }

  bool is_known(const std::u32string& w) const {
    return vocabulary.contains(w) || known_word::WORDS().contains(w);
  }
};

// The folded word with the character at p read as r.
std::u32string reading(std::u32string_view word, size_t p, std::u32string_view r) {
  std::u32string s;
  s.reserve(word.size() + r.size());
  s.append(word.substr(0, p)).append(r).append(word.substr(p + 1));
  return folded(s);
}

struct Score {
  size_t known = 0;  // distinct readings that are words
  double mean = 0;   // mean trigram score of the readings of all spots
};

Score score(const Document& doc, const std::vector<Spot>& spots, std::u32string_view r) {
  std::unordered_set<std::u32string> known;
  double sum = 0;
  for (const Spot& s : spots) {
    std::u32string w = reading(doc.words[s.word], s.pos, r);
    sum += doc.model.mean(w);
    if (doc.is_known(w)) known.insert(std::move(w));
  }
  return {known.size(), sum / static_cast<double>(spots.size())};
}

struct SpotCounts {
  size_t spots = 0;     // n
  size_t words = 0;     // W: distinct words
  size_t contexts = 0;  // C: distinct folded neighbourhoods of two characters each side
  size_t inner = 0;     // I: lowercase letters on both sides
};

SpotCounts count(const Document& doc, const std::vector<Spot>& spots) {
  std::unordered_set<std::u32string_view> words;
  std::unordered_set<std::u32string> contexts;
  size_t inner = 0;
  for (const Spot& s : spots) {
    const std::u32string_view w = doc.words[s.word];
    const size_t b = s.pos >= 2 ? s.pos - 2 : 0, e = std::min(w.size(), size_t(s.pos) + 3);
    words.insert(w);
    contexts.insert(folded(w.substr(b, e - b)));
    if (s.pos > 0 && s.pos + 1 < w.size() && util::is_lowercase(w[s.pos - 1]) && util::is_lowercase(w[s.pos + 1]))
      ++inner;
  }
  return {spots.size(), words.size(), contexts.size(), inner};
}

bool passes_prefilter(const SpotCounts& k, char32_t z, uint64_t tally, bool capital) {
  if (!capital) return k.spots >= 2 && k.contexts >= 2 && 2 * k.inner >= k.spots && tally <= 2 * k.spots;
  if (z < 0x80) return k.contexts >= 3 && k.spots >= 3;
  return k.spots >= 2;
}

uint64_t evidence_of(const std::map<char32_t, uint64_t>& m, char32_t z) {
  auto it = m.find(z);
  return it == m.end() ? 0 : it->second;
}

// A diacritic that mostly precedes letters it composes with is an accent, not a ligature.
bool is_accent(char32_t z, const DiacriticEvidence& ev) {
  if (!is_spacing_diacritic(z)) return false;
  const uint64_t composable = evidence_of(ev.composable, z);
  return 10 * composable >= 9 * (composable + evidence_of(ev.letter_followed, z));
}

// Spots where z composed with its next letter gives a word the document spells.
size_t diacritic_readings(const Document& doc, char32_t z, const std::vector<Spot>& spots) {
  size_t d = 0;
  for (const Spot& s : spots) {
    const std::u32string& w = doc.words[s.word];
    if (s.pos + 1 >= w.size()) continue;
    const std::optional<char32_t> composed = compose(z, w[s.pos + 1]);
    if (!composed) continue;
    std::u32string form = w;
    form.replace(s.pos, 2, 1, *composed);
    if (doc.vocabulary.contains(folded(form))) ++d;
  }
  return d;
}

std::u32string u32(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

std::optional<std::string_view> judge_char(const Document& doc, char32_t z, const std::vector<Spot>& spots,
                                           uint64_t tally, bool capital, const DiacriticEvidence& ev) {
  const SpotCounts k = count(doc, spots);
  if (!passes_prefilter(k, z, tally, capital) || is_accent(z, ev)) return std::nullopt;

  std::string_view text = kLigatureTexts[0];
  Score best = score(doc, spots, u32(text));
  for (size_t i = 1; i < kLigatureTexts.size(); ++i) {
    const Score s = score(doc, spots, u32(kLigatureTexts[i]));
    if (s.known > best.known || (s.known == best.known && s.mean >= best.mean)) best = s, text = kLigatureTexts[i];
  }
  if (best.mean < doc.baseline) return std::nullopt;

  if (!capital) {
    if (z != kBacktick) return text;
    const bool backtick_ok = best.known >= 3 && k.words <= 10 * best.known &&
                             3 * diacritic_readings(doc, z, spots) < best.known;
    return backtick_ok ? std::optional(text) : std::nullopt;
  }
  const bool small_margin =
      tally > 2 * k.spots || best.mean - score(doc, spots, std::u32string(1, z)).mean < kLargeMargin;
  const bool dictionary = 10 * best.known >= 3 * k.words && best.known >= (z < 0x80 ? 2u : 1u);
  const bool accepted = small_margin ? dictionary : (z < 0x80 || best.known >= 1);
  return accepted ? std::optional(text) : std::nullopt;
}

}  // namespace

bool is_ligature_candidate(char32_t c, bool capital) {
  return capital ? util::is_uppercase(c) : is_odd_character(c);
}

std::vector<LigaturePair> judge(const std::vector<std::u32string>& words, bool capital,
                                const DiacriticEvidence& evidence) {
  std::unordered_map<char32_t, uint64_t> tally;
  std::unordered_map<char32_t, std::vector<Spot>> spots;
  for (size_t w = 0; w < words.size(); ++w) {
    for (size_t p = 0; p < words[w].size(); ++p) {
      const char32_t c = words[w][p];
      if (!is_ligature_candidate(c, capital)) continue;
      ++tally[c];
      if (ligature_spot(words[w], p, capital)) spots[c].push_back({uint32_t(w), uint32_t(p)});
    }
  }
  if (spots.empty()) return {};

  const Document doc(words);
  std::vector<LigaturePair> accepted;
  for (const auto& [z, list] : spots)
    if (auto text = judge_char(doc, z, list, tally[z], capital, evidence)) accepted.emplace_back(z, std::string(*text));
  return accepted;
}

}  // namespace vantorel::ligatures
