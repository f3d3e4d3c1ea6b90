#include "tables/table_pages.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "tables/table_crop.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/regex.h"
#include "util/png.h"
#include "util/unicode.h"

namespace vantorel::table_locate {
namespace {

bool has_contin(std::string_view text) { return util::to_lower(text).find("contin") != std::string::npos; }

bool crosses(std::span<const Word> words, float left, float right) {
  return std::ranges::any_of(words, [&](const Word& w) { return w.x1 > left && w.x0 < right; });
}

// The column bands of the table's rows on its own page, widened to its box.
std::vector<Span> columns_of(const std::vector<Ln>& first, const Box& box) {
  std::vector<std::vector<Span>> rows;
  std::map<size_t, size_t> counts;
  for (const auto& l : first) {
    const auto segs = l.segments();
    if (segs.size() < 2) continue;
    std::vector<Span> spans;
    for (const auto s : segs) spans.push_back(span_of(s));
    ++counts[spans.size()];
    rows.push_back(std::move(spans));
  }
  if (rows.empty()) return {};
  size_t k = 0, most = 0;
  for (const auto& [count, n] : counts)
    if (n >= most) {
      k = count;
      most = n;
    }
  std::vector<Span> spans;
  for (const auto& r : rows)
    if (r.size() == k) spans.insert(spans.end(), r.begin(), r.end());
  util::stable_sort_by_float(spans, [](const Span& s) { return s.x0; });
  std::vector<Span> bands;
  for (const auto& s : spans) {
    if (!bands.empty() && s.x0 < bands.back().x1) bands.back().x1 = std::max(bands.back().x1, s.x1);
    else bands.push_back(s);
  }
  if (bands.size() < 2) return {};
  std::vector<Span> cols;
  for (size_t i = 0; i + 1 < bands.size(); ++i)
    cols.push_back({(i == 0 ? std::min(bands[0].x0, box.x0) : bands[i].x0) - 0.01f, bands[i + 1].x0 - 0.002f});
  cols.push_back({bands.back().x0 - 0.01f, std::max(bands.back().x1, box.x1) + 0.01f});
  return cols;
}

bool fits(Segment piece, const std::vector<Span>& cols) {
  const Span s = span_of(piece);
  const float w = std::max(s.x1 - s.x0, 0.004f);
  float best = 0, sum = 0;
  for (const auto& c : cols) {
    const float o = std::max(std::min(s.x1, c.x1) - std::max(s.x0, c.x0), 0.0f);
    best = std::max(best, o);
    sum += o;
  }
  return best >= 0.6f * w || (!prose(text_of(piece)) && sum >= 0.85f * w);
}

struct Row {
  const Ln* line;
  std::vector<Segment> pieces;
  std::string text;
};

bool within_rhythm(const std::vector<Row>& rows, const Ln& line) {
  const Ln& last = *rows.back().line;
  float pitch = type_size(last.words);
  if (rows.size() > 1) {
    std::vector<float> gaps;
    for (size_t i = 1; i < rows.size(); ++i) gaps.push_back(rows[i].line->y0 - rows[i - 1].line->y1);
    pitch = std::max(median(std::move(gaps)), 0.002f);
  }
  const float limit = std::max(4.0f * pitch, 2.5f * type_size(last.words));
  return line.y0 - last.y1 <= limit;
}

bool starts_in_first_column(const Row& r, const std::vector<Span>& cols) {
  return r.pieces.size() == 1 && r.pieces[0].front().x0 < cols.front().x1;
}

// The rows found are notes set under the table, not more of its rows.
bool notes_only(const std::vector<Row>& rows, const std::vector<Span>& cols) {
  const Row& first = rows.front();
  if (!starts_in_first_column(first, cols)) return false;
  const bool note = prose(first.text) || note_pattern().test(util::trim_start(first.text)) ||
                    span_of(first.pieces[0]).x1 > cols.back().x0;
  return note && std::ranges::all_of(rows, [&](const Row& r) { return starts_in_first_column(r, cols); });
}

void say(bool debug, std::string_view text) {
  if (debug) diag::raw(text);
}

std::string cut_to(std::string_view text, size_t bytes) {
  return std::string(text.substr(0, text.size() <= bytes ? text.size() : util::floor_char_boundary(text, bytes)));
}

// Rows at the top of the next page that sit in the columns; nothing when the walk finds none.
std::vector<Row> rows_on(const std::vector<Ln>& next, uint32_t number, const Box& box,
                         const std::vector<Span>& cols, bool debug) {
  std::vector<Row> rows, held;
  for (const auto& line : next) {
    if (furniture(line)) continue;
    Row r{&line, {}, {}};
    for (const auto seg : line.segments()) {
      const Span s = span_of(seg);
      if (!(s.x1 > box.x0 - 0.02f && s.x0 < box.x1 + 0.02f)) continue;
      if (lone_number(seg) && s.x1 < box.x0 + 0.01f) continue;
      r.pieces.push_back(seg);
    }
    if (r.pieces.empty()) continue;
    std::vector<Word> words;
    for (const auto p : r.pieces) words.insert(words.end(), p.begin(), p.end());
    r.text = text_of(words);
    if (rows.empty() && (own_caption(r.text, number) || (line.words.size() <= 8 && has_contin(r.text)))) continue;
    if (caption_pattern().test(r.text)) break;
    const auto trimmed = util::trim_start(r.text);
    if (!rows.empty()) {
      if (notes_heading_pattern().test(trimmed)) break;
      const bool mark = trimmed.starts_with("*") || trimmed.starts_with("†") || trimmed.starts_with("‡") ||
                        trimmed.starts_with("§") || trimmed.starts_with("¶");
      if (r.pieces.size() == 1 && mark && util::word_count(trimmed) > 5) break;
    }
    const auto fitting = std::ranges::count_if(r.pieces, [&](Segment p) { return fits(p, cols); });
    const auto pieces = static_cast<ptrdiff_t>(r.pieces.size());
    if (3 * fitting >= 2 * pieces) {
      rows.insert(rows.end(), held.begin(), held.end());
      held.clear();
      const bool all_fit = fitting == pieces && pieces >= 2;
      if (!rows.empty() && !within_rhythm(rows, line) && !(all_fit && line.y0 - rows.back().line->y1 < 0.15f)) break;
      rows.push_back(std::move(r));
      continue;
    }
    const bool wrapped = r.pieces.size() == 1 && r.pieces[0].size() < 15 && !util::trim_end(r.text).ends_with('.') &&
                         !note_pattern().test(trimmed) && held.size() <= 1 && !rows.empty();
    if (!wrapped) {
      say(debug, "  stops at " + cut_to(r.text, 70) + "\n");
      break;
    }
    held.push_back(std::move(r));
  }
  return rows;
}

}  // namespace

bool ends_page(std::span<const pdf::TextRun> runs, const Box& box, uint32_t number) {
  std::vector<const Ln*> below;
  const auto all = lines(runs);
  for (const auto& l : all)
    if (l.y0 > box.y1 - 0.002f && !furniture(l) && !lone_number(l.words) && crosses(l.words, box.x0, box.x1))
      below.push_back(&l);
  if (below.empty()) return true;
  if (!own_caption(below.front()->text, number)) return false;
  if (!std::ranges::any_of(below, [](const Ln* l) { return has_contin(l->text); })) return false;
  for (size_t i = 1; i < below.size(); ++i)
    if (!(below[i]->y0 - below[i - 1]->y1 < 0.8f * type_size(below[i - 1]->words))) return false;
  return true;
}

std::optional<Box> continuation(std::span<const pdf::TextRun> next, uint32_t number,
                                std::span<const pdf::TextRun> current, const Box& box) {
  const bool debug = diag::enabled("LOCATE_DEBUG");
  const auto cols = columns_of(lines_inside(current, box), box);
  if (cols.empty()) {
    say(debug, "  first part: no columns\n");
    return std::nullopt;
  }
  const auto page = lines(next);
  const auto rows = rows_on(page, number, box, cols, debug);
  if (rows.empty()) {
    say(debug, "  no rows at the top\n");
    return std::nullopt;
  }
  if (notes_only(rows, cols)) {
    say(debug, "  notes only\n");
    return std::nullopt;
  }
  float top = rows.front().line->y0, bottom = rows.front().line->y1;
  std::vector<Word> words;
  for (const auto& r : rows) {
    top = std::fmin(top, r.line->y0);
    bottom = std::fmax(bottom, r.line->y1);
    for (const auto& w : r.line->words)
      if (w.x1 > box.x0 - 0.02f && w.x0 < box.x1 + 0.02f) words.push_back(w);
  }
  const Span s = span_of(words);
  return Box{std::max(s.x0 - 0.004f, 0.0f), std::max(top - 0.004f, 0.0f), std::min(s.x1 + 0.004f, 1.0f),
             std::min(bottom + 0.004f, 1.0f)};
}

std::optional<pdf::Bytes> same_table_image(const pdf::Bytes& page, const Box& box, const pdf::Bytes& next,
                                           const Box& rows) {
  const auto top = crop(page, {box.x0, std::max(box.y0, box.y1 - 0.22f), box.x1, box.y1});
  if (!top) return std::nullopt;
  const auto bottom = crop(next, {rows.x0, rows.y0, rows.x1, std::min(rows.y1, rows.y0 + 0.3f)});
  if (!bottom) return std::nullopt;
  const util::RgbaImage& upper = top->image;
  const util::RgbaImage& lower = bottom->image;
  const uint32_t width = std::max(upper.width, lower.width);
  const uint32_t height = upper.height + lower.height + 24;
  std::vector<uint8_t> canvas(size_t{width} * height * 4, 255);
  paste(canvas, width, upper, 0);
  for (uint32_t y = upper.height + 8; y < upper.height + 16; ++y)
    for (uint32_t x = 0; x < width; ++x) std::fill_n(canvas.data() + (size_t{y} * width + x) * 4, 3, uint8_t{150});
  paste(canvas, width, lower, upper.height + 24);
  auto png = util::png_encode_rgba(canvas.data(), width, height, size_t{width} * 4);
  if (!png) return std::nullopt;
  return std::move(*png);
}

}  // namespace vantorel::table_locate
