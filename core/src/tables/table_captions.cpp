// The table's own caption kept out of its box: which line it is, the band up to another
// caption between it and the model's box, the caption's further lines, and the cut at any
// other caption inside the grown table.
#include <algorithm>
#include <cmath>

#include "tables/table_snap.h"
#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::table_locate {
namespace {

std::optional<Segment> own_piece(const Ln& line, uint32_t number) {
  for (const auto seg : line.segments())
    if (own_caption(text_of(seg), number)) return seg;
  return std::nullopt;
}

size_t band_count(const Fit& fit, const Ln& line) {
  const Span band{fit.cmin - 0.02f, std::max(fit.cmax, fit.cmin + 0.3f)};
  size_t n = 0;
  for (const auto seg : line.segments())
    if (!lone_number(seg) && overlaps(span_of(seg), band)) ++n;
  return n;
}

float right_of(const Ln& line) { return span_of(line.words).x1; }

// Left edge of the first segment that is not a lone number; 0 when there is none.
float text_start(const Ln& line) {
  for (const auto seg : line.segments())
    if (!lone_number(seg)) return seg.front().x0;
  return 0.0f;
}

bool ends_sentence(std::string_view text) {
  const auto t = util::trim_end(text);
  return t.ends_with('.') || t.ends_with(':');
}

// Rules of a line following the caption, in order: true when the caption has ended before `j`.
bool caption_ends(const Fit& fit, size_t p, size_t j) {
  const Ln& lp = fit.lines[p];
  const Ln& lj = fit.lines[j];
  const float x1 = fit.box.x1;
  const float r = right_of(lp);
  const float size = type_size(lp.words);
  if (r < std::max(x1, fit.cmax) - 0.08f) return true;
  const float gap = lj.y0 - lp.y1;
  if (gap >= 0.6f * size) {
    if (lj.words.size() >= 7 && r < x1 - 0.04f) return true;
    if (gap >= 1.8f * size) return true;
  }
  if (ends_sentence(lp.text)) return true;
  if (std::fabs(type_size(lj.words) - size) >= 0.3f * size) return true;
  if (lj.words.size() >= 2 && column_count(lj) >= 3) return true;
  if (band_count(fit, lj) != 1) return true;
  if (std::fabs(text_start(lj) - fit.cmin) >= 0.015f) return true;
  if (!fit.kept.empty() && fit.kept.front().line > *fit.caption + 1 && j == fit.kept.front().line) return true;
  return r < right_of(lj) - 0.02f;
}

bool foreign_caption(const Fit& fit, size_t line, Span table) {
  if (line == *fit.caption) return false;
  return std::ranges::any_of(fit.lines[line].segments(),
                             [&](Segment s) { return overlaps(span_of(s), table) && caption_like(text_of(s)); });
}

void keep_lines(Fit& fit, auto&& keep) {
  std::erase_if(fit.table, [&](size_t l) { return !keep(l); });
  std::erase_if(fit.kept, [&](const Kept& k) { return !keep(k.line); });
}

}  // namespace

void caption_line(Fit& fit) {
  float best = 0;
  for (size_t i = 0; i < fit.lines.size(); ++i) {
    const auto piece = own_piece(fit.lines[i], fit.number);
    if (!piece) continue;
    const float c = fit.lines[i].centre();
    const float d = std::min(std::fabs(c - fit.model.y0), std::fabs(c - fit.model.y1));
    if (fit.caption && !(d < best)) continue;
    best = d;
    fit.caption = i;
    fit.cmin = span_of(*piece).x0;
    fit.cmax = span_of(*piece).x1;
  }
  if (fit.caption) fit.above = fit.lines[*fit.caption].centre() < (fit.model.y0 + fit.model.y1) * 0.5f;
}

bool caption_band(Fit& fit) {
  const Ln& cap = fit.lines[*fit.caption];
  const float cc = cap.centre();
  const Span across{fit.model.x0 - 0.01f, fit.model.x1 + 0.01f};
  std::optional<size_t> intruder;
  for (size_t i = 0; i < fit.lines.size(); ++i) {
    if (i == *fit.caption) continue;
    const Ln& l = fit.lines[i];
    const float c = l.centre();
    const bool between = fit.above ? (cc < c && c < fit.model.y0 + 0.01f) : (fit.model.y1 - 0.01f < c && c < cc);
    if (!between || !foreign_caption(fit, i, across)) continue;
    if (!intruder) {
      intruder = i;
      continue;
    }
    const float y = fit.lines[*intruder].y0;
    if (fit.above ? util::total_less(l.y0, y) : !util::total_less(l.y0, y)) intruder = i;
  }
  if (!intruder) return true;
  const Ln& other = fit.lines[*intruder];
  fit.box = fit.above ? Box{0.03f, cap.y1, 0.97f, other.y0} : Box{0.03f, other.y1, 0.97f, cap.y0};
  return fit.box.y1 - fit.box.y0 >= 0.02f;
}

void caption_lines(Fit& fit) {
  const size_t cap = *fit.caption;
  fit.caption_lines = {cap};
  size_t p = cap;
  const Ln& first = fit.lines[cap];
  if (first.words.size() <= 2 && cap + 1 < fit.lines.size()) {
    const Ln& next = fit.lines[cap + 1];
    if (band_count(fit, next) == 1 && next.y0 - first.y1 < 3.0f * type_size(first.words)) {
      p = cap + 1;
      fit.caption_lines.push_back(p);
    }
  }
  for (size_t j = p + 1; j < fit.lines.size() && !caption_ends(fit, p, j); ++j) {
    fit.caption_lines.push_back(j);
    p = j;
  }
}

bool caption_cut(Fit& fit) {
  const Span table = span_of(kept_words(fit.kept));
  const size_t cap = *fit.caption;
  const auto below = std::ranges::find_if(fit.table, [&](size_t l) { return l > cap && foreign_caption(fit, l, table); });
  if (below != fit.table.end()) {
    const size_t cut = *below;
    keep_lines(fit, [&](size_t l) { return l < cut; });
  }
  const auto above = std::find_if(fit.table.rbegin(), fit.table.rend(),
                                  [&](size_t l) { return l < cap && foreign_caption(fit, l, table); });
  if (above != fit.table.rend()) {
    const size_t cut = *above;
    keep_lines(fit, [&](size_t l) { return l > cut; });
  }
  if (fit.table.empty()) return false;

  const Ln& c = fit.lines[cap];
  const bool under = fit.box.y1 - c.y1 >= c.y0 - fit.box.y0;
  auto same_side = [&](size_t l) { return under ? l > cap : l < cap; };
  if (std::ranges::count_if(fit.table, same_side) >= 2) keep_lines(fit, same_side);
  return true;
}

}  // namespace vantorel::table_locate
