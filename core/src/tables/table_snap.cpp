#include "tables/table_snap.h"

#include <algorithm>
#include <cmath>

namespace vantorel::table_locate {
namespace {

// The model says the table is not here: only a table-like line in the stored box keeps it.
SnapOutcome stored_box_test(std::span<const pdf::TextRun> runs, const Box& stored) {
  for (const auto& l : lines_inside(runs, stored))
    if (l.words.size() >= 2 && column_count(l) >= 3) return {};
  return {SnapOutcome::Kind::Absent, {}};
}

// Segments more than half inside the working box (widened by 0.01 across).
void seed(Fit& fit) {
  const Box& b = fit.box;
  for (size_t i = 0; i < fit.lines.size(); ++i) {
    const float c = fit.lines[i].centre();
    if (!(b.y0 - 0.006f <= c && c <= b.y1 + 0.006f)) continue;
    for (const auto seg : fit.lines[i].segments()) {
      const Span s = span_of(seg);
      if (std::min(s.x1, b.x1 + 0.01f) - std::max(s.x0, b.x0 - 0.01f) > 0.5f * (s.x1 - s.x0))
        fit.kept.push_back({i, {seg.begin(), seg.end()}});
    }
  }
}

std::vector<Word> kept_on(const KeptWords& kept, size_t line) {
  std::vector<Word> out;
  for (const auto& k : kept)
    if (k.line == line) out.insert(out.end(), k.words.begin(), k.words.end());
  return out;
}

bool is_caption(const Fit& fit, size_t line) {
  return fit.caption == line || std::ranges::find(fit.caption_lines, line) != fit.caption_lines.end();
}

float pitch_of(const Fit& fit) {
  std::vector<float> steps;
  for (size_t i = 1; i < fit.table.size(); ++i) {
    const float d = fit.lines[fit.table[i]].centre() - fit.lines[fit.table[i - 1]].centre();
    if (d > 0.004f) steps.push_back(d);
  }
  return steps.empty() ? 0.02f : median(std::move(steps));
}

std::vector<Segment> pieces_in(const Ln& line, Span table) {
  std::vector<Segment> out;
  for (const auto seg : line.segments())
    if (overlaps(span_of(seg), table)) out.push_back(seg);
  return out;
}

// Running text of body type set flush with the table's left edge and nearly as wide.
bool flush_prose(const std::vector<Segment>& pieces, const std::vector<Word>& words, Span table, float mc, float mt) {
  if (pieces.size() != 1) return false;
  const auto piece = pieces[0];
  for (size_t i = 1; i < piece.size(); ++i)
    if (piece[i].x0 - piece[i - 1].x1 > 0.015f) return false;
  if (!(piece[0].x0 <= table.x0 + 0.02f)) return false;
  const Span s = span_of(words);
  return prose(text_of(words)) && mc >= 0.98f * mt && s.x1 - s.x0 > 0.8f * (table.x1 - table.x0);
}

void grow(Fit& fit, Span table, float pitch, int step) {
  size_t edge = step > 0 ? fit.table.back() : fit.table.front();
  for (auto cand = static_cast<ptrdiff_t>(edge) + step;; cand += step) {
    if (cand < 0 || static_cast<size_t>(cand) >= fit.lines.size()) return;
    const auto c = static_cast<size_t>(cand);
    if (is_caption(fit, c)) return;
    const Ln& line = fit.lines[c];
    const auto pieces = pieces_in(line, table);
    if (pieces.empty()) continue;
    const Ln& e = fit.lines[edge];
    const float gap = step > 0 ? line.y0 - e.y1 : e.y0 - line.y1;
    if (std::ranges::any_of(pieces, [](Segment p) { return caption_like(text_of(p)); })) return;
    if (gap > std::max(1.6f * pitch, 1.2f * type_size(e.words))) return;
    std::vector<Word> words;
    for (const auto p : pieces) words.insert(words.end(), p.begin(), p.end());
    const float mt = type_size(kept_words(fit.kept));
    const float mc = type_size(words);
    if (gap > 0.9f * pitch && mc > 1.12f * mt) return;
    const bool close = gap <= 1.2f * pitch;
    const bool taken = step > 0 && close && (prose(text_of(kept_on(fit.kept, edge))) || note_like(text_of(words)));
    if (!taken && flush_prose(pieces, words, table, mc, mt)) return;
    fit.table.push_back(c);
    for (const auto p : pieces) fit.kept.push_back({c, {p.begin(), p.end()}});
    edge = c;
  }
}

void sort_unique(std::vector<size_t>& v) {
  std::ranges::sort(v);
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Rows between the caption and the first table line, when none of them is prose.
void fill_under_caption(Fit& fit, Span table) {
  if (fit.caption_lines.empty() || fit.table.empty()) return;
  const size_t c = fit.caption_lines.back();
  const size_t f = fit.table.front();
  if (!(c < f && fit.lines[f].y0 - fit.lines[c].y1 < 0.08f)) return;
  std::vector<size_t> between;
  for (size_t i = c + 1; i < f; ++i)
    if (!pieces_in(fit.lines[i], table).empty()) between.push_back(i);
  if (std::ranges::any_of(between, [&](size_t i) { return prose(fit.lines[i].text); })) return;
  for (size_t i : between) {
    for (const auto p : pieces_in(fit.lines[i], table)) fit.kept.push_back({i, {p.begin(), p.end()}});
    fit.table.push_back(i);
  }
}

SnapOutcome box_of(const Fit& fit) {
  float top = fit.lines[fit.table.front()].y0, bottom = fit.lines[fit.table.front()].y1;
  for (size_t i : fit.table) {
    top = std::fmin(top, fit.lines[i].y0);
    bottom = std::fmax(bottom, fit.lines[i].y1);
  }
  const Span s = span_of(kept_words(fit.kept));
  return {SnapOutcome::Kind::Box,
          {std::max(s.x0 - 0.004f, 0.0f), std::max(top - 0.004f, 0.0f), std::min(s.x1 + 0.004f, 1.0f),
           std::min(bottom + 0.004f, 1.0f)}};
}

}  // namespace

std::vector<Word> kept_words(const KeptWords& kept) {
  std::vector<Word> out;
  for (const auto& k : kept) out.insert(out.end(), k.words.begin(), k.words.end());
  return out;
}

std::vector<Ln> lines_inside(std::span<const pdf::TextRun> runs, const Box& b) {
  std::vector<pdf::TextRun> inside;
  for (const auto& r : runs) {
    const float cx = r.l + r.w * 0.5f;
    const float cy = r.t + r.h * 0.5f;
    if (cx >= b.x0 && cx <= b.x1 && cy >= b.y0 && cy <= b.y1) inside.push_back(r);
  }
  return lines(inside);
}

SnapOutcome snap(const ModelAnswer& answer, std::span<const pdf::TextRun> runs, uint32_t number, const Box& stored) {
  if (answer.kind == ModelAnswer::Kind::NotPresent) return stored_box_test(runs, stored);
  Fit fit;
  fit.lines = lines(runs);
  std::erase_if(fit.lines, [](const Ln& l) { return furniture(l); });
  fit.number = number;
  fit.model = fit.box = answer.box;
  caption_line(fit);
  if (fit.caption && !caption_band(fit)) return {};
  seed(fit);
  if (fit.caption) caption_lines(fit);
  std::erase_if(fit.kept, [&](const Kept& k) { return is_caption(fit, k.line); });
  if (fit.kept.empty()) return {};
  for (const auto& k : fit.kept)
    if (fit.table.empty() || fit.table.back() != k.line) fit.table.push_back(k.line);
  widen(fit.lines, fit.table, fit.kept);

  const Span table = span_of(kept_words(fit.kept));
  const float pitch = pitch_of(fit);
  grow(fit, table, pitch, +1);
  grow(fit, table, pitch, -1);
  sort_unique(fit.table);
  fill_under_caption(fit, table);
  sort_unique(fit.table);

  if (fit.caption && !caption_cut(fit)) return {};
  if (fit.table.size() >= 3) trim(fit.lines, fit.table, fit.kept);
  widen(fit.lines, fit.table, fit.kept);
  const auto pieces = std::ranges::count_if(fit.table, [&](size_t i) {
    return std::ranges::count_if(fit.kept, [&](const Kept& k) { return k.line == i; }) >= 2;
  });
  if (pieces < 2) return {};
  return box_of(fit);
}

}  // namespace vantorel::table_locate
