#pragma once
// Pieces of lines that run across a gutter are taken out of the columns, so the
// line builder keeps such lines whole: a column span whose line piece (with its
// trailing comma) crosses a gutter, and on title pages every span that continues
// a set-aside piece on its own level.
#include <span>
#include <vector>

#include "native/lines/column_split_acceptance.h"

namespace vantorel::native::lines {

// Moves to `rest` every column span whose first run's mode-1 piece crosses a gutter.
void set_aside_crossing_pieces(const SplitContext& ctx, std::span<const float> gutters, std::vector<SpanList>& columns,
                               SpanList& rest);

// On early pages, grows `rest` line by line with the column spans that join a
// set-aside piece, pass after pass until one moves nothing.
void join_line_pieces(const SplitContext& ctx, std::span<const float> gutters, std::vector<SpanList>& columns,
                      SpanList& rest);

// Whether column span `s` continues piece `q`: on its level (or a footnote marker
// beside its punctuation), close, and with every gutter between them bridged by
// a span of `rest` on the same level.
bool joins_piece(const SplitContext& ctx, std::span<const float> gutters, const SpanList& rest, size_t s, size_t q);

}  // namespace vantorel::native::lines
