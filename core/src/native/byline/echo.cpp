/*
 * Puts commas that a PDF draws on a row of their own back into the names line just above them.
 * merge_echo_commas picks out the comma-only lines, names_line finds the names line for each,
 * comma_positions estimates where each comma sits horizontally from the runs, and repair rebuilds
 * the names line word by word from its runs and hangs each comma on the nearest word end.
 * Positions are estimated by spreading a run's width evenly over its characters, and only the text
 * of names lines in the given vector changes.
 */
#include "native/byline/echo.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "util/debug_form.h"
#include "util/diag.h"
#include "util/unicode.h"

namespace vantorel::native::byline::block {
namespace {

using lines::Line;
using pdf::TextRun;

size_t commas(std::string_view s) { return static_cast<size_t>(std::ranges::count(s, ',')); }

bool has_letter(std::string_view s) {
  bool found = false;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { found = found || util::is_alphabetic(c); });
  return found;
}

bool has_letter_or_digit(std::string_view s) {
  bool found = false;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { found = found || util::is_alphanumeric(c); });
  return found;
}

size_t letter_count(std::string_view s) {
  size_t n = 0;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { n += util::is_alphabetic(c) ? 1 : 0; });
  return n;
}

// Used to compare a rebuilt line with the original, so that differences in spacing between runs do
// not count as a mismatch.
std::string without_space(std::string_view s) {
  std::string out;
  util::for_each_char(s, [&](char32_t c, size_t b, size_t e) {
    if (!util::is_white_space(c)) out.append(s.substr(b, e - b));
  });
  return out;
}

float right(const TextRun& r) { return r.l + r.w; }

// The names line an echo line belongs to: just above it in its column, with more words and fewer commas.
std::optional<size_t> names_line(const std::vector<Line>& lines, size_t echo) {
  // A candidate must sit less than 0.03 above the echo line in y, have fewer commas than the echo
  // line and more than three words. Among several candidates the largest y wins, which is the
  // nearest one above, and a tie goes to the later index.
  const Line& l = lines[echo];
  std::optional<size_t> best;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& e = lines[i];
    if (i == echo || e.column != l.column || !(e.y < l.y) || !(l.y - e.y < 0.03f)) continue;
    if (commas(e.text) >= commas(l.text) || util::word_count(e.text) <= 3) continue;
    if (!best || e.y >= lines[*best].y) best = i;
  }
  return best;
}

// A run counts when its top is within the line height (at least 0.003) of the line's y, its left
// edge lies inside the line's span give or take 0.01, and it holds a comma but no letter or digit.
// Each comma sits at its character index divided by the character count, times the width: for ",
// ," at l 0.2 and w 0.04, the commas land at 0.2 and 0.23.
std::vector<float> comma_positions(const Line& l, const std::vector<TextRun>& runs) {
  std::vector<float> out;
  for (const TextRun& r : runs) {
    if (!(std::fabs(r.t - l.y) < std::max(l.h, 0.003f)) || r.l < l.x0 - 0.01f || r.l > l.x1 + 0.01f) continue;
    if (r.text.find(',') == std::string::npos || has_letter_or_digit(r.text)) continue;
    const float n = static_cast<float>(std::max<size_t>(util::char_count(r.text), 1));
    size_t i = 0;
    util::for_each_char(r.text, [&](char32_t c, size_t, size_t) {
      if (c == ',') out.push_back(r.l + static_cast<float>(i) / n * r.w);
      ++i;
    });
  }
  std::ranges::sort(out);
  return out;
}

// One word of the names line, with the estimated x where its last character ends.
struct WordEnd {
  std::string word;
  float end = 0;
};

std::vector<WordEnd> word_ends(const Line& e, const std::vector<TextRun>& runs) {
  // Runs are ordered by left edge, and each word's end is its run's share of characters up to and
  // including that word, times the width. In "Ann Lee" at l 0.1 and w 0.07, "Ann" ends at 0.13 and
  // "Lee" at 0.17. Runs without a letter are left out, so a line that holds such runs fails the
  // rebuild check in repair.
  std::vector<const TextRun*> mine;
  for (const TextRun& r : runs)
    if (std::fabs(r.t - e.y) < 0.012f && r.l >= e.x0 - 0.01f && right(r) <= e.x1 + 0.01f && has_letter(r.text))
      mine.push_back(&r);
  std::ranges::stable_sort(mine, [](const TextRun* a, const TextRun* b) { return a->l < b->l; });
  std::vector<WordEnd> out;
  for (const TextRun* r : mine) {
    const float n = static_cast<float>(std::max<size_t>(util::char_count(r->text), 1));
    size_t from = 0;
    for (std::string_view w : util::words(r->text)) {
      // Searching from the end of the previous word puts a repeated word at its own place rather
      // than at its first occurrence.
      size_t at = r->text.find(w, from);
      from = at + w.size();
      const float c = static_cast<float>(util::char_count(std::string_view(r->text).substr(0, from)));
      out.push_back({std::string(w), r->l + r->w * c / n});
    }
  }
  return out;
}

std::string joined(const std::vector<WordEnd>& words) {
  std::string out;
  for (const WordEnd& w : words) {
    if (!out.empty()) out += ' ';
    out += w.word;
  }
  return out;
}

void debug(const std::string& text) {
  if (diag::enabled("BYLINE_DEBUG")) diag::raw(text);
}

void debug_echo_line(const Line& l, const std::vector<TextRun>& runs) {
  if (!diag::enabled("BYLINE_DEBUG")) return;
  std::vector<std::string> nearby;
  for (const TextRun& r : runs)
    if (std::fabs(r.t - l.y) < 0.03f && r.text.find(',') != std::string::npos)
      nearby.push_back(fmt::format("{:.3f}/{:.3f} {}", r.l, r.t, util::debug_quoted(util::first_chars(r.text, 12))));
  diag::raw(fmt::format("  echo line {} at t={:.3f}; comma runs nearby: {}", util::debug_quoted(l.text), l.y,
                        util::debug_list(nearby)));
}

void repair(Line& e, const std::vector<float>& positions, const std::vector<TextRun>& runs) {
  std::vector<WordEnd> words = word_ends(e, runs);
  // Gives up and leaves the line unchanged when the runs yield three words or fewer, or when their
  // text differs from the line's text once white space is ignored.
  if (words.size() <= 3 || without_space(joined(words)) != without_space(e.text)) {
    debug(fmt::format("  echo commas: line runs do not rebuild the line ({} words): {} vs {}", words.size(),
                      util::debug_quoted(util::first_chars(joined(words), 60)),
                      util::debug_quoted(util::first_chars(e.text, 60))));
    return;
  }
  // Each comma goes to the word whose end is nearest its x, with the first such word winning a
  // tie. A word that already ends in a comma gets no second one, so two commas nearest the same
  // word add only one.
  for (float p : positions) {
    size_t nearest = 0;
    for (size_t i = 1; i < words.size(); ++i)
      if (std::fabs(words[i].end - p) < std::fabs(words[nearest].end - p)) nearest = i;
    if (!words[nearest].word.ends_with(',')) words[nearest].word += ',';
  }
  // The words are written back joined by single spaces, which replaces the line's own spacing.
  e.text = joined(words);
  debug(fmt::format("  echo commas merged: {}", util::debug_quoted(util::first_chars(e.text, 90))));
}

}  // namespace

void merge_echo_commas(std::vector<Line>& lines, const std::vector<TextRun>& runs) {
  std::vector<size_t> echoes;
  // Echo lines are those with y below 0.6, at least two commas and fewer than four letters.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].y < 0.6f && commas(lines[i].text) >= 2 && letter_count(lines[i].text) < 4) echoes.push_back(i);
  for (size_t li : echoes) {
    const Line& l = lines[li];
    debug_echo_line(l, runs);
    auto ei = names_line(lines, li);
    // Skipped when no names line is found or its span is empty or inverted. An echo line whose
    // runs give no comma position is skipped too.
    if (!ei || !(lines[*ei].x0 < lines[*ei].x1)) continue;
    std::vector<float> positions = comma_positions(l, runs);
    if (positions.empty()) continue;
    repair(lines[*ei], positions, runs);
  }
}

}  // namespace vantorel::native::byline::block
