#pragma once
// Whether one set of gutters splits the spans of a page into acceptable columns:
// spans assigned to columns or set aside, full-width blocks and a label sidebar
// recognised, every column tested for column text, balance and right edges.
#include <optional>
#include <span>
#include <vector>

#include "native/lines/column_split.h"

namespace vantorel::native::lines {

// Span indices of one column, in context order.
using SpanList = std::vector<size_t>;

std::optional<ColumnSplit> split_at_gutters(const SplitContext& ctx, std::span<const float> gutters,
                                            std::optional<BlockSide> side);

SpanText read_span_text(std::span<const RunRef> runs, const Span& span);

// The left edge carrying the most span width (within 0.025); later spans win ties.
float dominant_left_edge(const SplitContext& ctx, const SpanList& column);
// Most of the column's width starts at its dominant edge, or 70% at it and one
// other edge (an indent).
bool column_aligned(const SplitContext& ctx, const SpanList& column);
// At least a third of its spans (margin numbers aside) are 0.08 wide or more.
bool line_like_column(const SplitContext& ctx, const SpanList& column);
// At least half its width is prose; an empty column counts as prose.
bool prose_column(const SplitContext& ctx, const SpanList& column);

}  // namespace vantorel::native::lines
