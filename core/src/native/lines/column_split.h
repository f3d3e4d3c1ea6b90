#pragma once
// The columns of a set of text runs, found from the gutters between them: candidate
// gutters from a coverage histogram, the line pieces of every run, the spans they
// form, and the search over gutter sets.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "native/lines/run_ref.h"

namespace vantorel::native::lines {

struct ColumnSplit {
  std::vector<std::vector<RunRef>> columns;  // left to right
  std::vector<RunRef> rest;                  // runs outside every column
};

// Nothing when the runs are not set in columns. `nested` is true on a part of a
// page that was split already; `early_page` on pages 1 and 2.
std::optional<ColumnSplit> split_columns(std::span<const RunRef> runs, bool nested, bool early_page);

// One candidate gutter: a stretch of low coverage, in bins of 1/200 page width.
struct Corridor {
  unsigned bins = 0;
  float at = 0;  // middle of the stretch's lowest part
  bool operator==(const Corridor&) const = default;
};

// At most 4, widest first; equally wide ones left to right.
std::vector<Corridor> corridors(std::span<const RunRef> runs);

// The left and right edge of the piece of its line that holds a run.
struct Extent {
  float x0 = 0, x1 = 0;
};

// Mode 0 reads lines by their tops alone; mode 1 also lets a lone "," or ";" that
// sits low join the line it ends. One extent per run, in run order.
std::vector<Extent> chains(std::span<const RunRef> runs, int mode);

// The runs of one line piece.
struct Span {
  float x0 = 0, x1 = 0;      // the mode-0 piece extent of all its runs
  std::vector<size_t> runs;  // indices into the runs, increasing
  float width() const { return x1 - x0; }
};

// Runs sharing a piece extent and a top (within 0.004 of the span's first run).
std::vector<Span> make_spans(std::span<const RunRef> runs, std::span<const Extent> extents);

// What the text of a span says, read once per call and shared by every gutter test.
struct SpanText {
  bool prose = false;        // more than 4 words of at least two letters
  bool short_label = false;  // at most 5 words, no digit
  bool digits = false;       // every run only ASCII digits
  bool number = false;       // every run only ASCII digits once trailing dots are cut
};

// Shared by every gutter test of one call.
struct SplitContext {
  std::span<const RunRef> runs;
  std::vector<Span> spans;
  std::vector<SpanText> text;   // one per span
  std::vector<Extent> extents1; // mode-1 piece extents, one per run
  bool wide_left_out = false;   // corridors were found only once wide runs were left out
  bool nested = false;
  bool early_page = false;
  bool debug = false;

  float top(size_t span) const { return runs[spans[span].runs.front()]->t; }
};

SplitContext make_context(std::span<const RunRef> runs, bool nested, bool early_page, bool debug);

// The fallback's restriction: the full-width block lies above or below `at`, and
// only the other side is split.
struct BlockSide {
  enum Where { block_above, block_below } where = block_above;
  float at = 0;
};

}  // namespace vantorel::native::lines
