/*
 * Finds the columns of a set of text runs from the vertical gutters between them. corridors builds
 * a 200-bin histogram of horizontal run coverage and returns low-coverage stretches as candidate
 * gutters, while chains and make_spans group runs into line pieces that make_context bundles, with
 * their text reading and mode-1 extents, for every gutter test. split_columns tries each set of
 * one or two corridors through split_at_gutters and keeps the split with the most columns. When
 * none passes, split_beside_block looks for a wide vertical gap between run tops and splits only
 * one side of it, or reads a short strip line by line.
 */
#include "native/lines/column_split.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <map>
#include <numeric>

#include <fmt/format.h>

#include "native/lines/column_split_acceptance.h"
#include "native/lines/column_split_debug.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::native::lines {
namespace {

// Coordinates are page fractions, so a bin is 1/200 of the width; corridors are only sought in
// bins 30 to 169, that is between x = 0.15 and 0.85.
constexpr size_t kBins = 200;
constexpr size_t kScanFrom = 30, kScanTo = 170;
constexpr size_t kMinRuns = 24;

// The middle of the longest stretch of least count within [i, k), the leftmost of equals.
Corridor lowest_part(const std::array<size_t, kBins>& count, size_t i, size_t k) {
  // The caller passes stretches of at least two bins, so the range is never empty.
  size_t m = *std::min_element(count.begin() + static_cast<std::ptrdiff_t>(i), count.begin() + static_cast<std::ptrdiff_t>(k));
  size_t best_start = i, best_len = 0;
  for (size_t b = i; b < k;) {
    if (count[b] != m) {
      ++b;
      continue;
    }
    size_t e = b;
    while (e < k && count[e] == m) ++e;
    // Strictly greater keeps the leftmost of equally long stretches of the least count.
    if (e - b > best_len) {
      best_start = b;
      best_len = e - b;
    }
    b = e;
  }
  // A least-count stretch starting at bin 98 and 3 bins long gives 99.5, so at = 0.4975; bins
  // holds the whole low stretch k - i, not just this part.
  float middle = static_cast<float>(best_start) + static_cast<float>(best_len) / 2.0f;
  return {static_cast<unsigned>(k - i), middle / 200.0f};
}

bool lone_separator(std::string_view text) {
  std::string_view t = util::trim(text);
  return t == ";" || t == ",";
}

struct Chain {
  std::vector<size_t> runs;
  float height = NAN;  // greatest h, NaN ignored
  float bottom = NAN;  // greatest t + h
};

// A run joins when its top is within 60% of the taller height (at least 0.004) of the chain's
// first run top, e.g. height 0.01 allows 0.006; in mode 1 a lone separator also joins if its
// bottom stays within 0.001 of the chain's bottom.
bool joins_chain(const Chain& c, const pdf::TextRun& r, std::span<const RunRef> runs, int mode) {
  float h = std::fmax(c.height, r.h);
  if (std::fabs(runs[c.runs.front()]->t - r.t) <= std::fmax(0.6f * h, 0.004f)) return true;
  return mode == 1 && lone_separator(r.text) && r.t + r.h <= c.bottom + 0.001f;
}

// Cuts one chain, left to right, where the gap to the next run is wider than
// its type allows, and gives each piece's runs the piece's extent.
void cut_chain(std::vector<size_t> chain, std::span<const RunRef> runs, std::vector<Extent>& out) {
  // The stable sort keeps the top order of runs sharing a left edge.
  std::stable_sort(chain.begin(), chain.end(), [&](size_t a, size_t b) { return util::total_less(runs[a]->l, runs[b]->l); });
  for (size_t start = 0; start < chain.size();) {
    size_t end = start + 1;
    float x1 = runs[chain[start]]->l + runs[chain[start]]->w;
    while (end < chain.size()) {
      const pdf::TextRun& a = *runs[chain[end - 1]];
      const pdf::TextRun& b = *runs[chain[end]];
      // The allowed gap is 0.8 of the taller run height but never under 0.012; with heights 0.01
      // the limit is 0.012.
      if (b.l - (a.l + a.w) > std::fmax(0.8f * std::fmax(a.h, b.h), 0.012f)) break;
      x1 = std::fmax(x1, b.l + b.w);
      ++end;
    }
    Extent e{runs[chain[start]]->l, x1};
    // Extents are indexed by run, and each run belongs to exactly one chain, so each entry is
    // written once.
    for (size_t i = start; i < end; ++i) out[chain[i]] = e;
    start = end;
  }
}

std::string corridor_list(const std::vector<Corridor>& c) {
  std::vector<std::pair<unsigned, float>> pairs;
  for (const Corridor& k : c) pairs.emplace_back(k.bins, k.at);
  return split_debug::list(pairs);
}

std::vector<RunRef> runs_where(std::span<const RunRef> runs, auto&& keep) {
  std::vector<RunRef> out;
  std::copy_if(runs.begin(), runs.end(), std::back_inserter(out), keep);
  return out;
}

// Distinct tops of the runs, top down; a top within 0.004 of the last kept one is dropped.
std::vector<float> thinned_tops(std::span<const RunRef> runs) {
  std::vector<float> tops;
  for (RunRef r : runs) tops.push_back(r->t);
  util::sort_total(tops);
  std::vector<float> kept;
  for (float t : tops)
    if (kept.empty() || !(std::fabs(t - kept.back()) < 0.004f)) kept.push_back(t);
  return kept;
}

std::vector<RunRef> runs_of_spans(const SplitContext& ctx, std::span<const size_t> spans) {
  std::vector<RunRef> out;
  for (size_t s : spans)
    for (size_t i : ctx.spans[s].runs) out.push_back(ctx.runs[i]);
  return out;
}

// The lines of a strip: its spans grouped by top, top down.
std::vector<std::vector<size_t>> strip_lines(const SplitContext& ctx, float at) {
  std::vector<size_t> spans;
  for (size_t s = 0; s < ctx.spans.size(); ++s)
    if (ctx.top(s) >= at - 0.001f) spans.push_back(s);
  std::stable_sort(spans.begin(), spans.end(), [&](size_t a, size_t b) { return util::total_less(ctx.top(a), ctx.top(b)); });
  std::vector<std::vector<size_t>> lines;
  for (size_t s : spans) {
    // A span starts a new line unless its top is within 0.004 of that line's first span.
    if (lines.empty() || !(std::fabs(ctx.top(s) - ctx.top(lines.back().front())) <= 0.004f)) lines.emplace_back();
    lines.back().push_back(s);
  }
  return lines;
}

// A few two-column lines at the foot of a page below a full-width block (a boxed
// abstract) hold too few runs for the coverage histogram, so the gutter is read
// from the lines: at least two lines of two prose pieces around one gap, the
// right pieces starting at one edge, and no line between crossing the gap.
std::optional<ColumnSplit> split_short_strip(const SplitContext& ctx, float at) {
  const std::vector<std::vector<size_t>> lines = strip_lines(ctx, at);
  // gap_lo grows to the rightmost end of a left piece and gap_hi shrinks to the leftmost start of
  // a right piece; right_lo and right_hi measure how far the right pieces' starts spread.
  float gap_lo = 0, gap_hi = 1, right_lo = 1, right_hi = 0;
  size_t pairs = 0, last = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<size_t>& l = lines[i];
    // Only lines of exactly two prose spans count as column pairs.
    if (l.size() != 2 || !ctx.text[l[0]].prose || !ctx.text[l[1]].prose) continue;
    auto [a, b] = std::minmax(l[0], l[1], [&](size_t x, size_t y) { return ctx.spans[x].x0 < ctx.spans[y].x0; });
    gap_lo = std::fmax(gap_lo, ctx.spans[a].x1);
    gap_hi = std::fmin(gap_hi, ctx.spans[b].x0);
    right_lo = std::fmin(right_lo, ctx.spans[b].x0);
    right_hi = std::fmax(right_hi, ctx.spans[b].x0);
    ++pairs;
    last = i;
  }
  const float gutter = (gap_lo + gap_hi) / 2;
  // Left pieces ending at 0.46 and 0.47 with right pieces at 0.52 and 0.521 give a 0.05 gap, a
  // 0.001 spread and gutter 0.495, which passes; fewer than two pairs, a gap under 0.01, a spread
  // over 0.005 or a gutter outside 0.3..0.7 do not.
  if (pairs < 2 || !(gap_hi - gap_lo >= 0.01f) || !(right_hi - right_lo <= 0.005f) || gutter < 0.3f || gutter > 0.7f)
    return std::nullopt;
  ColumnSplit out;
  out.columns.resize(2);
  std::vector<size_t> rest;
  for (size_t s = 0; s < ctx.spans.size(); ++s)
    if (ctx.top(s) < at - 0.001f) rest.push_back(s);
  for (size_t i = 0; i < lines.size(); ++i)
    for (size_t s : lines[i]) {
      const Span& span = ctx.spans[s];
      // Lines below the last two-piece line are not part of the strip and go to rest.
      if (i > last) {
        rest.push_back(s);
        continue;
      }
      // Any span up to the last pair that crosses the gutter, even a one-span line, rejects the
      // whole strip.
      if (span.x0 < gutter && span.x1 > gutter) return std::nullopt;
      std::vector<RunRef> runs = runs_of_spans(ctx, std::span(&s, 1));
      auto& column = out.columns[span.x0 < gutter ? 0 : 1];
      column.insert(column.end(), runs.begin(), runs.end());
    }
  out.rest = runs_of_spans(ctx, rest);
  if (ctx.debug) diag::line("lines", fmt::format("  a short two-column strip below {:.3f}, gutter {:.3f}", at, gutter));
  return out;
}

// Two columns beside a full-width block: the widest qualifying gap between tops
// is the boundary, the block above it tried before the block below.
std::optional<ColumnSplit> split_beside_block(const SplitContext& ctx) {
  std::vector<float> tops = thinned_tops(ctx.runs);
  // At least four distinct tops are needed, giving three gaps to take a median from.
  if (tops.size() < 4) return std::nullopt;
  std::vector<float> gaps;
  for (size_t i = 1; i < tops.size(); ++i) gaps.push_back(tops[i] - tops[i - 1]);
  util::sort_total(gaps);
  const float median = gaps[gaps.size() / 2];

  std::optional<ColumnSplit> chosen;
  float chosen_gap = 0;
  for (size_t l = 1; l < tops.size(); ++l) {
    float d = tops[l] - tops[l - 1];
    // A gap must be at least twice the median, e.g. 0.04 against 0.015, and strictly wider than
    // the gap of a split already found; a wider gap that yields no split leaves the earlier choice
    // in place.
    if (!(d >= 2 * median) || (chosen && !(d > chosen_gap))) continue;
    const float at = tops[l];
    for (BlockSide::Where where : {BlockSide::block_above, BlockSide::block_below}) {
      bool above = where == BlockSide::block_above;
      // With the block above, the split side is the runs at or below `at`; with it below, those
      // above.
      std::vector<RunRef> side = runs_where(ctx.runs, [&](RunRef r) { return above ? r->t >= at - 0.001f : r->t < at - 0.001f; });
      std::optional<ColumnSplit> found;
      // A side of under 12 runs is too small for the histogram; only a block above gets the
      // line-by-line reading, and a small side above a block below is skipped.
      if (side.size() < 12) {
        if (above && (found = split_short_strip(ctx, at))) {
          chosen = std::move(found);
          chosen_gap = d;
          break;
        }
        continue;
      }
      // Side corridors come widest first; the first single gutter that passes wins.
      for (const Corridor& c : corridors(side)) {
        const float gutter[] = {c.at};
        if ((found = split_at_gutters(ctx, gutter, BlockSide{where, at}))) break;
      }
      if (!found) continue;
      chosen = std::move(found);
      chosen_gap = d;
      if (ctx.debug)
        diag::line("lines", fmt::format("  split beside a full-width block ({} {:.3f}, gap {:.3f})",
                                        above ? "above" : "below", at, d));
      // A pass with the block above stops the block-below attempt for this gap.
      break;
    }
  }
  return chosen;
}

// "[12]" or "12.": a reference list's entry label.
bool entry_label(std::string_view text) {
  std::string_view t = util::trim(text);
  if (t.size() >= 3 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
  else if (t.size() >= 2 && t.back() == '.') t.remove_suffix(1);
  else return false;
  // What is left after removing the brackets or the dot must be one to four ASCII digits; "[]"
  // fails both forms.
  return !t.empty() && t.size() <= 4 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A right column's entry labels hung left of its text can leave the least coverage
// between label and text; the gutter then lies in the gap left of the labels.
float past_hanging_labels(const SplitContext& ctx, float at) {
  std::vector<float> label_x0;
  for (size_t s = 0; s < ctx.spans.size(); ++s) {
    const Span& span = ctx.spans[s];
    // Candidate labels are one-run spans whose right edge lies from 0.03 left of the gutter to
    // 0.003 right of it.
    if (span.x1 <= at + 0.003f && span.x1 >= at - 0.03f && span.runs.size() == 1 && entry_label(ctx.runs[span.runs[0]]->text))
      label_x0.push_back(span.x0);
  }
  if (label_x0.size() < 3) return at;
  auto [lo, hi] = std::minmax_element(label_x0.begin(), label_x0.end());
  // At least three labels with left edges within 0.003 of each other are needed.
  if (!(*hi - *lo <= 0.003f)) return at;
  float left_edge = 0;  // the right edge of the prose left of the labels
  for (size_t s = 0; s < ctx.spans.size(); ++s)
    if (ctx.text[s].prose && ctx.spans[s].x1 < *lo - 0.005f) left_edge = std::fmax(left_edge, ctx.spans[s].x1);
  if (!(*lo - left_edge >= 0.01f)) return at;
  // Prose ending at 0.47 and labels starting at 0.51 move the gutter to 0.49; a gap under 0.01
  // leaves it unchanged.
  return (left_edge + *lo) / 2;
}

}  // namespace

std::vector<Corridor> corridors(std::span<const RunRef> runs) {
  std::array<size_t, kBins> count{};
  for (RunRef r : runs) {
    // A run at l = 0.1 with w = 0.3 covers bins 20 to 79; the start is kept within the last bin
    // and the end within the array.
    size_t from = std::min<size_t>(util::saturating_cast<size_t>(std::floor(200.0f * r->l)), kBins - 1);
    size_t to = std::min<size_t>(util::saturating_cast<size_t>(std::ceil(200.0f * (r->l + r->w))), kBins);
    for (size_t b = from; b < to; ++b) ++count[b];
  }
  // The integer threshold is one twelfth of the runs, e.g. 60 runs allow up to 5 per low bin.
  const size_t threshold = runs.size() / 12;
  std::vector<Corridor> out;
  for (size_t i = kScanFrom; i < kScanTo;) {
    if (count[i] > threshold) {
      ++i;
      continue;
    }
    size_t k = i;
    while (k < kScanTo && count[k] <= threshold) ++k;
    // Stretches are cut at bin 170, and a one-bin dip is not a corridor.
    if (k - i >= 2) out.push_back(lowest_part(count, i, k));
    i = k;
  }
  std::stable_sort(out.begin(), out.end(), [](const Corridor& a, const Corridor& b) { return a.bins > b.bins; });
  // Keeping four bounds the gutter search to ten subsets of one or two.
  if (out.size() > 4) out.resize(4);
  return out;
}

std::vector<Extent> chains(std::span<const RunRef> runs, int mode) {
  std::vector<size_t> order(runs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorting by top and only ever extending the last chain means each chain is a contiguous stretch
  // of tops.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return util::total_less(runs[a]->t, runs[b]->t); });
  std::vector<Chain> lines;
  for (size_t i : order) {
    const pdf::TextRun& r = *runs[i];
    if (lines.empty() || !joins_chain(lines.back(), r, runs, mode)) lines.push_back({});
    Chain& c = lines.back();
    c.runs.push_back(i);
    c.height = std::fmax(c.height, r.h);
    c.bottom = std::fmax(c.bottom, r.t + r.h);
  }
  std::vector<Extent> out(runs.size());
  for (Chain& c : lines) cut_chain(std::move(c.runs), runs, out);
  return out;
}

std::vector<Span> make_spans(std::span<const RunRef> runs, std::span<const Extent> extents) {
  std::vector<Span> spans;
  std::multimap<float, size_t> by_x0;  // span index by its left edge, finite edges only
  for (size_t i = 0; i < runs.size(); ++i) {
    const Extent& e = extents[i];
    std::optional<size_t> match;
    if (std::isfinite(e.x0)) {
      // The 1e-5 key window finds candidates; the 1e-6 edge test and the 0.004 top test then
      // decide, and the lowest span index wins among matches.
      for (auto it = by_x0.lower_bound(e.x0 - 1e-5f); it != by_x0.end() && it->first <= e.x0 + 1e-5f; ++it) {
        const Span& s = spans[it->second];
        if (std::fabs(s.x0 - e.x0) < 1e-6f && std::fabs(s.x1 - e.x1) < 1e-6f &&
            std::fabs(runs[s.runs.front()]->t - runs[i]->t) <= 0.004f && (!match || it->second < *match))
          match = it->second;
      }
    }
    if (match) {
      spans[*match].runs.push_back(i);
      continue;
    }
    // A run with a non-finite left edge is never indexed, so it always forms its own span.
    if (std::isfinite(e.x0)) by_x0.emplace(e.x0, spans.size());
    spans.push_back({e.x0, e.x1, {i}});
  }
  return spans;
}

SplitContext make_context(std::span<const RunRef> runs, bool nested, bool early_page, bool debug) {
  SplitContext ctx;
  ctx.runs = runs;
  // Spans come from mode-0 extents and text is read once per span in the same order; mode-1
  // extents are kept per run for the gutter tests.
  ctx.spans = make_spans(runs, chains(runs, 0));
  for (const Span& s : ctx.spans) ctx.text.push_back(read_span_text(runs, s));
  ctx.extents1 = chains(runs, 1);
  ctx.nested = nested;
  ctx.early_page = early_page;
  ctx.debug = debug;
  return ctx;
}

std::optional<ColumnSplit> split_columns(std::span<const RunRef> runs, bool nested, bool early_page) {
  // Fewer than 24 runs never split.
  if (runs.size() < kMinRuns) return std::nullopt;
  const bool debug = diag::enabled("LINES_DEBUG");
  std::vector<Corridor> found = corridors(runs);
  bool wide_left_out = false;
  if (found.empty()) {
    // Runs at least 0.55 wide can fill every gap; when no corridor exists, the narrower runs are
    // tried alone if at least 24 remain.
    std::vector<RunRef> narrow = runs_where(runs, [](RunRef r) { return r->w < 0.55f; });
    if (narrow.size() >= kMinRuns) {
      found = corridors(narrow);
      wide_left_out = !found.empty();
    }
  }
  if (debug)
    diag::line("lines", fmt::format("{} runs, corridors {}{}", runs.size(), corridor_list(found),
                                    wide_left_out ? " (wide runs left out)" : ""));

  SplitContext ctx = make_context(runs, nested, early_page, debug);
  ctx.wide_left_out = wide_left_out;
  for (Corridor& c : found) {
    // Each gutter may move left past hanging entry labels before any split is tested.
    const float moved = past_hanging_labels(ctx, c.at);
    if (debug && moved != c.at) diag::line("lines", fmt::format("  gutter {:.4f} moved left of hanging labels to {:.4f}", c.at, moved));
    c.at = moved;
  }

  // One or two corridors at a time; a split with more columns beats any with fewer.
  std::optional<ColumnSplit> chosen;
  // With four corridors this tries the four singles and six pairs; masks of three or more are
  // skipped.
  for (unsigned mask = 1; mask < (1u << found.size()); ++mask) {
    if (std::popcount(mask) > 2) continue;
    std::vector<float> gutters;
    for (size_t b = 0; b < found.size(); ++b)
      if (mask & (1u << b)) gutters.push_back(found[b].at);
    // assign expects gutters left to right.
    util::sort_total(gutters);
    std::optional<ColumnSplit> split = split_at_gutters(ctx, gutters, std::nullopt);
    // Among splits with the same number of columns the lowest mask stays, so wider corridors are
    // preferred.
    if (split && (!chosen || split->columns.size() > chosen->columns.size())) chosen = std::move(split);
  }
  if (chosen) return chosen;
  // The block fallback runs only when no gutter set passes.
  return split_beside_block(ctx);
}

}  // namespace vantorel::native::lines
