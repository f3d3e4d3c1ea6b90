/*
 * Decides whether a set of gutters truly divides a page's spans into columns, and builds the split
 * if so. split_at_gutters fills a Trial: assign places each span into a column between gutters or
 * into rest when it crosses one, then find_band (with a block side) or find_block sets aside
 * full-width material. The minimum column size, relaxed mode and sidebar mode are chosen next, and
 * the columns must pass the alignment, line, prose, balance and edge tests in that order. An
 * accepted split goes through set_aside_crossing_pieces and join_line_pieces before its span
 * indices are turned back into runs.
 */
#include "native/lines/column_split_acceptance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "native/lines/column_split_debug.h"
#include "native/lines/gutter_pieces.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::native::lines {
namespace {

// A span's right edge may pass a gutter by 0.003 and still count as left of it.
constexpr float kSlack = 0.003f;  // a span may reach this far past a gutter
constexpr float kSameTop = 0.004f;
// Left edges within 0.025 of each other count as one edge.
constexpr float kEdgeNear = 0.025f;

bool only_ascii_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string joined_runs(std::span<const RunRef> runs, const Span& span) {
  std::string out;
  for (size_t i : span.runs) {
    if (!out.empty()) out += ' ';
    out += runs[i]->text;
  }
  return out;
}

// The width a column's spans carry at each left edge, from sorted edges and
// running sums, so every edge is weighed without comparing all pairs.
class EdgeWeights {
 public:
  EdgeWeights(const SplitContext& ctx, const SpanList& column) {
    for (size_t s : column)
      if (std::isfinite(ctx.spans[s].x0)) edges_.emplace_back(ctx.spans[s].x0, ctx.spans[s].width());
    std::stable_sort(edges_.begin(), edges_.end(),
                     [](const auto& a, const auto& b) { return util::total_less(a.first, b.first); });
    // sums_[i] is the width of the first i sorted edges: edges (0.1, 0.3), (0.11, 0.2), (0.5, 0.4)
    // give 0, 0.3, 0.5, 0.9, and near(0.1) covers [0, 2) with weight 0.5.
    sums_.push_back(0);
    for (const auto& e : edges_) sums_.push_back(sums_.back() + e.second);
  }

  struct Window {
    size_t lo = 0, hi = 0;
  };

  // The edges within 0.025 of e: one stretch of the sorted edges.
  Window near(float e) const {
    if (!std::isfinite(e)) return {};
    auto within = [e](float x) { return std::fabs(x - e) <= kEdgeNear; };
    // Both predicates are monotonic over the sorted edges, so the window is one binary search
    // each: lo is the first edge not far left of e, hi the first edge far right of it.
    auto lo = std::partition_point(edges_.begin(), edges_.end(), [&](const auto& p) { return p.first < e && !within(p.first); });
    auto hi = std::partition_point(lo, edges_.end(), [&](const auto& p) { return p.first < e || within(p.first); });
    return {static_cast<size_t>(lo - edges_.begin()), static_cast<size_t>(hi - edges_.begin())};
  }
  double weight(Window w) const { return w.hi > w.lo ? sums_[w.hi] - sums_[w.lo] : 0.0; }
  double weight(float e) const { return weight(near(e)); }

 private:
  std::vector<std::pair<float, float>> edges_;  // (x0, width) of spans with a finite edge
  std::vector<double> sums_;
};

double total_width(const SplitContext& ctx, const SpanList& column) {
  double w = 0;
  for (size_t s : column) w += ctx.spans[s].width();
  return w;
}

// The column must not be empty; with `>=` a later span's edge wins a tie in weight.
float dominant_edge(const SplitContext& ctx, const SpanList& column, const EdgeWeights& weights) {
  float e = ctx.spans[column.front()].x0;
  double we = weights.weight(e);
  for (size_t i = 1; i < column.size(); ++i) {
    float x = ctx.spans[column[i]].x0;
    double wx = weights.weight(x);
    if (wx >= we) {
      e = x;
      we = wx;
    }
  }
  return e;
}

size_t prose_spans(const SplitContext& ctx, const SpanList& column) {
  return static_cast<size_t>(std::count_if(column.begin(), column.end(), [&](size_t s) { return ctx.text[s].prose; }));
}

float median_run_height(const SplitContext& ctx, const SpanList& column) {
  std::vector<float> h;
  for (size_t s : column)
    for (size_t i : ctx.spans[s].runs) h.push_back(ctx.runs[i]->h);
  return util::upper_median(std::move(h)).value_or(0.0f);
}

float topmost_run_top(const SplitContext& ctx, const SpanList& column) {
  float top = FLT_MAX;
  for (size_t s : column)
    for (size_t i : ctx.spans[s].runs) top = std::fmin(top, ctx.runs[i]->t);
  return top;
}

// Least and greatest top of the spans (FLT_MAX and -FLT_MAX when there are none).
std::pair<float, float> top_range(const SplitContext& ctx, const SpanList& spans) {
  float lo = FLT_MAX, hi = -FLT_MAX;
  for (size_t s : spans) {
    lo = std::fmin(lo, ctx.top(s));
    hi = std::fmax(hi, ctx.top(s));
  }
  return {lo, hi};
}

// Only letters are kept and lowercased, so "Abstract:" and "A B S T R A C T" both give "abstract".
std::string letters_key(const SplitContext& ctx, const Span& span) {
  std::string letters;
  for (size_t i : span.runs)
    util::for_each_char(ctx.runs[i]->text, [&](char32_t c, size_t, size_t) {
      if (util::is_alphabetic(c)) util::append_utf8(letters, c);
    });
  return util::to_lower(letters);
}

// Moves the spans of every column that `keep` refuses to `rest`, column by column.
void keep_only(const SplitContext& ctx, std::vector<SpanList>& columns, SpanList& rest, auto&& keep) {
  for (SpanList& column : columns) {
    SpanList kept;
    for (size_t s : column) (keep(ctx.top(s)) ? kept : rest).push_back(s);
    column = std::move(kept);
  }
}

// The working state of one gutter test.
struct Trial {
  const SplitContext& ctx;
  std::span<const float> gutters;
  std::optional<BlockSide> side;
  std::vector<SpanList> columns;
  SpanList rest;
  bool block_found = false;
  // Replaced by least_column_size once the block or band is set aside.
  size_t min_spans = 8;
  // Set when a small-print column may be kept beside a block.
  bool relaxed = false;
  // Set when the left column is a sidebar of labels; it skips column_tests and the sidebar's edge
  // test.
  bool sidebar = false;

  size_t column_spans() const {
    size_t n = 0;
    for (const SpanList& c : columns) n += c.size();
    return n;
  }
  std::vector<size_t> sizes() const {
    std::vector<size_t> out;
    for (const SpanList& c : columns) out.push_back(c.size());
    return out;
  }
  template <class F>
  std::vector<bool> each(F&& f) const {
    std::vector<bool> out;
    for (const SpanList& c : columns) out.push_back(f(ctx, c));
    return out;
  }
};

bool on_split_side(const BlockSide& side, float top) {
  // With the block above, the split side is tops at or below `at` less 0.001; with the block
  // below, tops above it.
  return side.where == BlockSide::block_above ? top >= side.at - 0.001f : top < side.at - 0.001f;
}

void assign(Trial& t) {
  // There is one more column than gutters, and gutters run left to right.
  t.columns.assign(t.gutters.size() + 1, {});
  for (size_t s = 0; s < t.ctx.spans.size(); ++s) {
    if (t.side && !on_split_side(*t.side, t.ctx.top(s))) {
      t.rest.push_back(s);
      continue;
    }
    const Span& span = t.ctx.spans[s];
    size_t column = t.gutters.size();
    bool crossing = false;
    for (size_t i = 0; i < t.gutters.size(); ++i) {
      // With a gutter at 0.5, a span 0.52..0.9 passes it to the next gutter or the last column,
      // while a span 0.3..0.6 starts more than 0.003 left of it and crosses.
      if (span.x1 <= t.gutters[i] + kSlack) {
        column = i;
        break;
      }
      if (span.x0 < t.gutters[i] - kSlack) {
        crossing = true;
        break;
      }
    }
    (crossing ? t.rest : t.columns[column]).push_back(s);
  }
}

void write_columns(const Trial& t) {
  diag::line("lines", fmt::format("  gutters {}: columns {}, wide {}, aligned {}", split_debug::list(t.gutters),
                                  split_debug::list(t.sizes()), t.rest.size(),
                                  split_debug::list(t.each(column_aligned))));
  for (size_t i = 0; i < t.columns.size(); ++i) {
    std::map<int64_t, size_t> counts;
    for (size_t s : t.columns[i])
      ++counts[util::saturating_cast<int64_t>(util::round_half_away(200.0f * t.ctx.spans[s].x0))];
    std::vector<std::pair<int64_t, size_t>> edges(counts.begin(), counts.end());
    std::stable_sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (edges.size() > 6) edges.resize(6);
    diag::line("lines", fmt::format("    column {}: {} spans, left edges (\u00d71/200) {}", i, t.columns[i].size(),
                                    split_debug::list(edges)));
  }
}

// Tops of a column, top down, thinned to one per 0.004.
std::vector<float> column_tops(const SplitContext& ctx, const SpanList& column) {
  std::vector<float> tops;
  for (size_t s : column) tops.push_back(ctx.top(s));
  util::sort_total(tops);
  std::vector<float> kept;
  for (float v : tops)
    if (kept.empty() || !(std::fabs(v - kept.back()) <= kSameTop)) kept.push_back(v);
  return kept;
}

// A short group of lines at the block's side of a column, cut off from the rest
// by a wide gap, belongs with the block.
void trim_near_block(Trial& t, SpanList& column, bool below_block) {
  std::vector<float> tops = column_tops(t.ctx, column);
  // Fewer than four distinct tops are left alone; four give at least three gaps, so the median
  // exists.
  if (tops.size() < 4) return;
  std::vector<float> gaps;
  for (size_t i = 1; i < tops.size(); ++i) gaps.push_back(tops[i] - tops[i - 1]);
  // A wide gap is more than four times the upper median gap between distinct tops.
  const float limit = 4 * *util::upper_median(gaps);
  std::optional<float> cut;
  for (size_t k = 1; k < tops.size() && !cut; ++k) {
    size_t i = below_block ? tops.size() - k : k;  // bottom up below the block, top down above it
    // The first wide gap found from the block's side sets the cut; spans on the block's side of it
    // are the near group.
    if (tops[i] - tops[i - 1] > limit) cut = below_block ? tops[i] : tops[i - 1];
  }
  if (!cut) return;
  auto near = [&](size_t s) { return below_block ? t.ctx.top(s) < *cut - kSameTop : t.ctx.top(s) > *cut + kSameTop; };
  size_t n_near = static_cast<size_t>(std::count_if(column.begin(), column.end(), near));
  // The near group moves only if it is at most a fifth of the column: 4 of 20 spans move, 5 of 20
  // stay.
  if (column.size() - n_near < 4 * n_near) return;
  SpanList kept;
  for (size_t s : column) (near(s) ? t.rest : kept).push_back(s);
  column = std::move(kept);
}

// Full-width material above or below the columns, as set aside by the gutters.
void find_block(Trial& t) {
  const auto n_spans = static_cast<int64_t>(t.ctx.spans.size());
  // A block is sought only when wide runs were left out or rest holds more than a fifth of all
  // spans.
  if (!t.ctx.wide_left_out && !(5 * static_cast<int64_t>(t.rest.size()) > n_spans)) return;
  auto [lo, hi] = top_range(t.ctx, t.rest);
  int64_t n = 0, below = 0, above = 0;
  for (const SpanList& c : t.columns)
    for (size_t s : c) {
      ++n;
      // below counts column spans under the lowest set-aside top, above those over the highest.
      below += t.ctx.top(s) > hi + kSameTop;
      above += t.ctx.top(s) < lo - kSameTop;
    }
  // With 50 column spans, 46 below, 2 above and 2 level with the block, 10 <= 50 passes; more than
  // a fifth level with the block ends the search.
  if (5 * (n - below - above) > n) return;
  // Columns on both sides, each with at least a tenth of the spans, are not one block with columns
  // beside it.
  if (10 * above >= n && 10 * below >= n && above > 0 && below > 0) return;
  t.block_found = true;
  // The columns are taken on the side holding more spans, below on a tie, and the other side's
  // spans go to rest.
  const bool below_block = below >= above;
  keep_only(t.ctx, t.columns, t.rest, [&](float top) { return below_block ? top > hi + kSameTop : top < lo - kSameTop; });
  for (SpanList& c : t.columns) trim_near_block(t, c, below_block);
}

// With a side, the columns keep the band between the split side's nearest set-aside spans.
void find_band(Trial& t) {
  std::vector<float> tops;
  for (const SpanList& c : t.columns)
    for (size_t s : c) tops.push_back(t.ctx.top(s));
  // m is the upper median top of the column spans, or 0.5 when there are none.
  const float m = util::upper_median(std::move(tops)).value_or(0.5f);
  float a = -FLT_MAX, b = FLT_MAX;
  for (size_t s : t.rest) {
    float top = t.ctx.top(s);
    if (!on_split_side(*t.side, top)) continue;
    // a is the nearest set-aside top on the split side above m, b the nearest below it; a side
    // with none leaves its bound unlimited.
    if (top < m) a = std::fmax(a, top);
    if (top >= m) b = std::fmin(b, top);
  }
  keep_only(t.ctx, t.columns, t.rest, [&](float top) { return a + kSameTop < top && top < b - kSameTop; });
  t.block_found = true;
}

bool column_text(const SplitContext& ctx, const SpanList& c) {
  return !c.empty() && total_width(ctx, c) > 0 && column_aligned(ctx, c) && line_like_column(ctx, c) && prose_column(ctx, c);
}

size_t least_column_size(const Trial& t) {
  if (t.side) return 5;
  // A single gutter between 0.45 and 0.55 on a page of under 41 spans whose columns all read as
  // text lowers the minimum to 3; a block side allows 5, otherwise 8.
  const bool narrow_page = t.gutters.size() == 1 && t.gutters[0] >= 0.45f && t.gutters[0] <= 0.55f &&
                           t.ctx.spans.size() < 41 &&
                           std::all_of(t.columns.begin(), t.columns.end(), [&](const SpanList& c) { return column_text(t.ctx, c); });
  return narrow_page ? 3 : 8;
}

// Beside a full-width block, a column of small print may be kept when the prose
// columns start at their gutters and are set in larger type.
bool relaxed_test(const Trial& t) {
  bool has_long_prose = false;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    const SpanList& y = t.columns[i];
    if (!prose_column(t.ctx, y)) continue;
    // A prose column right of a gutter must have its dominant left edge within 0.06 of that
    // gutter.
    if (i > 0 && (y.empty() || !(std::fabs(dominant_left_edge(t.ctx, y) - t.gutters[i - 1]) <= 0.06f))) return false;
    float hy = median_run_height(t.ctx, y);
    for (const SpanList& x : t.columns)
      if (!prose_column(t.ctx, x) && !(hy >= 1.12f * median_run_height(t.ctx, x))) return false;
    has_long_prose = has_long_prose || prose_spans(t.ctx, y) >= 6;
  }
  // At least one prose column must hold six or more prose spans.
  return has_long_prose;
}

// A narrow column of section labels beside an abstract.
bool sidebar_test(Trial& t) {
  if (t.columns.size() != 2) return false;
  SpanList& c0 = t.columns[0];
  const SpanList& c1 = t.columns[1];
  if (c0.empty() || !column_aligned(t.ctx, c0) || c1.empty()) return false;
  const SplitContext& ctx = t.ctx;
  size_t topmost = c1.front();
  for (size_t s : c1)
    if (util::total_less(ctx.top(s), ctx.top(topmost))) topmost = s;
  const bool is_abstract = letters_key(ctx, ctx.spans[topmost]) == "abstract";

  auto [lo1, hi1] = top_range(ctx, c1);
  auto [lo0, hi0] = top_range(ctx, c0);
  size_t labels = 0;
  bool others_numbers = true;
  // Left-column spans that are not short labels must be ASCII digits alone once their runs are
  // joined and trimmed.
  for (size_t s : c0) {
    if (ctx.text[s].short_label)
      ++labels;
    else
      others_numbers = others_numbers && only_ascii_digits(util::trim(joined_runs(ctx.runs, ctx.spans[s])));
  }
  // Without an abstract heading, the labels need a nested part, at least two labels, the rest
  // numbers, and the left column's tops within 0.01 of the right column's top range.
  const bool labels_ok = ctx.nested && labels >= 2 && others_numbers && lo0 >= lo1 - 0.01f && hi0 <= hi1 + 0.01f;
  if (!labels_ok && !(is_abstract && c0.size() >= 3)) return false;

  if (!prose_column(ctx, c1) || prose_spans(ctx, c1) < 6) return false;
  const float d = dominant_left_edge(ctx, c1) - t.gutters[0];
  // The right column's dominant left edge must lie from 0 to 0.1 right of the gutter.
  if (!(d >= 0 && d <= 0.1f)) return false;

  if (ctx.debug) diag::line("lines", "  a sidebar beside the abstract");
  SpanList kept;
  // Left-column spans outside the right column's vertical range, with 0.01 of slack, move to rest.
  for (size_t s : c0) (ctx.top(s) >= lo1 - 0.01f && ctx.top(s) <= hi1 + 0.01f ? kept : t.rest).push_back(s);
  c0 = std::move(kept);
  return true;
}

bool horizontal_extent_ok(const SplitContext& ctx, const SpanList& c) {
  float lo = 1, hi = 0;
  for (size_t s : c) {
    lo = std::fmin(lo, ctx.spans[s].x0);
    hi = std::fmax(hi, ctx.spans[s].x1);
  }
  // An empty column gives hi - lo = -1 and fails.
  return hi - lo >= 0.2f;
}

bool passes_column_test(const Trial& t, const SpanList& c) {
  const SplitContext& ctx = t.ctx;
  if (c.size() < t.min_spans || !(total_width(ctx, c) > 0) || !column_aligned(ctx, c)) return false;
  // In relaxed mode a non-prose column needs a horizontal reach of at least 0.2 and fewer than
  // half its spans as numbers.
  if (t.relaxed && !prose_column(ctx, c)) {
    size_t numbers = static_cast<size_t>(std::count_if(c.begin(), c.end(), [&](size_t s) { return ctx.text[s].number; }));
    return horizontal_extent_ok(ctx, c) && 2 * numbers < c.size();
  }
  // Otherwise the column must read as lines, and beside a block also as prose.
  return line_like_column(ctx, c) && (!t.side || prose_column(ctx, c));
}

bool column_tests(const Trial& t) {
  // A split found only by leaving wide runs out must also have set aside a block.
  bool ok = !(t.ctx.wide_left_out && !t.block_found) &&
            std::all_of(t.columns.begin(), t.columns.end(), [&](const SpanList& c) { return passes_column_test(t, c); });
  if (!ok && t.ctx.debug)
    diag::line("lines", fmt::format("  rejected: wide {} of {}, sizes {}, aligned {}, lines {}", t.rest.size(),
                                    t.ctx.spans.size(), split_debug::list(t.sizes()),
                                    split_debug::list(t.each(column_aligned)), split_debug::list(t.each(line_like_column))));
  return ok;
}

bool balanced(const Trial& t) {
  std::vector<size_t> sizes = t.sizes();
  const size_t v = *std::min_element(sizes.begin(), sizes.end());
  const size_t w = *std::max_element(sizes.begin(), sizes.end());
  // The smallest column needs two fifths of the largest: 10 against 25 passes, 9 against 25 fails.
  bool ok = t.sidebar || 5 * v >= 2 * w;
  // A shorter right column that starts level with the left one ends a two-column stretch.
  if (!ok && sizes.size() == 2 && v >= 12 && sizes[1] == v && 5 * v >= w)
    ok = std::fabs(topmost_run_top(t.ctx, t.columns[0]) - topmost_run_top(t.ctx, t.columns[1])) <= 0.08f;
  if (!ok && t.ctx.debug) diag::line("lines", fmt::format("  rejected: sparse column ({} against {})", v, w));
  return ok;
}

bool reach_edges(const Trial& t) {
  float page_edge = 0;
  // The last column's right edge is the rightmost run end on the page.
  for (RunRef r : t.ctx.runs) page_edge = std::fmax(page_edge, r->l + r->w);
  for (size_t i = 0; i < t.columns.size(); ++i) {
    const SpanList& c = t.columns[i];
    if ((i == 0 && t.sidebar) || (t.relaxed && !prose_column(t.ctx, c)) || c.empty()) continue;
    const float edge = i < t.gutters.size() ? t.gutters[i] : page_edge;
    size_t reaching = static_cast<size_t>(
        std::count_if(c.begin(), c.end(), [&](size_t s) { return t.ctx.spans[s].x1 >= edge - 0.08f; }));
    // At least a sixth of a column's spans must end within 0.08 of its right edge; 30 spans need
    // 5.
    if (6 * reaching < c.size()) {
      if (t.ctx.debug) diag::line("lines", fmt::format("  rejected: column does not reach its edge at {:.3f}", edge));
      return false;
    }
  }
  return true;
}

std::vector<RunRef> runs_of(const SplitContext& ctx, const SpanList& spans) {
  std::vector<RunRef> out;
  for (size_t s : spans)
    for (size_t i : ctx.spans[s].runs) out.push_back(ctx.runs[i]);
  return out;
}

}  // namespace

SpanText read_span_text(std::span<const RunRef> runs, const Span& span) {
  SpanText out;
  size_t prose_words = 0;
  out.digits = out.number = true;
  for (size_t i : span.runs) {
    std::string_view text = runs[i]->text;
    for (std::string_view word : util::words(text)) {
      size_t letters = 0;
      util::for_each_char(word, [&](char32_t c, size_t, size_t) { letters += util::is_alphabetic(c); });
      // A word counts toward prose when it has at least two alphabetic characters; more than four
      // such words across the runs make the span prose.
      prose_words += letters >= 2;
    }
    std::string_view t = util::trim(text);
    // "12" is both digits and number; "12." is a number but not digits.
    out.digits = out.digits && only_ascii_digits(t);
    while (!t.empty() && t.back() == '.') t.remove_suffix(1);
    out.number = out.number && only_ascii_digits(t);
  }
  out.prose = prose_words > 4;
  std::string joined = joined_runs(runs, span);
  // The label test reads the joined text of all runs, so a digit in any run rules it out.
  out.short_label = util::word_count(joined) <= 5 &&
                    std::none_of(joined.begin(), joined.end(), [](char c) { return c >= '0' && c <= '9'; });
  return out;
}

float dominant_left_edge(const SplitContext& ctx, const SpanList& column) {
  // An empty column reports edge 0.
  if (column.empty()) return 0;
  return dominant_edge(ctx, column, EdgeWeights(ctx, column));
}

bool column_aligned(const SplitContext& ctx, const SpanList& column) {
  const double w = total_width(ctx, column);
  if (column.empty() || w <= 0) return false;
  EdgeWeights weights(ctx, column);
  const float e = dominant_edge(ctx, column, weights);
  const EdgeWeights::Window at_e = weights.near(e);
  const double h = weights.weight(at_e);
  // The span width at the dominant edge alone may carry half the total.
  if (2 * h >= w) return true;
  // The heaviest second edge, counting only spans not already at the dominant one.
  double s = 0;
  for (size_t j : column) {
    float x = ctx.spans[j].x0;
    if (std::fabs(x - e) <= kEdgeNear) continue;
    EdgeWeights::Window at_x = weights.near(x);
    // Subtracting the overlap of the two edge windows keeps spans near both edges from counting
    // twice; windows that do not overlap give weight 0.
    EdgeWeights::Window both{std::max(at_x.lo, at_e.lo), std::min(at_x.hi, at_e.hi)};
    s = std::max(s, weights.weight(at_x) - weights.weight(both));
  }
  // Otherwise the two edges together need 70%: a dominant 0.4 and a second 0.35 of a total 1.0
  // give 0.75, which passes.
  return 10 * (h + s) >= 7 * w;
}

bool line_like_column(const SplitContext& ctx, const SpanList& column) {
  size_t k = 0, wide = 0;
  for (size_t s : column) {
    if (ctx.spans[s].x0 >= 0.9f && ctx.text[s].digits) continue;  // margin line numbers
    ++k;
    wide += ctx.spans[s].width() >= 0.08f;
  }
  // At least a third of the counted spans must be 0.08 wide or more; an empty count passes.
  return 3 * wide >= k;
}

bool prose_column(const SplitContext& ctx, const SpanList& column) {
  double prose = 0;
  for (size_t s : column)
    if (ctx.text[s].prose) prose += ctx.spans[s].width();
  // Prose spans must carry at least half the column's width; an empty column passes.
  return 2 * prose >= total_width(ctx, column);
}

std::optional<ColumnSplit> split_at_gutters(const SplitContext& ctx, std::span<const float> gutters,
                                            std::optional<BlockSide> side) {
  Trial t{ctx, gutters, side, {}, {}};
  assign(t);
  if (ctx.debug) write_columns(t);
  // A block side limits the columns to a band; without one, a block is sought from the set-aside
  // spans.
  if (side)
    find_band(t);
  else
    find_block(t);
  // The minimum size is read after the block is set aside, since it looks at the remaining
  // columns.
  t.min_spans = least_column_size(t);
  t.relaxed = side && relaxed_test(t);
  // The sidebar test runs on every trial and, when it passes, trims the left column in place.
  t.sidebar = sidebar_test(t);
  if (!t.sidebar && !column_tests(t)) return std::nullopt;
  if (!balanced(t) || !reach_edges(t)) return std::nullopt;
  // Crossing pieces and joined line pieces are handled only for an accepted split, on the columns
  // and rest by reference.
  set_aside_crossing_pieces(ctx, gutters, t.columns, t.rest);
  join_line_pieces(ctx, gutters, t.columns, t.rest);

  ColumnSplit out;
  // Columns stay left to right, each run in its span's order.
  for (const SpanList& c : t.columns) out.columns.push_back(runs_of(ctx, c));
  out.rest = runs_of(ctx, t.rest);
  return out;
}

}  // namespace vantorel::native::lines
