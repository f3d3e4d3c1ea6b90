// A table's lines cut into phrases, and the test for symbols drawn rather than typed.
#include <algorithm>
#include <limits>

#include "article/article.h"
#include "tables/table_llm.h"
#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::table_llm {
namespace {

float centre(const pdf::TextRun& r) { return r.t + r.h * 0.5f; }

// The runs of one line as they were grouped, with the running values the next run is
// compared with.
struct RunLine {
  std::vector<const pdf::TextRun*> runs;
  float tallest = 0;
  float centres = 0;

  float mean() const { return centres / static_cast<float>(runs.size()); }
  void add(const pdf::TextRun* r) {
    runs.push_back(r);
    tallest = util::fmax_nan(tallest, r->h);
    centres += centre(*r);
  }
};

bool joins(const RunLine& line, const pdf::TextRun& r) {
  const float hmax = util::fmax_nan(line.tallest, r.h);
  const float off = std::fabs(centre(r) - line.mean());
  const bool tall = r.h >= 0.8f * hmax;
  // The line holds a tall run exactly when its tallest run is tall.
  const bool line_tall = line.tallest >= 0.8f * hmax;
  return off <= (tall && line_tall ? 0.5f : 0.8f) * hmax;
}

std::vector<RunLine> run_lines(std::vector<const pdf::TextRun*> runs) {
  util::stable_sort_by_float(runs, [](const pdf::TextRun* r) { return centre(*r); });
  std::vector<RunLine> lines;
  for (const auto* r : runs) {
    if (lines.empty() || !joins(lines.back(), *r)) lines.emplace_back();
    lines.back().add(r);
  }
  return lines;
}

// Cuts one line's runs (sorted by left edge) into phrases.
void cut_line(const std::vector<const pdf::TextRun*>& runs, size_t line, float page_aspect,
              std::vector<Phrase>& out) {
  std::vector<float> heights;
  float centres = 0;
  for (const auto* r : runs) {
    heights.push_back(r->h);
    centres += centre(*r);
  }
  const float medh = *util::upper_median(heights);
  const float line_mean = centres / static_cast<float>(runs.size());

  std::optional<Phrase> open;
  for (const auto* r : runs) {
    const bool sup = r->h < 0.8f * medh && centre(*r) < line_mean - 0.1f * medh;
    const float gap = open ? page_aspect * (r->l - open->x1) : std::numeric_limits<float>::max();
    if (!open || gap >= 0.8f * medh) {
      if (open) out.push_back(std::move(*open));
      open = Phrase{{{std::string(util::trim_start(r->text)), sup}}, line, r->l, r->l + r->w, r->t, r->t + r->h};
      continue;
    }
    const std::string piece =
        sup || gap < 0.08f * medh ? r->text : " " + std::string(util::trim_start(r->text));
    if (open->segs.back().sup == sup)
      open->segs.back().text += piece;
    else
      open->segs.push_back({sup ? std::string(util::trim(r->text)) : piece, sup});
    open->x1 = util::fmax_nan(open->x1, r->l + r->w);
    open->y0 = util::fmin_nan(open->y0, r->t);
    open->y1 = util::fmax_nan(open->y1, r->t + r->h);
  }
  if (open) out.push_back(std::move(*open));
}

void clean(std::vector<Phrase>& phrases) {
  for (auto& p : phrases) {
    for (auto& s : p.segs) s.text = util::collapse_ws(s.text);
    std::erase_if(p.segs, [](const Seg& s) { return s.text.empty(); });
  }
  std::erase_if(phrases, [](const Phrase& p) { return p.segs.empty(); });
}

}  // namespace

std::string Phrase::text() const {
  std::string out;
  for (const auto& s : segs) out += s.text;
  return std::string(util::trim(out));
}

std::vector<Phrase> phrases(const article::ArticleDisplayItem& item, std::span<const pdf::TextRun> runs,
                            float page_aspect) {
  const float right = item.l + item.w, bottom = item.t + item.h;
  std::vector<const pdf::TextRun*> inside;
  for (const auto& r : runs) {
    const float cx = r.l + r.w * 0.5f, cy = centre(r);
    if (!util::trim(r.text).empty() && cx >= item.l && cx <= right && cy >= item.t && cy <= bottom)
      inside.push_back(&r);
  }
  std::vector<Phrase> out;
  auto lines = run_lines(std::move(inside));
  for (size_t i = 0; i < lines.size(); ++i) {
    auto& line = lines[i].runs;
    util::stable_sort_by_float(line, [](const pdf::TextRun* r) { return r->l; });
    cut_line(line, i, page_aspect, out);
  }
  clean(out);
  return out;
}

std::vector<std::vector<size_t>> lines_of(const std::vector<Phrase>& phrases) {
  std::vector<std::vector<size_t>> groups;
  for (size_t i = 0; i < phrases.size(); ++i) {
    if (groups.empty() || phrases[groups.back().front()].line != phrases[i].line) groups.emplace_back();
    groups.back().push_back(i);
  }
  return groups;
}

std::vector<size_t> in_reading_order(const std::vector<Phrase>& phrases, std::vector<size_t> fragments) {
  util::stable_sort_by_float(fragments, [&](size_t i) { return phrases[i].x0; });
  std::ranges::stable_sort(fragments, {}, [&](size_t i) { return phrases[i].line; });
  return fragments;
}

bool drawn_glyph(const std::vector<Phrase>& phrases, std::span<const pdf::Box> shapes) {
  if (phrases.empty()) return false;
  float xmin = phrases.front().x0, xmax = phrases.front().x1;
  for (const auto& p : phrases) {
    xmin = util::fmin_nan(xmin, p.x0);
    xmax = util::fmax_nan(xmax, p.x1);
  }
  const float lo = xmin - 0.01f, hi = xmax + 0.01f;

  struct Band {
    float top, bottom;
  };
  std::vector<Band> bands;
  for (const auto& group : lines_of(phrases)) {
    Band b{phrases[group.front()].y0, phrases[group.front()].y1};
    for (size_t i : group) {
      b.top = util::fmin_nan(b.top, phrases[i].y0);
      b.bottom = util::fmax_nan(b.bottom, phrases[i].y1);
    }
    bands.push_back(b);
  }

  return std::ranges::any_of(shapes, [&](const pdf::Box& s) {
    const float width = s.right - s.left, height = s.bottom - s.top;
    const float cx = (s.left + s.right) * 0.5f, cy = (s.top + s.bottom) * 0.5f;
    // Thin tall strokes are rules, not glyphs.
    const bool glyph_shaped = width >= 0.0015f || height <= 4 * width;
    if (!(lo < cx && cx < hi) || !glyph_shaped) return false;
    return std::ranges::any_of(bands, [&](const Band& b) { return b.top <= cy && cy <= b.bottom; });
  });
}

}  // namespace vantorel::table_llm
