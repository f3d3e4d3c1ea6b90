#include "tables/table_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "native/furniture.h"
#include "util/floats.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::table_locate {
namespace {

bool ascii_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<Word> words_of(std::span<const pdf::TextRun> runs) {
  std::vector<Word> out;
  for (const auto& r : runs)
    if (auto w = word_of(r)) out.push_back(std::move(*w));
  return out;
}

float median_of(const std::vector<Word>& words, float (Word::*measure)() const) {
  std::vector<float> v;
  v.reserve(words.size());
  for (const auto& w : words) v.push_back((w.*measure)());
  return median(std::move(v));
}

// Each word is tried against the line opened last only.
std::vector<Ln> group(std::vector<Word> words) {
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
    if (util::total_less(a.centre(), b.centre())) return true;
    if (util::total_less(b.centre(), a.centre())) return false;
    return util::total_less(a.x0, b.x0);
  });
  std::vector<Ln> out;
  for (auto& w : words) {
    if (!out.empty()) {
      Ln& last = out.back();
      const float centre = median_of(last.words, &Word::centre);
      const float height = median_of(last.words, &Word::height);
      if (std::fabs(w.centre() - centre) <= 0.45f * std::max(w.height(), height)) {
        last.y0 = std::min(last.y0, w.y0);
        last.y1 = std::max(last.y1, w.y1);
        last.words.push_back(std::move(w));
        continue;
      }
    }
    Ln line;
    line.y0 = w.y0;
    line.y1 = w.y1;
    line.words.push_back(std::move(w));
    out.push_back(std::move(line));
  }
  for (auto& l : out) util::stable_sort_by_float(l.words, [](const Word& w) { return w.x0; });
  return out;
}

// A line opening with a short number set apart from the rest: its left edge and value.
struct MarginNumber {
  float x;
  uint32_t value;
};

std::optional<MarginNumber> margin_number(const Ln& l) {
  if (l.words.size() < 2) return std::nullopt;
  const Word& first = l.words[0];
  if (first.text.size() > 4 || !ascii_digits(first.text)) return std::nullopt;
  if (!(l.words[1].x0 - first.x1 > 0.012f)) return std::nullopt;
  uint32_t value = 0;
  std::from_chars(first.text.data(), first.text.data() + first.text.size(), value);
  return MarginNumber{first.x0, value};
}

bool near(float a, float b) { return std::fabs(a - b) < 0.01f; }

// Nothing else of the page starts at or left of the column.
bool clean_column(const std::vector<Ln>& lines, float x) {
  for (const auto& l : lines)
    for (const auto& w : l.words)
      if (w.x0 <= x + 0.015f && !(near(w.x0, x) && ascii_digits(w.text))) return false;
  return true;
}

std::optional<float> number_column(const std::vector<Ln>& lines) {
  std::vector<MarginNumber> candidates;
  for (const auto& l : lines)
    if (auto m = margin_number(l)) candidates.push_back(*m);
  for (const auto& c : candidates) {
    size_t n = 0, up = 0;
    std::optional<uint32_t> previous;
    for (const auto& o : candidates) {
      if (!near(o.x, c.x)) continue;
      ++n;
      if (previous && o.value > *previous) ++up;
      previous = o.value;
    }
    if (up * 10 < (n - 1) * 9) continue;
    if (n > 5 || (n >= 3 && clean_column(lines, c.x))) return c.x;
  }
  return std::nullopt;
}

void strip_margin_numbers(std::vector<Ln>& lines) {
  const auto x = number_column(lines);
  if (!x) return;
  for (auto& l : lines) {
    const auto m = margin_number(l);
    if (!m || !near(m->x, *x)) continue;
    l.words.erase(l.words.begin());
    l.y0 = std::numeric_limits<float>::max();
    l.y1 = -std::numeric_limits<float>::max();
    for (const auto& w : l.words) {
      l.y0 = std::min(l.y0, w.y0);
      l.y1 = std::max(l.y1, w.y1);
    }
  }
}

// Leading white space and ASCII digits (a margin line number) dropped.
std::string_view after_margin_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t next = i;
    const char32_t c = util::next_char(text, next);
    if (!util::is_white_space(c) && !(c >= '0' && c <= '9')) break;
    i = next;
  }
  return text.substr(i);
}

const util::Regex& glue() {
  static const util::Regex re(R"((?i)\b(the|of|and|to|in|was|were|with|for|that|is|are|by|as)\b)");
  return re;
}

}  // namespace

std::optional<Word> word_of(const pdf::TextRun& run) {
  const auto text = util::trim(run.text);
  if (text.empty() || !(run.w > 0) || !(run.h > 0)) return std::nullopt;
  return Word{std::string(text), run.l, run.l + run.w, run.t, run.t + run.h};
}

std::vector<Segment> Ln::segments() const {
  std::vector<Segment> out;
  if (words.empty()) return out;
  const float limit = std::clamp(1.1f * type_size(words), 0.009f, 0.025f);
  size_t start = 0;
  for (size_t i = 1; i < words.size(); ++i) {
    if (words[i].x0 - words[i - 1].x1 > limit) {
      out.emplace_back(words.data() + start, i - start);
      start = i;
    }
  }
  out.emplace_back(words.data() + start, words.size() - start);
  return out;
}

std::vector<Ln> lines(std::span<const pdf::TextRun> runs) {
  auto out = group(words_of(runs));
  strip_margin_numbers(out);
  for (auto& l : out) l.text = text_of(l.words);
  return out;
}

bool prose(std::string_view text) {
  const auto pieces = util::words(text);
  if (pieces.size() < 8) return false;
  const auto digits = std::ranges::count_if(pieces, [](std::string_view p) {
    return std::ranges::any_of(p, [](char c) { return c >= '0' && c <= '9'; });
  });
  return 0.3f * static_cast<float>(pieces.size()) > static_cast<float>(digits) && glue().find_all(text).size() >= 2;
}

bool furniture(const Ln& line) {
  static const util::Regex band(
      R"((?i)(doi\.org|preprint|copyright holder|perpetuity|CC[- ]BY|license|all rights reserved|^page \d+( of \d+)?$|^\d{1,4}$|downloaded from|journal of|volume \d|vol\. ?\d))");
  static const util::Regex stamp(R"((?i)doi\.org|copyright holder|preprint \(which)");
  const float c = line.centre();
  if ((c < 0.075f || c > 0.925f) && (band.test(line.text) || furniture::is_page_furniture(line.text))) return true;
  if (stamp.test(line.text)) return true;
  return c > 0.8f && lone_number(line.words);
}

bool own_caption(std::string_view text, uint32_t number) {
  auto rest = after_margin_number(text);
  if (!rest.starts_with("Table") && !rest.starts_with("TABLE")) return false;
  rest = util::trim_start(rest.substr(5));
  const auto digits = std::to_string(number);
  if (!rest.starts_with(digits)) return false;
  rest.remove_prefix(digits.size());
  return rest.empty() || !(rest[0] >= '0' && rest[0] <= '9');
}

float median(std::vector<float> values) { return util::upper_median(std::move(values)).value_or(0.0f); }

const util::Regex& caption_pattern() {
  static const util::Regex re(R"(^(?:Table|TABLE|Fig\.?|Figure|FIGURE|Supplementary)\s*[A-Z]?\d+[.:\s])");
  return re;
}

const util::Regex& note_pattern() {
  static const util::Regex re(R"(^(?:[*†‡§¶#]|[a-z]\s|[a-z]\)|(?i:abbreviations?|notes?|data are|values are|source)\b))");
  return re;
}

const util::Regex& notes_heading_pattern() {
  static const util::Regex re(R"(^(?i:notes?|abbreviations?)\s*[.:])");
  return re;
}

Span span_of(std::span<const Word> words) {
  Span s{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  for (const auto& w : words) {
    s.x0 = util::fmin_nan(s.x0, w.x0);
    s.x1 = util::fmax_nan(s.x1, w.x1);
  }
  return s;
}

bool overlaps(Span a, Span b) { return std::min(a.x1, b.x1) > std::max(a.x0, b.x0); }

std::string text_of(std::span<const Word> words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w.text;
  }
  return out;
}

float type_size(std::span<const Word> words) {
  std::vector<float> v;
  v.reserve(words.size());
  for (const auto& w : words) v.push_back(w.height());
  return median(std::move(v));
}

size_t column_count(const Ln& line) {
  size_t n = 1;
  for (size_t i = 1; i < line.words.size(); ++i)
    if (line.words[i].x0 - line.words[i - 1].x1 > 0.015f) ++n;
  return n;
}

bool caption_like(std::string_view text) { return caption_pattern().test(after_margin_number(text)); }

bool note_like(std::string_view text) { return note_pattern().test(util::trim_start(text)); }

bool lone_number(std::span<const Word> words) {
  return words.size() == 1 && words[0].text.size() <= 4 && ascii_digits(words[0].text);
}

}  // namespace vantorel::table_locate
