/*
 * Turns a page's text runs into reading-order lines. lines_of_page may rewrite doubled runs and
 * split glued line numbers. It then keeps only the readable runs, and drops runs painted under
 * wider ones when the text was doubled. lines_of_runs splits the runs into columns, a block above
 * them and full-width lines below, and then merges them into one order. A thread-local memo, set
 * up by the first PageLinesMemo on a thread, keeps each built page keyed by page number and
 * bit-equal runs. FlatPageLines walks a page list lazily, building and column-assigning a page
 * only when its first line is reached.
 */
#include "native/lines/lines.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <set>
#include <utility>

#include "native/lines/bands.h"
#include "native/lines/columns.h"
#include "native/lines/glued_numbers.h"
#include "native/lines/overpaint.h"
#include "native/lines/rotated.h"
#include "native/lines/undecoded.h"
#include "native/text/text.h"
#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::native::lines {
namespace {

// The horizontal span must lie wholly inside the region, while the vertical span may stick out by
// 0.005 above and below.
bool inside(const pdf::TextRun& r, const RotatedRegion& g) {
  return r.l >= g.x0 && r.l + r.w <= g.x1 && r.t >= g.y0 - 0.005f && r.t + r.h <= g.y1 + 0.005f;
}

// The control characters a font without a text map leaves in its runs (the
// line-end hyphen marker U+0002 is not one of them).
bool garbage_control(std::string_view text) {
  bool found = false;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) {
    found = found || (c >= 0x03 && c <= 0x08) || (c >= 0x0E && c <= 0x1B);
  });
  return found;
}

// The runs that can take part in lines: no blanks, nothing set sideways or in a
// rotated block, no glyph garbage.
std::vector<RunRef> readable_runs(const std::vector<pdf::TextRun>& runs) {
  std::vector<RotatedRegion> regions = rotated_regions(runs);
  std::vector<bool> garbage(runs.size());
  size_t garbage_count = 0;
  // Each flag is also added to the count, as 0 or 1.
  for (size_t i = 0; i < runs.size(); ++i) garbage_count += garbage[i] = undecoded(runs[i].text);
  // A run with a stray control character is dropped only on a page where more than two runs read
  // as undecoded.
  const bool many = garbage_count > 2;
  std::vector<RunRef> kept;
  for (size_t i = 0; i < runs.size(); ++i) {
    const pdf::TextRun& r = runs[i];
    // Blank and sideways runs go first, before the cost of the region test.
    if (util::trim(r.text).empty() || sideways(r)) continue;
    if (std::any_of(regions.begin(), regions.end(), [&](const RotatedRegion& g) { return inside(r, g); })) continue;
    if (garbage[i] || (many && garbage_control(r.text))) continue;
    kept.push_back(&r);
  }
  return kept;
}

// Table-like lines: no text, or no more letters than twice the digits.
bool numeric(const Line& line) {
  size_t letters = 0, digits = 0;
  util::for_each_char(line.text, [&](char32_t c, size_t, size_t) {
    letters += util::is_alphabetic(c);
    digits += util::is_ascii_digit(c);
  });
  // For example, "Table 3 12.5" has 5 letters and 4 digits; 5 <= 8, so it counts as numeric.
  return line.text.empty() || letters <= 2 * digits;
}

// A split block is kept only when none of its columns is more than a fifth numeric.
bool table_like(const std::vector<Line>& sub, const std::set<uint8_t>& columns) {
  for (uint8_t c : columns) {
    size_t n = 0, k = 0;
    for (const Line& l : sub) {
      if (l.column != c) continue;
      ++n;
      k += numeric(l);
    }
    // The verdict comes from the first column, in ascending order, that has two or more numeric
    // lines or only one line. Any other column is passed over, and when all are passed over the
    // block is not table-like. With 8 lines and 2 numeric, 20 > 16 gives table-like; with 10 lines
    // and 2 numeric, 20 > 20 fails.
    if (k < 2 && n > 1) continue;
    return 10 * k > 2 * n;
  }
  return false;
}

// The block above the columns: its lines as bands, or split on its own when it
// is itself set in columns and reads as prose.
std::vector<Line> head_lines(uint32_t page, std::span<const RunRef> above, const ColumnSplitter& split) {
  std::vector<Line> plain = band_lines(page, above);
  // Under 24 runs, or any line opening a caption, keeps the plain bands without trying a split.
  if (above.size() < 24) return plain;
  if (std::any_of(plain.begin(), plain.end(), [](const Line& l) { return text::caption_start(l.text); }))
    return plain;
  // The split runs nested (top false), so all leftover runs here become full-width lines, with no
  // further head block.
  std::vector<Line> sub = lines_of_runs(page, above, false, split);
  std::set<uint8_t> columns;
  for (const Line& l : sub) columns.insert(l.column);
  if (columns.size() < 2 || table_like(sub, columns)) return plain;
  return sub;
}

// A line with its place in reading order: after the full-width lines above it,
// then by column.
struct Placed {
  Line line;
  // A full-width line at sorted index i gets i + 1. A column line gets the number of full-width
  // lines whose top lies strictly above it, so it sorts after those lines and before the next one.
  size_t after = 0;
  // 0 for full-width lines, so each one precedes the column lines that share its key; column k
  // gets k + 1.
  size_t column = 0;
};

}  // namespace

namespace {

// The memo living on this thread, if any.
thread_local std::vector<PageLinesMemo::Entry>* memo_entries = nullptr;

// Bit for bit, so that a NaN edge finds its page again.
bool same_runs(const std::vector<pdf::TextRun>& a, const std::vector<pdf::TextRun>& b) {
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const pdf::TextRun& x, const pdf::TextRun& y) {
    return bits(x.l) == bits(y.l) && bits(x.t) == bits(y.t) && bits(x.w) == bits(y.w) && bits(x.h) == bits(y.h) &&
           x.text == y.text;
  });
}

std::vector<Line> build_page_lines(uint32_t page, const std::vector<pdf::TextRun>& runs) {
  std::optional<std::vector<pdf::TextRun>> undoubled = undouble(runs);
  // work points into the optionals, which live until the return, so the run references in kept
  // stay valid through lines_of_runs.
  const std::vector<pdf::TextRun>* work = undoubled ? &*undoubled : &runs;
  std::optional<std::vector<pdf::TextRun>> unglued = split_glued_line_numbers(*work);
  if (unglued) work = &*unglued;
  std::vector<RunRef> kept = readable_runs(*work);
  // The overpaint pass runs only when undouble rewrote the page.
  if (undoubled) kept = drop_overpainted(kept);
  return lines_of_runs(page, kept, true);
}

}  // namespace

// The first memo on a thread owns the slot; one made while the slot is taken stays inert.
PageLinesMemo::PageLinesMemo() : owner_(memo_entries == nullptr) {
  if (owner_) memo_entries = &entries_;
}

PageLinesMemo::~PageLinesMemo() {
  // Only the owner clears the slot, so destroying an inert memo leaves the owner's entries in
  // place.
  if (owner_) memo_entries = nullptr;
}

std::vector<Line> lines_of_page(uint32_t page, const std::vector<pdf::TextRun>& runs) {
  if (!memo_entries) return build_page_lines(page, runs);
  // Linear search; a hit returns a copy of the stored lines, and the entry holds its own copy of
  // the runs.
  for (const auto& e : *memo_entries)
    if (e.page == page && same_runs(e.runs, runs)) return e.lines;
  auto lines = build_page_lines(page, runs);
  memo_entries->push_back({page, runs, lines});
  return lines;
}

std::vector<Line> lines_of_runs(uint32_t page, std::span<const RunRef> runs, bool top) {
  return lines_of_runs(page, runs, top, split_columns);
}

std::vector<Line> lines_of_runs(uint32_t page, std::span<const RunRef> runs, bool top, const ColumnSplitter& split) {
  // With no split, the whole set becomes plain bands.
  std::optional<ColumnSplit> cs = split(runs, !top, page < 3);
  if (!cs) return band_lines(page, runs);

  // The least top over all column runs; it stays FLT_MAX when there are no column runs, and then
  // every leftover run counts as above.
  float column_top = FLT_MAX;
  for (const auto& col : cs->columns)
    for (RunRef r : col) column_top = std::fmin(column_top, r->t);

  std::vector<Line> out;
  std::vector<RunRef> below;
  if (!top) {
    below = cs->rest;
  } else {
    std::vector<RunRef> above;
    // A leftover run goes above when its bottom is at or over column_top: with column_top 0.2, a
    // run at t 0.1, h 0.05 ends at 0.15 and goes above.
    for (RunRef r : cs->rest) (r->t + r->h <= column_top ? above : below).push_back(r);
    out = head_lines(page, above, split);
  }

  std::vector<Line> full = band_lines(page, below);
  // Sorting by top is what lets partition_point below count the full-width lines above a column
  // line.
  util::stable_sort_by_float(full, [](const Line& l) { return l.y; });
  std::vector<Placed> placed;
  for (size_t i = 0; i < full.size(); ++i) placed.push_back({full[i], i + 1, 0});
  for (size_t k = 0; k < cs->columns.size(); ++k) {
    for (Line& line : band_lines(page, cs->columns[k])) {
      // The column index is capped at 255 to fit the uint8_t field.
      line.column = static_cast<uint8_t>(std::min<size_t>(k, 255));
      auto at = std::partition_point(full.begin(), full.end(),
                                     [&](const Line& f) { return util::total_less(f.y, line.y); });
      placed.push_back({std::move(line), static_cast<size_t>(at - full.begin()), k + 1});
    }
  }
  // Ties within one key and column fall back to top order; the sort is stable, so equal tops keep
  // their build order.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.after != b.after) return a.after < b.after;
    if (a.column != b.column) return a.column < b.column;
    return util::total_less(a.line.y, b.line.y);
  });
  // The head lines, already in out, come before everything placed here.
  out.reserve(out.size() + placed.size());
  for (Placed& p : placed) out.push_back(std::move(p.line));
  return out;
}

std::optional<size_t> index_at(std::span<const Line> lines, float y, float x) {
  std::optional<size_t> best;
  float best_distance = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    float dy = std::fabs(lines[i].y - y);
    // The negated test also rejects a NaN distance.
    if (!(dy <= 0.004f)) continue;
    float distance = std::fabs(lines[i].x0 - x) + dy;
    if (!best || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  if (best) return best;
  // This fallback follows list order, not sorted tops.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].y >= y) return i;
  return std::nullopt;
}

FlatPageLines::FlatPageLines(std::vector<PageRuns> pages, size_t count) : pages_(std::move(pages)) {
  // Pages past count are never read.
  if (pages_.size() > count) pages_.resize(count);
}

void FlatPageLines::fill() {
  // Loops past pages that yield no lines, including those with null runs, so done() is true only
  // when every page is used up.
  while (at_ >= lines_.size() && next_page_ < pages_.size()) {
    const PageRuns& p = pages_[next_page_++];
    lines_ = p.runs ? lines_of_page(p.page, *p.runs) : std::vector<Line>{};
    assign_columns(lines_);
    at_ = 0;
  }
}

bool FlatPageLines::done() {
  fill();
  return at_ >= lines_.size();
}

// Valid only while done() is false.
const Line& FlatPageLines::current() {
  fill();
  return lines_[at_];
}

void FlatPageLines::advance() {
  fill();
  ++at_;
}

FlatPageLines flat_page_lines(std::vector<PageRuns> pages, size_t count) {
  return FlatPageLines(std::move(pages), count);
}

}  // namespace vantorel::native::lines
