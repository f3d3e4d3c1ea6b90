/*
 * Measures the page box of a figure or table from one page's lines and the index of its caption
 * line, with coordinates as page fractions and y growing downward. `extent` builds a Caption,
 * finds the caption's last line with `caption_end`, then measures a region above (`above`,
 * `scan_up`) and one below (`below`, `row_scan`) and lets `chosen_box` pick one. `caption_end`
 * must run before either region is measured, since both read `end`. `artwork_extent` reuses
 * `extent` to crop the artwork or table rows without the caption. `label_regions` runs a label
 * pattern over each page's `clean_lines` and feeds `figure_artwork` and `table_extents`.
 */
#include "native/displays/extents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "native/article/artwork_under_head.h"
#include "native/article/view_measures.h"
#include "native/displays/displays.h"
#include "native/furniture.h"
#include "native/text/text.h"
#include "util/floats.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::article {
namespace {

using lines::Line;

constexpr size_t kProseWords = 8;
constexpr float kMinRegion = 0.03f;  // region lists drop boxes this high or lower

float bottom_of(const Line& l) { return l.y + l.h; }

// An empty trimmed line also passes, since all_of over no characters is true.
bool all_digits(const Line& l) {
  return std::ranges::all_of(util::trim(l.text), [](char c) { return c >= '0' && c <= '9'; });
}

// A page or line number printed left of the caption's column.
bool margin_number(const Line& l, const Line& cap) { return l.x1 <= cap.x0 && all_digits(l); }

// A caption and the page it is measured on.
struct Caption {
  // One page's lines in the order `clean_lines` or the caller gives them; `i` indexes the caption
  // line in it.
  std::span<const Line> lines;
  size_t i = 0;
  ExtentRules rules;
  // Document-wide body text height; 0 disables the checks that compare against it.
  float text_height = 0;
  float pc = 0;  // line pitch
  // Widest left and right edges over all the page's lines, filled in by `extent`.
  float text_left = 0, text_right = 0;
  size_t end = 0;  // the caption's last line, once the caption block is read

  const Line& cap() const { return lines[i]; }
  // Inclusive on both ends, so the caption line itself counts as in the block.
  bool in_block(size_t k) const { return i <= k && k <= end; }
  bool artwork_only() const { return rules.figure_rules && !rules.table_rules; }
  // The page's text extent widened to the caption.
  float wide_left() const { return std::fmin(text_left, cap().x0); }
  float wide_right() const { return std::fmax(text_right, cap().x1); }
};

// Eight words or more, not a cell, and with artwork rules in the caption's type size.
bool sized_prose(const Caption& c, const Line& l) {
  // Under artwork-only rules the line must also be set near the caption's size: with a caption
  // height of 0.01, heights from 0.0095 to 0.016 qualify.
  if (util::word_count(l.text) < kProseWords || text::cell_like(l.text)) return false;
  return !c.artwork_only() || (l.h >= 0.95f * c.cap().h && l.h <= 1.6f * c.cap().h);
}

// Line k is prose and so is a neighbour (k - 1 or k + 1) that is body text: outside
// the caption block, or anywhere under table rules.
template <class Prose>
bool prose_pair(const Caption& c, size_t k, Prose prose) {
  if (!prose(k)) return false;
  // Outside table rules a neighbour inside the caption block is not body text, so two wrapped
  // caption lines never stop a scan.
  auto body = [&](size_t n) { return prose(n) && (c.rules.table_rules || !c.in_block(n)); };
  return (k + 1 < c.lines.size() && body(k + 1)) || (k > 0 && body(k - 1));
}

// The caption block: the caption's own lines.

enum class Step { sentence_end, line_length, spacing };

// Repeats until no mark trails, so `end.")` loses both `)` and `"` and ends in the full stop.
std::string_view without_closing_marks(std::string_view t) {
  static constexpr std::array<std::string_view, 5> kMarks = {"\u2019", "\u201d", "\"", ")", "]"};
  for (bool cut = true; cut;) {
    cut = false;
    for (std::string_view m : kMarks)
      if (t.ends_with(m)) {
        t.remove_suffix(m.size());
        cut = true;
      }
  }
  return t;
}

// Decides which test ends the caption after this line. Under table rules closing marks are kept,
// so `end.)` gives spacing, not a sentence end.
Step after_text(std::string_view text, bool table_rules) {
  const Step otherwise = table_rules ? Step::spacing : Step::line_length;
  std::string_view t = util::trim_end(text);
  if (t.empty()) return otherwise;
  if (!table_rules) t = without_closing_marks(t);
  return !t.empty() && (t.back() == '.' || t.back() == '!' || t.back() == '?') ? Step::sentence_end : otherwise;
}

// At a sentence end the caption goes on only in a small type kept by the next line.
bool ends_at_sentence(const Caption& c, const Line& next, float body_h) {
  const Line& cap = c.cap();
  return body_h <= 0 || cap.h >= 0.92f * body_h || std::fabs(next.h - cap.h) > 0.04f * cap.h ||
         (c.rules.figure_rules && next.column != cap.column);
}

bool ends_short(const Caption& c, const Line& line, const Line& next, float longest_x1, float column_right) {
  // Without figure rules a line ends the caption when it stops more than 0.04 short of the
  // column's right edge.
  if (!c.rules.figure_rules) return line.x1 < column_right - 0.04f;
  // Under figure rules the comparison is with the longest right edge seen so far, and a next line
  // over 1.12 times the caption height also ends it.
  return line.x1 < longest_x1 - 0.06f || next.h > 1.12f * c.cap().h;
}

// Returns the index of the caption's last line. Since j - i stays under the limit, a table caption
// has at most five lines and any other at most thirteen.
size_t caption_end(const Caption& c, float column_right, float body_h) {
  const std::span<const Line> lines = c.lines;
  const size_t limit = c.rules.table_rules ? 4 : 12;
  float longest_x1 = c.cap().x1;
  size_t j = c.i;
  for (; j + 1 < lines.size() && j - c.i < limit; ++j) {
    const Line& line = lines[j];
    const Line& next = lines[j + 1];
    longest_x1 = std::fmax(longest_x1, next.x1);
    // A first line of at most two words, such as "Figure 3", whose next line starts no more than
    // 0.02 to the right skips the ending tests and runs on.
    const bool bare_label =
        c.rules.label_wraps && j == c.i && util::word_count(line.text) <= 2 && next.x0 <= line.x0 + 0.02f;
    if (!bare_label) {
      Step step = after_text(line.text, c.rules.table_rules);
      if (step == Step::sentence_end) {
        if (ends_at_sentence(c, next, body_h)) break;
        // A sentence end that does not end the caption falls back to the mode's usual test.
        step = c.rules.table_rules ? Step::spacing : Step::line_length;
      }
      if (step == Step::line_length && ends_short(c, line, next, longest_x1, column_right)) break;
    }
    // The first step is measured against the page pitch, later ones against the previous gap. With
    // a previous gap of 0.015, a gap over 0.024, or one of zero or less, ends the caption.
    const float prev_gap = j == c.i ? c.pc : line.y - lines[j - 1].y;
    const float gap = next.y - line.y;
    if (gap <= 0 || gap > 1.6f * prev_gap) break;
  }
  return j;
}

// The region above the caption.

struct Above {
  float top = 0, left = 0, right = 0;
  bool caption_above = false;  // the scan met another display's caption
};

// Walks upward from the caption, growing the region until body prose, a wide gap or, without
// figure rules, another caption's first line.
Above scan_up(const Caption& c) {
  const Line& cap = c.cap();
  Above a{cap.y, cap.x0, cap.x1, false};
  auto prose = [&](size_t k) { return sized_prose(c, c.lines[k]); };
  for (size_t k = c.i; k-- > 0;) {
    const Line& l = c.lines[k];
    if (prose_pair(c, k, prose)) break;
    const float gap = c.lines[k + 1].y - l.y;
    // Under figure rules a gap over four pitches may lie inside the artwork, unless the line is in
    // the top 0.06 of the page.
    if (gap > 4 * c.pc) {
      if (!c.rules.figure_rules || l.y <= 0.06f) break;
    } else if (!c.rules.figure_rules && text::caption_start(l.text)) {
      a.caption_above = true;
      break;
    }
    // Margin numbers are passed over without widening the region.
    if (margin_number(l, cap)) continue;
    a.top = std::fmin(a.top, l.y);
    a.left = std::fmin(a.left, l.x0);
    a.right = std::fmax(a.right, l.x1);
  }
  // The region always spans at least the caption line's width.
  a.left = std::fmin(a.left, cap.x0);
  a.right = std::fmax(a.right, cap.x1);
  return a;
}

// With more than six pitches of empty space between the previous line and the caption, the space
// is taken as artwork without scanning: its top sits half a pitch below the previous line.
Above above(const Caption& c) {
  const Line& cap = c.cap();
  const float room = 6 * c.pc;
  // A caption that is the page's first line has nothing above when it lies within six pitches of
  // the top edge; otherwise the region runs from 0.06 down across the widened text extent.
  if (c.i == 0) {
    if (cap.y <= room) return {cap.y, cap.x0, cap.x1, false};
    return {0.06f, c.wide_left(), c.wide_right(), false};
  }
  const float prev_bottom = bottom_of(c.lines[c.i - 1]);
  if (cap.y - prev_bottom > room) return {prev_bottom + 0.5f * c.pc, c.wide_left(), c.wide_right(), false};
  return scan_up(c);
}

// The region below the caption, row by row for tables.

struct Below {
  float bottom = 0, left = 0, right = 0;
  bool flexible = true;  // not a table of numeric rows: the region above may still win
};

// Prose test for the downward scan. In table mode lines under 0.9 of the body height are not
// prose, and with `label_wraps` a line over at least two numeric rows in its column (among the
// next eight lines) stays prose only if it is neither numeric nor a labels row.
bool row_prose(const Caption& c, size_t p) {
  const Line& l = c.lines[p];
  if (!sized_prose(c, l)) return false;
  if (!c.rules.figure_rules && c.text_height > 0 && l.h < 0.9f * c.text_height) return false;
  if (!c.rules.label_wraps || c.rules.figure_rules) return true;
  const size_t last = std::min(c.lines.size(), p + 9);
  size_t numeric_below = 0;
  for (size_t k = p + 1; k < last; ++k) {
    const Line& n = c.lines[k];
    if (n.column == l.column && n.y > l.y && numeric_row(n.text)) ++numeric_below;
  }
  return numeric_below < 2 || (!numeric_row(l.text) && !labels_row(l.text));
}

// The accepted rows of a table so far.
struct Rows {
  std::vector<float> gaps;  // between consecutive row tops, above 0.004
  size_t count = 0;
  float max_h = 0;
  float last_top = 0, last_bottom = 0;
  bool numeric = false;

  void add(const Line& l) {
    // Gaps of 0.004 or less come from pieces of one row and are not kept, so they cannot pull the
    // pitch toward zero.
    if (count > 0 && l.y - last_top > 0.004f) gaps.push_back(l.y - last_top);
    ++count;
    max_h = std::fmax(max_h, l.h);
    last_top = l.y;
    last_bottom = bottom_of(l);
    numeric = numeric || numeric_row(l.text);
  }
};

// Whether a table-mode line carries on the rows; false for larger type after a gap.
bool continues_rows(const Caption& c, const Rows& rows, const Line& l) {
  if (rows.count == 0) return true;
  // The pitch is the upper median of the row gaps, never more than the page pitch.
  const float pitch = std::fmin(util::upper_median(rows.gaps).value_or(c.pc), c.pc);
  const float th = c.text_height;
  const bool size_jump = th > 0 && rows.max_h < 0.92f * th && l.h >= 0.95f * th;
  const float gap = l.y - rows.last_bottom;
  // With a pitch of 0.012 a line up to 0.0144 below the last row always carries on, one up to
  // 0.024 below unless the type jumps from below 0.92 to at least 0.95 of the body height, and one
  // no taller than 1.12 times the tallest row at any distance.
  return gap <= 1.2f * pitch || (gap <= 2 * pitch && !size_jump) || l.h <= 1.12f * rows.max_h;
}

// Walks down from the caption's last line, adding table rows or artwork lines to the region.
Below row_scan(const Caption& c) {
  const Line& cap = c.cap();
  const std::span<const Line> lines = c.lines;
  Rows rows;
  std::optional<float> stop_y;  // top of the larger-type line that ended the rows in this column
  size_t r = c.end;
  Below b{bottom_of(lines[c.end]), cap.x0, cap.x1, true};
  auto prose = [&](size_t k) { return row_prose(c, k); };
  for (size_t m = c.end + 1; m < lines.size(); ++m) {
    const Line& l = lines[m];
    // `r` is the last line passed, so the gap is measured from it. Under figure rules a wide gap
    // ends the scan only when the line reaches 0.94 of the page.
    if (l.y - lines[r].y > 4 * c.pc && (!c.rules.figure_rules || bottom_of(l) >= 0.94f)) break;
    // Lines above the caption in another column come earlier in reading order but are not part of
    // the display.
    if (l.y < cap.y && l.column != cap.column) continue;
    // Once a larger-type line has stopped the rows, lines at or below it and lines above the
    // caption are skipped but still advance `r`.
    if (stop_y && (l.y >= *stop_y - 0.002f || l.y < cap.y)) {
      r = m;
      continue;
    }
    if (stop_y && c.text_height > 0 && l.h >= 0.92f * c.text_height && !margin_number(l, cap)) break;
    if (prose_pair(c, m, prose)) break;
    if (!c.rules.figure_rules && text::caption_start(l.text)) break;
    r = m;
    if (margin_number(l, cap)) continue;
    if (!c.rules.figure_rules && !continues_rows(c, rows, l)) {
      stop_y = l.y;
      continue;
    }
    rows.add(l);
    b.bottom = std::fmax(b.bottom, bottom_of(l));
    b.left = std::fmin(b.left, l.x0);
    b.right = std::fmax(b.right, l.x1);
  }
  b.left = std::fmin(b.left, cap.x0);
  b.right = std::fmax(b.right, cap.x1);
  // Only a table-mode scan with two or more rows, one of them numeric, pins the box below.
  b.flexible = c.rules.figure_rules || rows.count < 2 || !rows.numeric;
  return b;
}

Below below(const Caption& c) {
  const Line& cap = c.cap();
  const float cap_bottom = bottom_of(c.lines[c.end]);
  const float room = 6 * c.pc;
  // A caption ending the page has nothing below when within six pitches of the bottom edge;
  // otherwise the region runs to 0.94.
  if (c.end + 1 == c.lines.size()) {
    if (1 - cap_bottom <= room) return {cap_bottom, cap.x0, cap.x1, true};
    return {0.94f, c.wide_left(), c.wide_right(), true};
  }
  const float next_top = c.lines[c.end + 1].y;
  // More than six pitches of empty space below is taken as artwork ending half a pitch above the
  // next line.
  if (next_top - cap_bottom > room) return {next_top - 0.5f * c.pc, c.wide_left(), c.wide_right(), true};
  return row_scan(c);
}

// The choice between the two.

bool choose_above(const Caption& c, const Above& a, const Below& b, float up, float down) {
  if (!b.flexible) return false;
  // An equal or taller region above wins unless the region below is over 0.02 and the upward scan
  // stopped at another caption.
  if (up >= down && !(down > 0.02f && a.caption_above)) return true;
  return up >= 0.08f && c.artwork_only();
}

Box chosen_box(const Caption& c, const Above& a, const Below& b) {
  const Line& cap = c.cap();
  const float cap_bottom = bottom_of(c.lines[c.end]);
  const float up = cap.y - a.top;
  const float down = b.bottom - cap_bottom;
  const bool table = c.rules.table_rules;
  // With no height on either side the box is the caption alone.
  if (up <= 0 && down <= 0) return {cap.x0, cap.y, cap.x1, cap_bottom};
  if (choose_above(c, a, b, up, down))
    return {a.left, a.top - 0.005f, a.right, table ? cap_bottom + 0.005f : cap.y - 0.004f};
  return {b.left, table ? cap.y - 0.005f : cap_bottom + 0.004f, b.right, b.bottom + 0.005f};
}

// The label scans of the region lists.

const util::Regex& line_number_re() {
  // Captures the first letter after a number of up to four digits so `$1` keeps it: "12 Figure"
  // becomes "Figure".
  static const util::Regex re(R"(^\s*\d{1,4}\s+(\p{L}))");
  return re;
}

const util::Regex& figure_label_re() {
  // Groups: the figure word, the number, the punctuation after the label, and the rest of the
  // line.
  static const util::Regex re(R"((?i)^\s*(fig(?:ure)?)\s*\.?\s*(\d{1,2})[a-z]?(\s*[.:|—–-])?\s*(.*)$)");
  return re;
}

const util::Regex& table_label_re() {
  static const util::Regex re(
      R"((?i)^\s*(?:tab(?:le)?\s*\.?\s*\d{1,2}|TABLE\s+[IVX]{1,5})[a-z]?(\s*[.:|—–-])?\s*(.*)$)");
  return re;
}

// An empty rest counts, since a label may stand alone; otherwise the rest must open with "(", an
// ASCII capital or an uppercase letter from U+00C0 up.
bool opens_title(std::string_view rest) {
  if (rest.empty()) return true;
  const char32_t c = util::first_char(rest);
  return c == '(' || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && util::is_uppercase(c));
}

// A caption label (the punctuation group is the pattern's second-last, the rest its last)
// that does not carry on the sentence of the line above.
bool label_at(std::span<const Line> lines, size_t k, const util::Regex& re) {
  const std::string_view t = lines[k].text;
  const auto m = re.search(t);
  if (!m) return false;
  const size_t rest = re.group_count();
  // Punctuation after the label is enough; without it the rest must open like a title.
  const bool label = m->has(rest - 1) || opens_title(util::trim(m->str(t, rest)));
  return label && !continues_sentence(lines, k);
}

// (page, box) of every label's extent that keeps more than kMinRegion of height.
template <class Trim>
std::vector<PageBox> label_regions(const pages::Runs& pages, const util::Regex& re, ExtentRules rules, Trim trim) {
  // The body text height is measured once for the whole document and shared by every page.
  const float th = text_height(pages);
  std::vector<PageBox> out;
  for (const lines::PageRuns& p : pages) {
    const std::vector<Line> lines = clean_lines(p);
    for (size_t k = 0; k < lines.size(); ++k) {
      if (!label_at(lines, k, re)) continue;
      // The trim runs before the height test, so a box the trim shrinks to kMinRegion or less is
      // dropped.
      const Box box = trim(extent(lines, k, rules, th).box, lines[k]);
      if (box.bottom - box.top > kMinRegion) out.push_back({p.page, box});
    }
  }
  return out;
}

// Keeps the span from the first letter to the end of the last one: "(the," gives "the", and a word
// without letters gives an empty view.
std::string_view trim_non_alphabetic(std::string_view s) {
  size_t first = std::string_view::npos, last = 0;
  util::for_each_char(s, [&](char32_t c, size_t a, size_t b) {
    if (!util::is_alphabetic(c)) return;
    if (first == std::string_view::npos) first = a;
    last = b;
  });
  return first == std::string_view::npos ? std::string_view{} : s.substr(first, last - first);
}

}  // namespace

std::vector<Line> clean_lines(const lines::PageRuns& page) {
  std::vector<Line> out;
  // A page without runs yields no lines.
  if (!page.runs) return out;
  for (Line& l : lines::lines_of_page(page.page, *page.runs)) {
    if (furniture::is_page_furniture(l.text) || page_footer(l.text)) continue;
    l.text = line_number_re().replace_first(l.text, "$1");
    out.push_back(std::move(l));
  }
  return out;
}

Extent extent(std::span<const Line> lines, size_t i, ExtentRules rules, float text_height) {
  // `Box{1, 1, 0, 0}` has its right and bottom before its left and top.
  if (i >= lines.size()) return {Box{1, 1, 0, 0}, i};
  Caption c{.lines = lines,
            .i = i,
            .rules = rules,
            .text_height = text_height,
            .pc = std::clamp(pitch_of(lines), 0.008f, 0.03f),
            .text_left = lines[0].x0,
            .text_right = lines[0].x1};
  const Line& cap = c.cap();
  float column_right = cap.x1;
  for (const Line& l : lines) {
    c.text_left = std::fmin(c.text_left, l.x0);
    c.text_right = std::fmax(c.text_right, l.x1);
    const float below_cap = l.y - cap.y;
    // The column's right edge is the widest line in the caption's column starting within 0.12
    // below the caption.
    if (l.column == cap.column && below_cap > 0 && below_cap < 0.12f) column_right = std::fmax(column_right, l.x1);
  }
  // With no prose lines the body height is 0, and every sentence end then ends the caption.
  const float body_h = util::upper_median(prose_line_heights(lines)).value_or(0.0f);
  c.end = caption_end(c, column_right, body_h);
  return {chosen_box(c, above(c), below(c)), c.end};
}

Extent artwork_extent(std::span<const Line> lines, size_t i, bool is_figure, float text_height) {
  // This first pass fixes the caption's end, using wrap-aware rules without table rules even for
  // tables.
  const Extent first =
      extent(lines, i, {.figure_rules = is_figure, .table_rules = false, .label_wraps = true}, text_height);
  // Figures keep the first box as it is.
  if (is_figure || i >= lines.size()) return first;
  const size_t e = first.caption_end;
  // Tables are measured again under table rules, which may place the rows below the caption.
  const Extent second =
      extent(lines, i, {.figure_rules = false, .table_rules = true, .label_wraps = true}, text_height);
  Box b = second.box;
  const float cap_bottom = bottom_of(lines[e]);
  // A bottom more than 0.02 below the caption's last line means the rows lie below.
  const bool rows_below = b.bottom > cap_bottom + 0.02f;
  if (rows_below)
    for (size_t k = e + 1; k <= second.caption_end && k < lines.size(); ++k) {
      b.left = std::fmin(b.left, lines[k].x0);
      b.right = std::fmax(b.right, lines[k].x1);
    }
  const float gap_below =
      e + 1 < lines.size() ? std::clamp(0.5f * (lines[e + 1].y - cap_bottom), 0.0f, 0.004f) : 0.004f;
  const float gap_above = i > 0 ? std::clamp(0.5f * (lines[i].y - bottom_of(lines[i - 1])), 0.0f, 0.004f) : 0.004f;
  float cut = b.bottom;
  // Lifts the bottom to 0.001 above any overlapping line whose top lies within 0.0055 above the
  // bottom, so a line the box edge would cut is left out.
  for (const Line& l : lines)
    if (l.y > b.bottom - 0.0055f && l.y < b.bottom && l.x1 > b.left && l.x0 < b.right)
      cut = std::fmin(cut, l.y - 0.001f);
  const float left = std::fmax(b.left - 0.004f, 0.0f);
  const float right = std::fmin(b.right + 0.004f, 1.0f);
  if (rows_below) {
    const float top = cap_bottom + gap_below;
    // A cut leaving 0.02 of height or less is not used, and a top leaving that little falls back
    // to the measured top.
    const float bottom = cut - top > 0.02f ? cut : b.bottom;
    return {Box{left, bottom - top > 0.02f ? top : b.top, right, bottom}, e};
  }
  const float bottom = lines[i].y - gap_above;
  // When the rows lie above, the crop ends just above the caption, or at the cut when that leaves
  // 0.02 or less.
  return {Box{left, b.top, right, bottom - b.top > 0.02f ? bottom : cut}, e};
}

std::vector<PageBox> figure_artwork(const pages::Runs& pages) {
  std::vector<PageBox> out =
      label_regions(pages, figure_label_re(), kFigureMode, [](const Box& box, const Line&) { return box; });
  // The region under the "Graphical abstract" head is given as left, top, width and height and
  // turned into edges.
  if (const auto region = artwork_under_head(pages, "Graphical abstract"))
    out.push_back({region->page, {region->l, region->t, region->l + region->w, region->t + region->h}});
  return out;
}

std::vector<PageBox> table_extents(const pages::Runs& pages) {
  // A box chosen above the caption keeps only the caption itself.
  std::vector<PageBox> out = label_regions(pages, table_label_re(), kTableMode, [](Box box, const Line& label) {
    // Keeps the top no higher than the label line.
    box.top = std::fmax(box.top, label.y);
    return box;
  });
  // Rotated table captions are appended after every label region.
  for (const displays::Rotated& r : displays::rotated(pages))
    if (r.kind == "table") out.push_back({r.page, {r.left, r.top, r.right, r.bottom}});
  return out;
}

bool labels_row(std::string_view text) {
  static constexpr std::array<std::string_view, 24> kFunctionWords = {
      "a",   "an",  "or",  "in",  "on",  "at",   "to",   "is",   "as",   "be",   "by",   "we",
      "the", "and", "for", "was", "are", "with", "were", "from", "that", "this", "than", "which"};
  size_t count = 0;
  for (std::string_view w : util::words(text))
    if (std::ranges::find(kFunctionWords, util::to_lower(trim_non_alphabetic(w))) != kFunctionWords.end()) ++count;
  return count < 2;
}

}  // namespace vantorel::native::article
