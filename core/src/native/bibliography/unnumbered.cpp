/*
 * Finds the list lines that open entries of a reference list whose printed numbers can't be used.
 * The list is grouped into blocks by page and column, and each block is measured for its left
 * margin, its share of indented lines and its smallest line pitch. Blocks that are not flat are
 * read by first-line indents, which then decide the whole list, or else by hanging indents. When
 * no block reads as first-line indented, an author-year pass adds the heads the indent reading
 * missed, but only for a headed list or when more than two starts were found. Starts are returned
 * in the order they were found, without numbers.
 */
#include "native/bibliography/unnumbered.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "native/trace.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::bibliography {
namespace {

using lines::Line;

constexpr float kFlush = 0.004f;           // left of margin + this is flush
constexpr float kNumberedSlack = 0.02f;    // a numbered line this far in may still start
constexpr float kMaxPitch = 0.05f;         // tops further apart are no line pitch
constexpr float kGap = 1.3f;               // a gap is this many pitches
constexpr size_t kWindow = 8;              // lines of an entry window
constexpr size_t kHeadYearLines = 6;       // lines searched for a year under a heading
constexpr size_t kSpannedHeadLines = 5;    // lines a split author head may take
constexpr size_t kDebugLineChars = 40;
constexpr size_t kDebugHeadChars = 70;

const util::Regex& number_capital_re() {
  // Up to four digits, spaces, then a capital: "12 Smith" matches, which lets a slightly indented
  // numbered line count as a start in is_line_start.
  static const util::Regex re(R"(^\s*\d{1,4}\s+[A-Z])");
  return re;
}

const util::Regex& surname_initials_re() {
  // A capitalised surname, an optional second one, then one to three capitals and a comma or
  // period: "Smith JA, ..." and "Van Dyke J." both match.
  static const util::Regex re(R"(^[A-Z][\p{L}'’-]+(?: [A-Z][\p{L}'’-]+)? [A-Z]{1,3}[,.])");
  return re;
}

const util::Regex& author_year_head_re() {
  // Group 1 is the author head, which opens with a capital and holds no parentheses and no digits
  // other than lone single ones, though one short parenthesised part is allowed. Group 2 is the
  // year part in one of four forms: "(2007)", "(2007a, May 3)" or "(n.d.)"; ". 2007."; ", 2007.";
  // or " 2007. ". Only years starting with 19 or 20 count.
  static const util::Regex re(
      R"(^([A-Z](?:[^()\d]|\b\d\b)+?(?:\([A-Z][^()]{0,40}\)[^()\d]{0,40})?)(\(\s?(?:(?:19|20)\d{2}[a-z]?(?:,\s*[A-Za-z]+(?:\s+\d{1,2})?)?|n\.d\.)\s?\)|\.\s+(?:19|20)\d{2}[a-z]?[.;\s]|,\s+(?:19|20)\d{2}[a-z]?\.|\s(?:19|20)\d{2}[a-z]?\.\s))");
  return re;
}

const util::Regex& initials_list_re() {
  // A run of "Surname AB" names joined by ", ", with optional particles, suffixes and ", et al",
  // closed by ". " and then more text: "Smith AB, de Vries C. Title" matches.
  static const util::Regex re(
      R"(^[A-Z][\p{L}'’-]+(?: (?:[A-Z][\p{L}'’-]+|van|von|de|da|del|di|le|la|du|der|den|ten|ter))? [A-Z]{1,3}(?: Jr| Sr| 2nd| 3rd| III?)?(?:, (?:van |von |de |da |del |di |le |la |du |der |den |ten |ter )?[A-Z][\p{L}'’-]+(?: [A-Z][\p{L}'’-]+)? [A-Z]{1,3}(?: Jr| Sr| 2nd| 3rd| III?)?)*(?:, et al)?\. \S)");
  return re;
}

const util::Regex& dotted_initial_re() {
  static const util::Regex re(R"(\b[A-Z]\.)");
  return re;
}

const util::Regex& name_initials_re() {
  static const util::Regex re(R"(^\p{Lu}[\p{L}'’-]+(?: \p{Lu}[\p{L}'’-]+)? [A-Z]{1,3}(?: III?| Jr)?(?:$|[ ,]))");
  return re;
}

const util::Regex& title_case_name_re() {
  // One capitalised word followed by up to six more capitalised words or listed connectives, and
  // nothing else: "World Health Organization" matches.
  static const util::Regex re(R"(^(?:\p{Lu}[\p{L}&'’.-]*)(?: (?:\p{Lu}[\p{L}&'’.-]*|of|and|for|the|&)){0,6}$)");
  return re;
}

const util::Regex& initial_start_re() {
  // A line opening with a lone initial such as "J. " or "J.," is never taken as an entry start by
  // starts_entry.
  static const util::Regex re(R"(^[A-Z]\.[,\s])");
  return re;
}

const util::Regex& line_number_re() {
  // Group 1 is the margin number and group 2 the text after it, which must start with a capital.
  static const util::Regex re(R"(^\s*(\d{1,4})\s+([A-Z].*)$)");
  return re;
}

const util::Regex& bare_token_re() {
  // A single unbroken token of at least 12 URL-like characters, such as the tail of a DOI or link
  // carried onto its own line.
  static const util::Regex re(R"(^[\w./?=&%:#~-]{12,}$)");
  return re;
}

// The list lines of one page and column, with the measures the rules read.
struct Block {
  // Each lines index belongs to this page and column. The index list is never empty, because
  // layout_of creates a block only together with its first line.
  uint32_t page = 0;
  uint8_t column = 0;
  std::vector<size_t> lines;  // list indexes, in list order
  // The left edge at the 10th percentile of the block's lines.
  float margin = 0;
  // The lines lying more than kFlush right of the margin.
  size_t indented = 0;
  // True when fewer than a quarter of the lines are indented; such a block gives no usable hanging
  // or first-line indents.
  bool flat = false;
  // The smallest positive top-to-top distance below kMaxPitch between neighbouring block lines;
  // empty when there is none.
  std::optional<float> pitch;
};

bool indented_past(const Line& line, float margin) { return line.x0 > margin + kFlush; }

void measure(Block& b, std::span<const Line> list) {
  std::vector<float> lefts;
  for (size_t i : b.lines) lefts.push_back(list[i].x0);
  util::sort_total(lefts);
  // The 10th-percentile left edge keeps a lone line standing out on the left from moving the
  // margin: with 20 lines the third smallest edge (index 2) is used.
  b.margin = lefts[lefts.size() / 10];
  for (size_t i : b.lines)
    if (indented_past(list[i], b.margin)) ++b.indented;
  // Integer division: a 3-line block has 3/4 = 0, so it is never flat, and a 12-line block is flat
  // with 2 indented lines (2 < 3).
  b.flat = b.indented < b.lines.size() / 4;
  for (size_t k = 1; k < b.lines.size(); ++k) {
    const float d = list[b.lines[k]].y - list[b.lines[k - 1]].y;
    // Only rising tops count (d > 0), so a jump back to the top of a column or page is never taken
    // as a pitch.
    if (d > 0 && d < kMaxPitch && (!b.pitch || d < *b.pitch)) b.pitch = d;
  }
}

struct Layout {
  std::vector<Block> blocks;   // by first appearance in the list
  // For each list line, the index of its block in blocks.
  std::vector<size_t> block_of;  // per list line
};

Layout layout_of(std::span<const Line> list) {
  Layout out;
  std::map<std::pair<uint32_t, uint8_t>, size_t> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    const auto key = std::make_pair(list[i].page, list[i].column);
    // try_emplace returns the new block's index only when the (page, column) pair is first seen. A
    // column that reappears further down the list therefore joins its earlier block, whose lines
    // stay in list order.
    auto [at, fresh] = seen.try_emplace(key, out.blocks.size());
    if (fresh) out.blocks.push_back({.page = key.first, .column = key.second});
    out.blocks[at->second].lines.push_back(i);
    out.block_of.push_back(at->second);
  }
  for (Block& b : out.blocks) measure(b, list);
  return out;
}

bool year_in(std::span<const Line> list, size_t from, size_t to) {
  // Looks at the half-open range [from, to), clipped to the list; an empty range gives false.
  for (size_t i = from; i < std::min(to, list.size()); ++i)
    if (holds_year(list[i].text)) return true;
  return false;
}

bool same_place(const Line& a, const Line& b) { return a.page == b.page && a.column == b.column; }

bool gap_before(std::span<const Line> list, const Layout& layout, size_t i) {
  // Gaps are only measured within one page and column, and a block without a pitch never shows a
  // gap. With a pitch of 0.012, a rise of more than 0.0156 is a gap.
  if (i == 0 || !same_place(list[i], list[i - 1])) return false;
  const auto& pitch = layout.blocks[layout.block_of[i]].pitch;
  return pitch && list[i].y - list[i - 1].y > kGap * *pitch;
}

bool is_line_start(const Line& line, float margin) {
  // A flush line is always a candidate. A line indented by at most kNumberedSlack counts only if
  // it opens with a number, by numbered_re or by number_capital_re.
  if (!indented_past(line, margin)) return true;
  if (line.x0 > margin + kNumberedSlack) return false;
  return numbered_re().test(line.text) || number_capital_re().test(line.text);
}

// The first-line-indent test of a block: most indented lines open with a surname and
// initials, few flush lines do.
bool first_line_indented(const Block& b, std::span<const Line> list) {
  // a counts the indented lines that open with a surname and initials, and flush_named the flush
  // ones. With 20 lines, 6 of them indented and 5 of those named, and 1 flush named line: 5 > 2,
  // 15 >= 12 and 14 >= 4, so the block is first-line indented.
  size_t a = 0, flush_named = 0;
  for (size_t i : b.lines) {
    if (!surname_initials_re().test(list[i].text)) continue;
    ++(indented_past(list[i], b.margin) ? a : flush_named);
  }
  const size_t flush = b.lines.size() - b.indented;
  return a > 2 && 3 * a >= 2 * b.indented && flush >= 4 * flush_named;
}

// Hanging-indent starts of one block: a line at the margin with a year in its window,
// followed by an indented line or itself a dated one-liner.
void hanging_starts(const Block& b, std::span<const Line> list, std::vector<size_t>& starts) {
  const size_t n = list.size();
  // Positions are pushed in ascending order, which upper_bound in window_end relies on.
  std::vector<size_t> cand;  // positions in the block
  for (size_t p = 0; p < b.lines.size(); ++p)
    if (is_line_start(list[b.lines[p]], b.margin)) cand.push_back(p);
  // The window end of block line p: 8 lines on, or the first candidate after it, or n.
  auto window_end = [&](size_t p) {
    // upper_bound accepts any position, not only a candidate, so window_end(p + 1) below also
    // works for a line that is not a candidate.
    auto later = std::upper_bound(cand.begin(), cand.end(), p);
    const size_t next = later == cand.end() ? n : b.lines[*later];
    return std::min(b.lines[p] + kWindow, next);
  };
  const bool debug = diag::enabled("BIB_DEBUG");
  for (size_t p : cand) {
    const size_t k = b.lines[p];
    const Line& line = list[k];
    const bool window_year = year_in(list, k, window_end(p));
    const bool last = p + 1 == b.lines.size();
    // The next line is compared with this line's own left edge, not with the margin. The last line
    // of a block counts as followed by an indented line.
    const bool next_indented = last || list[b.lines[p + 1]].x0 > line.x0 + kFlush;
    // b.lines[p + 1] is read only when next_indented is false, which already rules out the last
    // line. A one-liner ends with a period, holds a year, and the window of the line after it also
    // holds a year.
    const bool one_liner = !next_indented && line.text.ends_with('.') && holds_year(line.text) &&
                           year_in(list, b.lines[p + 1], window_end(p + 1));
    if (debug)
      diag::raw(fmt::format("  [bib] p{} margin {:.3f} line {}: year_in_window {} next_indented {} one_liner {}",
                            b.page, b.margin, util::first_chars(line.text, kDebugLineChars), window_year,
                            next_indented, one_liner));
    if (window_year && (next_indented || one_liner)) starts.push_back(k);
  }
}

// The whole list read by first-line indents: an indented line opening with a surname and
// initials starts an entry; with none, the list is one entry.
std::vector<size_t> first_line_starts(std::span<const Line> list, const Layout& layout) {
  // Every line is tested against its own block's margin, including lines of flat and short blocks
  // that the indent readings skipped.
  std::vector<size_t> starts;
  for (size_t i = 0; i < list.size(); ++i)
    if (indented_past(list[i], layout.blocks[layout.block_of[i]].margin) &&
        surname_initials_re().test(list[i].text))
      starts.push_back(i);
  if (starts.empty()) starts.push_back(0);
  return starts;
}

bool only_capitals(std::string_view text) {
  // Only alphabetic characters are checked, so "WHO 2010" and a text without letters both give
  // true.
  bool ok = true;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) {
    if (util::is_alphabetic(c) && !util::is_uppercase(c)) ok = false;
  });
  return ok;
}

// An author head split over lines: line i's text and up to five more lines of its column.
std::string spanned_head(std::span<const Line> list, size_t i, std::string_view stripped) {
  std::string joined(stripped);
  // Adds at most kSpannedHeadLines lines after line i. Each added line is stripped of its margin
  // number, and joining stops once the joined text reads as an author-year head.
  const size_t last = std::min(list.size(), i + 1 + kSpannedHeadLines);
  for (size_t j = i + 1; j < last; ++j) {
    // The column is compared with line i, but the page with the line just before, so the head
    // never crosses a page break.
    if (list[j].column != list[i].column || list[j].page != list[j - 1].page) break;
    // A numbered line two or more lines down is taken as the next entry, so it ends the head.
    if (j >= i + 2 && numbered_re().test(list[j].text)) break;
    joined += ' ';
    joined += strip_line_number(list[j].text);
    if (author_year_head_re().test(joined)) break;
  }
  return joined;
}

// Holds the list and the layout by reference, so a pass must not outlive them; unnumbered_starts
// keeps it local.
struct AuthorYearPass {
  std::span<const Line> list;
  const Layout& layout;
  bool headed;
  bool debug;

  // The first list line counts as closed above.
  bool closed_above(size_t i) const { return i == 0 || closes_entry(list[i - 1].text); }

  // A line of a flat block that runs on from an open line above it, with no gap between.
  bool runs_on(size_t i) const {
    return i > 0 && same_place(list[i], list[i - 1]) && !closes_entry(list[i - 1].text) &&
           !gap_before(list, layout, i);
  }

  // A headed list's line of surnames and initials with a year close below, in its column.
  bool initials_head(size_t i, std::string_view stripped) const {
    if (!headed || !initials_list_re().test(stripped)) return false;
    // Searches from line i itself through the next five lines, and only lines in the same column
    // as line i count.
    for (size_t j = i; j < std::min(i + kHeadYearLines, list.size()); ++j)
      if (list[j].column == list[i].column && holds_year(list[j].text)) return true;
    return false;
  }

  bool starts_entry(size_t i) const {
    const Line& line = list[i];
    const Block& block = layout.blocks[layout.block_of[i]];
    const std::string_view stripped = strip_line_number(line.text);
    // A line that lost a margin number may sit up to kNumberedSlack right of the margin. "12 Smith
    // J" is stripped to "Smith J", whose size differs, so the tolerance is 0.02.
    const float tolerance = stripped.size() == line.text.size() ? kFlush : kNumberedSlack;
    if (line.x0 > block.margin + tolerance || initial_start_re().test(stripped)) return false;
    // A flat block has no indents to go by, so a line that runs on from an unclosed line with no
    // gap is refused before any head test.
    if (block.flat) {
      if (runs_on(i)) {
        if (debug)
          diag::raw(fmt::format("  [bib] flat p{} not closed before {}", line.page,
                                util::first_chars(stripped, kDebugLineChars)));
        return false;
      }
      if (initials_head(i, stripped)) return true;
    }
    // A head may be looked for across lines only in a flat block, and only when the line has a
    // comma or period, or three or more words in capitals such as "WORLD HEALTH ORGANIZATION".
    const bool may_span = block.flat && (stripped.find_first_of(",.") != std::string_view::npos ||
                                         (util::word_count(stripped) >= 3 && only_capitals(stripped)));
    std::string head_text(stripped);
    if (!author_year_head_re().test(head_text)) {
      // Spanning also needs a next line in the same column.
      if (!may_span || i + 1 >= list.size() || list[i + 1].column != line.column) return false;
      head_text = spanned_head(list, i, stripped);
    }
    // The regex is searched again to get its groups; on the spanned path the joined text may still
    // hold no head.
    auto m = author_year_head_re().search(head_text);
    if (!m) {
      if (block.flat && debug)
        diag::raw(fmt::format("  [bib] flat p{} no head in {}", line.page,
                              util::first_chars(head_text, kDebugHeadChars)));
      return false;
    }
    const std::string_view head = util::trim_end(m->str(head_text, 1));
    const std::string_view year_part = m->str(head_text, 2);
    const bool dotted_year = year_part.starts_with('.');
    // A flat block's title-case head with a parenthesised year is an organisation author only when
    // the line is first in the list or on its page, follows a gap, or sits under a closed line.
    const bool organisation = block.flat && title_case_name_re().test(head) && year_part.starts_with('(') &&
                              (i == 0 || list[i - 1].page != line.page || gap_before(list, layout, i) ||
                               closed_above(i));
    // "Adams, R. P. (2007)." gives the head "Adams, R. P.", whose dotted initial accepts it. A
    // head showing no sign of authors, such as a plain title-case phrase outside the organisation
    // case, is refused.
    return dotted_initial_re().test(head) || head.find("et al") != std::string_view::npos || dotted_year ||
           head.ends_with('.') || name_initials_re().test(head) || organisation;
  }
};

}  // namespace

std::string_view strip_line_number(std::string_view text) {
  auto m = line_number_re().search(text);
  if (!m) return text;
  const std::string_view number = m->str(text, 1);
  // A number starting with 19 or 20 is kept whatever its length, so "19 Smith" and "2007 Smith"
  // come back unchanged.
  if (number.starts_with("19") || number.starts_with("20")) return text;
  return m->str(text, 2);
}

bool opens_author_year_entry(std::string_view text) { return author_year_head_re().test(text); }

bool closes_entry(std::string_view text) {
  const std::string_view t = util::trim_end(text);
  if (!t.empty()) {
    const char last = t.back();
    // A last character of '.', ')', ']', '/' or a digit closes the entry. An empty text reaches
    // the tests below and gives false, since it holds no "http" and is shorter than a bare token.
    if (last == '.' || last == ')' || last == ']' || last == '/' || (last >= '0' && last <= '9')) return true;
  }
  // "http" anywhere in the line counts, as does a trimmed line that is one bare link-like token.
  return t.find("http") != std::string_view::npos || bare_token_re().test(t);
}

std::vector<Start> unnumbered_starts(std::span<const Line> list, bool headed) {
  const Layout layout = layout_of(list);
  std::vector<size_t> starts;
  bool first_line = false;
  for (const Block& b : layout.blocks) {
    // Blocks of fewer than three lines and flat blocks take no part in either indent reading.
    if (b.lines.size() < 3 || b.flat) continue;
    if (first_line_indented(b, list)) {
      trace::fire("bibliography.first-line-indented");
      first_line = true;
      continue;
    }
    hanging_starts(b, list, starts);
  }
  // One first-line-indented block is enough to replace every hanging start already collected with
  // the whole-list reading.
  if (first_line) starts = first_line_starts(list, layout);

  std::vector<bool> is_start(list.size(), false);
  for (size_t i : starts) is_start[i] = true;
  if (!first_line) {
    if (headed && !is_start[0] && year_in(list, 0, kHeadYearLines)) {
      starts.push_back(0);
      is_start[0] = true;
    }
    // The author-year pass runs only for a headed list or when more than two starts were found;
    // is_start keeps it from adding a line twice.
    if (starts.size() > 2 || headed) {
      const AuthorYearPass pass{list, layout, headed, diag::enabled("BIB_DEBUG")};
      for (size_t i = 0; i < list.size(); ++i) {
        if (is_start[i] || !pass.starts_entry(i)) continue;
        starts.push_back(i);
        is_start[i] = true;
      }
    }
  }
  std::vector<Start> out;
  out.reserve(starts.size());
  for (size_t i : starts) out.push_back({i, std::nullopt});
  return out;
}

}  // namespace vantorel::native::bibliography
