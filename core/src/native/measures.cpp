/*
 * Line tests and measures used by the article readers: whether one line carries on the previous
 * one's sentence, typical text height and line pitch, and patterns for standalone page numbers and
 * digit-heavy rows.
 */
#include "native/measures.h"

#include <algorithm>
#include <cmath>

#include "native/article/view_measures.h"
#include "util/floats.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::article {
namespace {

constexpr size_t kProseWords = 8;  // "more than seven words"

bool prose(const lines::Line& line) { return util::word_count(line.text) >= kProseWords; }

// A sentence goes on after a letter, a line-end hyphen, an opening bracket, a comma
// or a semicolon.
bool open_ending(std::string_view text) {
  std::string_view t = util::trim_end(text);
  if (t.empty()) return false;
  // Steps back to the start of the last character, so a multi-byte ending decodes whole.
  size_t i = util::floor_char_boundary(t, t.size() - 1);
  char32_t c = util::next_char(t, i);
  return util::is_alphabetic(c) || c == 0x02 || c == '(' || c == ',' || c == ';';
}

bool same_type_size(float prev, float cur) {
  // Within 10% of cur, or smaller than prev by at most a quarter of prev. With prev 0.02 and cur
  // 0.016, the gap 0.004 exceeds 0.0016 but is within 0.005, so the sizes count as the same.
  return std::fabs(prev - cur) <= 0.1f * cur || (cur < prev && prev - cur <= 0.25f * prev);
}

}  // namespace

bool continues_sentence(std::span<const lines::Line> lines, size_t i) {
  if (i == 0 || i >= lines.size()) return false;
  const lines::Line& prev = lines[i - 1];
  const lines::Line& cur = lines[i];
  const float dy = cur.y - prev.y;
  // The previous line may start at most 0.02 left or 0.05 right of the current one. The step down
  // must be positive and at most twice the taller height.
  return prev.column == cur.column && cur.x0 - 0.02f <= prev.x0 && prev.x0 <= cur.x0 + 0.05f && prose(prev) &&
         dy > 0 && dy <= 2 * std::fmax(prev.h, cur.h) && same_type_size(prev.h, cur.h) && open_ending(prev.text);
}

float text_height(const pages::Runs& pages) {
  return util::upper_median(long_line_heights(pages)).value_or(0.0f);
}

float pitch_of(std::span<const lines::Line> lines) {
  const std::vector<lines::Line> long_lines = prose_lines(lines);
  // With fewer than four prose lines, the gaps of all lines are used instead.
  return util::upper_median(long_lines.size() < 4 ? line_gaps(lines) : line_gaps(long_lines)).value_or(0.02f);
}

bool page_footer(std::string_view text) {
  static const util::Regex re(R"((?i)^\s*(?:page\s+)?\d{1,3}(?:\s+of\s+\d{1,3})?\s*$)");
  return re.test(text);
}

bool numeric_row(std::string_view text) {
  const std::vector<std::string_view> tokens = util::words(text);
  const auto with_digit = std::ranges::count_if(
      tokens, [](std::string_view t) { return t.find_first_of("0123456789") != std::string_view::npos; });
  // Six words with two holding digits pass, since 6 >= 6.
  return tokens.size() >= 4 && 3 * static_cast<size_t>(with_digit) >= tokens.size();
}

}  // namespace vantorel::native::article
