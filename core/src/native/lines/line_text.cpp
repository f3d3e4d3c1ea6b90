#include "native/lines/line_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::native::lines {
namespace {

using util::first_char;
using util::last_char;

bool starts_ws(std::string_view s) { return !s.empty() && util::is_white_space(first_char(s)); }
bool ends_ws(std::string_view s) { return !s.empty() && util::is_white_space(last_char(s)); }

bool math_char(char32_t c) { return (c >= 0x1D400 && c <= 0x1D7FF) || (c >= 0x2200 && c <= 0x22FF); }

bool has_math(std::string_view s) {
  bool found = false;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { found = found || math_char(c); });
  return found;
}

bool spacing_accent(char32_t c) {
  switch (c) {
    case 0x005E: case 0x0060: case 0x007E: case 0x00A8: case 0x00B4: case 0x02C6: case 0x02DC:
      return true;
    default:
      return false;
  }
}

// White space at the junction of two runs, as the text layer gave it.
bool carries_space(const pdf::TextRun& prev, const pdf::TextRun& cur) {
  return ends_ws(prev.text) || starts_ws(cur.text);
}

// The letter that opens a text and the character after it.
std::pair<char32_t, char32_t> opening_pair(std::string_view s) {
  s = util::trim_start(s);
  size_t i = 0;
  char32_t c1 = s.empty() ? 0 : util::next_char(s, i);
  char32_t c2 = i < s.size() ? util::next_char(s, i) : 0;
  return {c1, c2};
}

// What the whole band decides for every gap.
struct Spacing {
  bool spaced_ws = false;  // a letter-spaced line whose runs carry some spaces
  float wide_gap = 0;
};

class Assembly {
 public:
  explicit Assembly(Spacing spacing) : spacing_(spacing) {}

  void add(const pdf::TextRun* prev, const pdf::TextRun& cur, const pdf::TextRun* next) {
    if (next && duplicated_initial(prev, cur, *next)) return;
    if (prev && detached_accent(*prev, cur)) return;
    if (prev && space_before(*prev, cur)) text_ += ' ';
    own_start_ = text_.size();
    text_ += util::trim(cur.text);
  }

  std::string text() const { return util::collapse_ws(text_); }

 private:
  float threshold(const pdf::TextRun& prev, const pdf::TextRun& cur) const {
    if (spacing_.spaced_ws && !has_math(prev.text) && !has_math(cur.text)) return spacing_.wide_gap;
    return 0.35f * std::fmax(prev.h, cur.h);
  }

  static float gap(const pdf::TextRun& prev, const pdf::TextRun& cur) { return cur.l - (prev.l + prev.w); }

  // "see T" before "Table 2": the T drawn twice at a run boundary is dropped here.
  bool duplicated_initial(const pdf::TextRun* prev, const pdf::TextRun& cur, const pdf::TextRun& next) {
    auto [c1, c2] = opening_pair(next.text);
    if (!util::is_alphabetic(c1) || !util::is_alphabetic(c2)) return false;
    std::string_view own = util::trim_end(cur.text);
    std::string tail = " " + util::to_utf8(c1);
    if (!own.ends_with(tail)) return false;
    if (prev && (carries_space(*prev, cur) || gap(*prev, cur) > threshold(*prev, cur))) text_ += ' ';
    own_start_ = text_.size();
    text_ += util::trim_end(own.substr(0, own.size() - tail.size()));
    return true;
  }

  // An accent drawn as its own glyph over a letter of the run before it.
  bool detached_accent(const pdf::TextRun& prev, const pdf::TextRun& cur) {
    std::string_view mark_text = util::trim(cur.text);
    char32_t m = first_char(mark_text);
    if (util::char_count(mark_text) != 1 || !spacing_accent(m) || !(cur.l < prev.l + prev.w)) return false;
    // The text layer may have kept a copy of the mark at the end of the text.
    std::string mark = util::to_utf8(m);
    if (std::string_view(text_).ends_with(mark)) text_.resize(text_.size() - mark.size());
    own_start_ = std::min(own_start_, text_.size());
    if (!text_.empty()) compose_at(letter_under(prev, cur).value_or(util::floor_char_boundary(text_, text_.size() - 1)), m);
    own_start_ = text_.size();
    return true;
  }

  // A raised capital accent comes out as a run of its own over the first letter
  // of the run before it ("´" over "Alvarez and"): the letter under the mark's
  // centre, found from the run's mean character width, takes it. Nothing when
  // that run's text is a single character or the mark starts left of it.
  std::optional<size_t> letter_under(const pdf::TextRun& prev, const pdf::TextRun& cur) const {
    std::u32string own = util::to_u32(std::string_view(text_).substr(own_start_));
    size_t lead = util::char_count(prev.text) - util::char_count(util::trim_start(prev.text));
    float width = prev.w / static_cast<float>(util::char_count(prev.text));
    float at = (cur.l + 0.5f * cur.w - prev.l) / width - static_cast<float>(lead);
    if (own.size() < 2 || !(width > 0) || !(at >= 0)) return std::nullopt;
    size_t k = std::min(static_cast<size_t>(std::fmin(at, 1e6f)), own.size() - 1);
    // Narrow punctuation makes the mean width overshoot: take the letter beside it.
    if (!util::is_alphabetic(own[k])) {
      bool before = k > 0 && util::is_alphabetic(own[k - 1]);
      bool after = k + 1 < own.size() && util::is_alphabetic(own[k + 1]);
      if (before && (!after || at - static_cast<float>(k) < 0.5f)) --k;
      else if (after) ++k;
    }
    return own_start_ + util::byte_offset_of_char(std::string_view(text_).substr(own_start_), k);
  }

  // Puts the mark on the character at byte `from`: the precomposed letter, or the mark right after it.
  void compose_at(size_t from, char32_t m) {
    size_t len = util::utf8_char_len(text_, from);
    char32_t p = first_char(std::string_view(text_).substr(from, len));
    auto letter = accented(p, m);
    text_.replace(from, len, letter ? util::to_utf8(*letter) : util::to_utf8(p) + util::to_utf8(m));
  }

  bool space_before(const pdf::TextRun& prev, const pdf::TextRun& cur) const {
    if (carries_space(prev, cur)) return true;
    float g = gap(prev, cur);
    if (g > threshold(prev, cur)) return true;
    return spacing_.spaced_ws && (comma_gap(prev, cur, g) || raised_tail(prev, cur));
  }

  // "London;" then "Paris" a little apart.
  static bool comma_gap(const pdf::TextRun& prev, const pdf::TextRun& cur, float g) {
    char32_t p = last_char(util::trim_end(prev.text));
    if (p != ';' && p != ',') return false;
    auto [c1, c2] = opening_pair(cur.text);
    return util::is_uppercase(c1) && util::is_lowercase(c2) && g > 0.35f * std::fmax(prev.h, cur.h);
  }

  Spacing spacing_;
  std::string text_;
  size_t own_start_ = 0;  // where the last run's own text begins in text_
};

Spacing spacing_of(std::span<const RunRef> runs, float h) {
  size_t singles = 0;
  bool has_space = false;
  for (size_t i = 0; i < runs.size(); ++i) {
    singles += util::char_count(util::trim(runs[i]->text)) < 2;
    if (i > 0 && carries_space(*runs[i - 1], *runs[i])) has_space = true;
  }
  bool spaced = runs.size() >= 4 && 2 * singles >= runs.size();
  return {spaced && has_space, 0.55f * h};
}

// The width of a character in the most tightly set run of three characters or more: a
// run that spans cells itself would make it too wide.
std::optional<float> char_width(std::span<const RunRef> runs) {
  constexpr size_t kMinChars = 3;
  std::optional<float> best;
  for (RunRef r : runs) {
    const size_t n = util::char_count(util::trim(r->text));
    if (n >= kMinChars && r->w > 0) best = std::fmin(best.value_or(FLT_MAX), r->w / static_cast<float>(n));
  }
  return best;
}

// Gaps of 2.5 character widths or more: no word space is this wide, even in a loosely
// justified line. The runs are in left-edge order.
uint8_t cell_gaps(std::span<const RunRef> runs) {
  constexpr float kCellGap = 2.5f;
  const std::optional<float> w = char_width(runs);
  if (!w) return 0;
  uint8_t n = 0;
  float right = runs.front()->l;
  for (RunRef r : runs) {
    if (r->l - right > kCellGap * *w && n < UINT8_MAX) ++n;
    right = std::fmax(right, r->l + r->w);
  }
  return n;
}

}  // namespace

std::optional<char32_t> accented(char32_t base, char32_t mark) {
  struct Row {
    std::u32string_view bases, results;
  };
  static constexpr Row circumflex{U"aeiouAEIOU", U"âêîôûÂÊÎÔÛ"};
  static constexpr Row grave{U"aeiouAEIOU", U"àèìòùÀÈÌÒÙ"};
  static constexpr Row tilde{U"anoANO", U"ãñõÃÑÕ"};
  static constexpr Row diaeresis{U"aeiouyAEIOU", U"äëïöüÿÄËÏÖÜ"};
  static constexpr Row acute{U"aeiouyAEIOUYcnszCNSZ", U"áéíóúýÁÉÍÓÚÝćńśźĆŃŚŹ"};
  const Row* row = nullptr;
  switch (mark) {
    case 0x005E: case 0x02C6: row = &circumflex; break;
    case 0x0060: row = &grave; break;
    case 0x007E: case 0x02DC: row = &tilde; break;
    case 0x00A8: row = &diaeresis; break;
    case 0x00B4: row = &acute; break;
    default: return std::nullopt;
  }
  size_t at = row->bases.find(base);
  if (at == std::u32string_view::npos) return std::nullopt;
  return row->results[at];
}

bool raised_tail(const pdf::TextRun& prev, const pdf::TextRun& cur) {
  std::string_view piece = util::trim(cur.text);
  size_t n = util::char_count(piece);
  if (n < 1 || n > 2) return false;
  bool lower = true;
  util::for_each_char(piece, [&](char32_t c, size_t, size_t) {
    lower = lower && ((c >= 'a' && c <= 'z') || (c >= 0xAA && util::is_lowercase(c)));
  });
  if (!lower) return false;
  if (!(cur.h < 0.6f * prev.h && cur.t + cur.h <= prev.t + 0.7f * prev.h)) return false;
  std::string_view before = util::trim_end(prev.text);
  return !before.empty() && util::is_alphabetic(last_char(before));
}

Line line_of_band(uint32_t page, std::span<const RunRef> band) {
  std::vector<RunRef> runs(band.begin(), band.end());
  util::stable_sort_by_float(runs, [](RunRef r) { return r->l; });
  Line line{.page = page, .x0 = FLT_MAX, .x1 = -FLT_MAX, .y = FLT_MAX, .h = 0};
  for (RunRef r : runs) {
    line.x0 = std::fmin(line.x0, r->l);
    line.x1 = std::fmax(line.x1, r->l + r->w);
    line.y = std::fmin(line.y, r->t);
    line.h = std::fmax(line.h, r->h);
  }
  line.cell_gaps = cell_gaps(runs);
  Assembly text(spacing_of(runs, line.h));
  for (size_t i = 0; i < runs.size(); ++i)
    text.add(i > 0 ? runs[i - 1] : nullptr, *runs[i], i + 1 < runs.size() ? runs[i + 1] : nullptr);
  line.text = text.text();
  return line;
}

}  // namespace vantorel::native::lines
