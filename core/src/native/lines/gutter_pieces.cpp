/*
 * Moves spans that belong to lines running across a gutter from the column lists into the
 * set-aside list rest. set_aside_crossing_pieces tests each span's geometry alone;
 * join_line_pieces, only on early pages, seeds a piece list from short spans already in rest and
 * keeps moving column spans that joins_piece ties to a piece, each moved span becoming a piece in
 * turn. Levels and heights come from a span's tallest run, crossing tests from the extents1 boxes.
 */
#include "native/lines/gutter_pieces.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>

#include "native/lines/column_split_debug.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::native::lines {
namespace {

constexpr float kSlack = 0.003f;

// A span crosses only if it reaches more than 0.003 past the gutter on both sides; edges touching
// it don't count.
bool crosses(float x0, float x1, float gutter) { return x0 < gutter - kSlack && x1 > gutter + kSlack; }

const pdf::TextRun& tallest_run(const SplitContext& ctx, const Span& span) {
  const pdf::TextRun* best = ctx.runs[span.runs.front()];
  // The negated less-than lets a later run of equal height win; front() is read first, so a span
  // needs at least one run.
  for (size_t i : span.runs)
    if (!util::total_less(ctx.runs[i]->h, best->h)) best = ctx.runs[i];
  return *best;
}

bool every_run(const SplitContext& ctx, const Span& span, auto&& test) {
  return std::all_of(span.runs.begin(), span.runs.end(), [&](size_t i) { return test(util::trim(ctx.runs[i]->text)); });
}

bool lone_punctuation(std::string_view t) { return t == "," || t == "." || t == ":" || t == ";"; }

bool tiny_punctuation(const SplitContext& ctx, const Span& span) {
  return span.width() <= 0.02f && every_run(ctx, span, lone_punctuation);
}

bool marker_text(const SplitContext& ctx, const Span& span) {
  if (span.runs.size() != 1) return false;
  std::string_view t = util::trim(ctx.runs[span.runs.front()]->text);
  if (util::char_count(t) > 4) return false;
  bool ok = true;
  util::for_each_char(t, [&](char32_t c, size_t, size_t) {
    ok = ok && (util::is_ascii_digit(c) || c == '*' || c == ',' || c == U'\u2020' || c == U'\u2021' || c == U'\u00a7');
  });
  return ok;
}

bool has_alphanumeric(std::string_view s) {
  bool found = false;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { found = found || util::is_alphanumeric(c); });
  return found;
}

// A set-aside span that later column spans may continue: a short piece of
// words or numbers, or a lone punctuation mark.
bool is_piece(const SplitContext& ctx, const Span& span) {
  // Spans up to 0.3 wide with a letter or digit in some run, or a lone comma, period, colon or
  // semicolon no wider than 0.02.
  if (span.width() <= 0.3f &&
      std::any_of(span.runs.begin(), span.runs.end(), [&](size_t i) { return has_alphanumeric(ctx.runs[i]->text); }))
    return true;
  return tiny_punctuation(ctx, span);
}

// Some span of `rest` near the level `top` crosses the gutter in mode 1 (over all its runs).
bool bridged(const SplitContext& ctx, const SpanList& rest, float gutter, float top, float height) {
  return std::any_of(rest.begin(), rest.end(), [&](size_t w) {
    const Span& span = ctx.spans[w];
    // Only spans whose tallest run's top lies within height of the level count; the negated test
    // also rejects NaN.
    if (!(std::fabs(tallest_run(ctx, span).t - top) <= height)) return false;
    float x0 = FLT_MAX, x1 = -FLT_MAX;
    for (size_t i : span.runs) {
      x0 = std::fmin(x0, ctx.extents1[i].x0);
      x1 = std::fmax(x1, ctx.extents1[i].x1);
    }
    return crosses(x0, x1, gutter);
  });
}

std::string joined_text(const SplitContext& ctx, const Span& span) {
  std::string out;
  for (size_t i : span.runs) out += ctx.runs[i]->text;
  return out;
}

}  // namespace

void set_aside_crossing_pieces(const SplitContext& ctx, std::span<const float> gutters, std::vector<SpanList>& columns,
                               SpanList& rest) {
  for (SpanList& column : columns) {
    SpanList keep;
    for (size_t s : column) {
      const Extent& e = ctx.extents1[ctx.spans[s].runs.front()];
      bool across = std::any_of(gutters.begin(), gutters.end(), [&](float g) { return crosses(e.x0, e.x1, g); });
      (across ? rest : keep).push_back(s);
    }
    column = std::move(keep);
  }
}

bool joins_piece(const SplitContext& ctx, std::span<const float> gutters, const SpanList& rest, size_t s, size_t q) {
  const Span& S = ctx.spans[s];
  const Span& Q = ctx.spans[q];
  const pdf::TextRun& rs = tallest_run(ctx, S);
  const pdf::TextRun& rq = tallest_run(ctx, Q);
  const float hs = rs.h, ts = rs.t, hp = rq.h, tp = rq.t;
  const float height = std::fmax(hs, hp);
  // Negative when the spans overlap: S at 0.40 to 0.45 and Q at 0.47 to 0.50 give max(-0.10, 0.02)
  // = 0.02.
  const float gap = std::fmax(S.x0 - Q.x1, Q.x0 - S.x1);
  const bool digits = ctx.text[s].digits;
  const bool q_tiny = tiny_punctuation(ctx, Q), s_tiny = tiny_punctuation(ctx, S);

  // A footnote marker sits higher than the comma that follows it.
  const bool marker = q_tiny && !s_tiny && marker_text(ctx, S) && gap <= 0.004f && tp - ts <= 2 * (hs + hp) && ts < tp;
  // Same level means tops within 0.6 of the taller height (at least 0.004), or S is tiny
  // punctuation whose top lies between Q's top and Q's top plus its height.
  const bool level = std::fabs(tp - ts) <= std::fmax(0.6f * height, 0.004f) || (s_tiny && tp <= ts && ts <= tp + hp);
  bool allowed = marker;
  // Level spans of digits join only as a marker; off level, a non-digit span still joins a tiny
  // punctuation piece whose top lies at or below its own, within its height.
  if (level)
    allowed = digits ? marker : true;
  else if (q_tiny && !(tp < ts) && tp <= ts + hs && !digits)
    allowed = true;
  // Spans more than three heights apart never join: with height 0.01 the gap may be at most 0.03.
  if (!allowed || !(gap <= 3 * height)) return false;

  // lo and hi bound the empty stretch between the two spans; any gutter inside it must be bridged
  // by a set-aside span on S's level.
  const float lo = S.x0 < Q.x1 ? S.x1 : Q.x1;
  const float hi = S.x0 < Q.x1 ? Q.x0 : S.x0;
  return std::all_of(gutters.begin(), gutters.end(), [&](float g) {
    return !(lo < g && g < hi) || bridged(ctx, rest, g, ts, height);
  });
}

void join_line_pieces(const SplitContext& ctx, std::span<const float> gutters, std::vector<SpanList>& columns,
                      SpanList& rest) {
  if (!ctx.early_page) return;
  SpanList pieces;
  for (size_t s : rest)
    if (is_piece(ctx, ctx.spans[s])) pieces.push_back(s);
  // A pass that moves nothing ends the loop; every move shrinks a column, so passes cannot go on
  // forever.
  for (bool moved = true; moved;) {
    moved = false;
    for (SpanList& column : columns) {
      const size_t known = pieces.size();  // pieces joined in this column wait for the next one
      SpanList keep, joined;
      for (size_t s : column) {
        bool joins = std::any_of(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(known),
                                 [&](size_t q) { return joins_piece(ctx, gutters, rest, s, q); });
        (joins ? joined : keep).push_back(s);
      }
      for (size_t s : joined) {
        // Joined spans become pieces themselves, so a line running across several gutters is
        // pulled out one link per column or pass.
        pieces.push_back(s);
        rest.push_back(s);
        if (ctx.debug)
          diag::line("lines", "  joined: " + split_debug::value(std::string_view(joined_text(ctx, ctx.spans[s]))));
      }
      moved = moved || !joined.empty();
      column = std::move(keep);
    }
  }
}

}  // namespace vantorel::native::lines
