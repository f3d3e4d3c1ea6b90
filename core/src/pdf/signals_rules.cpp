#include "pdf/signals_rules.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "util/floats.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::pdf {
namespace {

namespace u = util;

constexpr size_t kMaxMarks = 2000;
constexpr size_t kMaxMergedBoxes = 20000;
constexpr float kTouchSlack = 0.012f;

float clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

// Every character of the line, white space included.
std::string text_of(std::span<const ScanChar> line) {
  std::string text;
  for (const auto& c : line) u::append_utf8(text, c.code);
  return text;
}

// Effective size × 10, rounded half away from zero; negative sizes give 0.
uint32_t size_key(double size) {
  const double k = std::round(size * 10.0);
  return k > 0 ? u::sat_u32(k) : 0;
}

bool apart(const Box& r, const Box& b) {
  return r.right < b.left - kTouchSlack || b.right < r.left - kTouchSlack || r.bottom < b.top - kTouchSlack ||
         b.bottom < r.top - kTouchSlack;
}

Box union_of(const Box& a, const Box& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Rules and hairlines (too thin) and page-sized backgrounds (too large) form no region.
bool takes_part(const Box& b) {
  const float w = b.width(), h = b.height();
  return std::min(w, h) >= 0.0015f && w * h <= 0.9f;
}

// A subset's name carries a tag of six capitals and "+" (ABCDEF+Cambria); two subsets of
// one font, or a subset and the whole font, are one typeface.
std::string_view typeface(std::string_view font) {
  constexpr size_t kTag = 6;
  if (font.size() <= kTag || font[kTag] != '+') return font;
  const bool tag = std::all_of(font.begin(), font.begin() + kTag, [](char c) { return c >= 'A' && c <= 'Z'; });
  return tag ? font.substr(kTag + 1) : font;
}

}  // namespace

bool is_bold_font(std::string_view font) {
  const std::string name = u::to_lower(font);
  return name.find("bold") != std::string::npos || name.find("black") != std::string::npos || name.ends_with("-b");
}

std::vector<std::pair<size_t, size_t>> baseline_lines(std::span<const ScanChar> chars, SizeOf size_of) {
  std::vector<std::pair<size_t, size_t>> lines;
  size_t start = 0;
  for (size_t i = 1; i < chars.size(); ++i) {
    const double jump = std::fabs(chars[i].baseline - chars[i - 1].baseline);
    const double size = size_of == SizeOf::font ? chars[i].font_size : chars[i].effective_size;
    if (jump > 0.6 * std::fmax(size, 1.0)) {
      lines.emplace_back(start, i);
      start = i;
    }
  }
  if (!chars.empty()) lines.emplace_back(start, chars.size());
  return lines;
}

std::optional<std::string> bold_line(std::span<const ScanChar> line) {
  size_t counted = 0, bold = 0;
  std::string_view last_font;
  bool last_bold = false;
  for (const auto& c : line) {
    if (u::is_white_space(c.code)) continue;
    ++counted;
    if (counted == 1 || c.font != last_font) last_font = c.font, last_bold = is_bold_font(c.font);
    bold += last_bold;
  }
  if (counted < 3) return std::nullopt;
  const std::string text = text_of(line);
  const size_t words = u::word_count(text);
  if (words < 1 || words > 10) return std::nullopt;
  if (static_cast<double>(bold) / static_cast<double>(counted) < 0.6) return std::nullopt;
  return u::collapse_ws(text);
}

std::optional<std::string> bold_start(std::span<const ScanChar> line) {
  constexpr size_t kMaxHeadWords = 12;
  // A colon ends a label and its value ("Funding: …"), not a head.
  auto stop = [](char32_t c) { return c == '.' || c == '?' || c == '!'; };
  size_t end = 0, counted = 0;
  char32_t last = 0;
  for (; end < line.size(); ++end) {
    const ScanChar& c = line[end];
    if (u::is_white_space(c.code)) continue;
    if (!is_bold_font(c.font)) break;
    ++counted;
    last = c.code;
  }
  if (counted < 3 || end == line.size()) return std::nullopt;
  if (!stop(last)) {
    if (!stop(line[end].code)) return std::nullopt;
    last = line[end++].code;
  }
  const bool runs_on = std::ranges::any_of(line.subspan(end), [](const ScanChar& c) { return u::is_alphabetic(c.code); });
  std::string head = u::collapse_ws(text_of(line.first(end)));
  const size_t words = u::word_count(head);
  if (!runs_on || words > kMaxHeadWords) return std::nullopt;
  return head;
}

std::optional<LineFont> line_font(std::span<const ScanChar> line) {
  std::map<std::pair<std::string_view, uint32_t>, size_t> tally;
  for (const auto& c : line)
    if (!u::is_white_space(c.code)) ++tally[{typeface(c.font), size_key(c.effective_size)}];
  std::string text = u::collapse_ws(text_of(line));
  if (text.empty() || tally.empty()) return std::nullopt;
  // Keys ascend, so taking every count at least as high leaves ties with the greatest key.
  auto best = tally.begin();
  for (auto it = tally.begin(); it != tally.end(); ++it)
    if (it->second >= best->second) best = it;
  const auto& [font, key] = best->first;
  return LineFont{std::move(text), std::string(font), static_cast<float>(key) / 10.0f, is_bold_font(font)};
}

std::optional<Extent> extent_of(std::span<const float> xs, std::span<const float> ys) {
  auto finite = [](float v) { return std::isfinite(v); };
  if (xs.empty() || ys.empty() || !std::ranges::all_of(xs, finite) || !std::ranges::all_of(ys, finite))
    return std::nullopt;
  const auto [x0, x1] = std::ranges::minmax(xs);
  const auto [y0, y1] = std::ranges::minmax(ys);
  return Extent{x0, y0, x1, y1};
}

std::optional<Box> displayed_box(const Extent& e, float width, float height, uint8_t rotation) {
  const float w = u::fmax_nan(width, 1.f), h = u::fmax_nan(height, 1.f);
  const bool quarter = rotation == 1 || rotation == 3;
  const float d1 = quarter ? w : h, d2 = quarter ? h : w;
  const float a = clamp01((d1 - e.y1) / d1), b = clamp01((e.x1 - e.x0) / d2), c = clamp01((e.y1 - e.y0) / d1),
              d = clamp01(e.x0 / d2);
  float left = d, top = a, bw = b, bh = c;
  switch (rotation) {
    case 1: left = clamp01(1 - a - c), top = d, bw = c, bh = b; break;
    case 2: left = clamp01(1 - d - b), top = clamp01(1 - a - c); break;
    case 3: left = a, top = clamp01(1 - d - b), bw = c, bh = b; break;
    default: break;
  }
  if (bw <= 0 && bh <= 0) return std::nullopt;
  return Box{left, top, std::min(1.f, left + bw), std::min(1.f, top + bh)};
}

bool is_mark(const Box& b) {
  const float w = b.width(), h = b.height();
  return w <= 0.025f && h <= 0.015f && std::max(w, h) >= 0.002f;
}

std::vector<Box> merge_regions(std::span<const Box> boxes) {
  std::vector<Box> regions;
  for (Box b : boxes.first(std::min(boxes.size(), kMaxMergedBoxes))) {
    if (!takes_part(b)) continue;
    // A region that touches takes b into it and leaves the list (the last one fills its
    // place); the grown box then looks again from the first region.
    for (size_t i = 0; i < regions.size();) {
      if (apart(regions[i], b)) {
        ++i;
        continue;
      }
      b = union_of(b, regions[i]);
      regions[i] = regions.back();
      regions.pop_back();
      i = 0;
    }
    regions.push_back(b);
  }
  std::erase_if(regions, [](const Box& r) { return !(r.width() >= 0.05f && r.height() >= 0.03f); });
  u::stable_sort_by_float(regions, [](const Box& r) { return r.top; });
  return regions;
}

std::optional<Artwork> artwork_of(std::span<const DrawnObject> objects, float width, float height, uint8_t rotation) {
  const double page_area = double(u::fmax_nan(width, 1.f)) * double(u::fmax_nan(height, 1.f));
  Artwork art;
  double image_share = 0;
  std::vector<Box> boxes;
  for (const auto& object : objects) {
    if (object.kind == DrawnObject::Kind::path) ++art.paths;  // counted even when its bounds are unreadable
    if (!object.extent) continue;
    const Extent& e = *object.extent;
    if (object.kind == DrawnObject::Kind::image)
      image_share += std::fabs(double(e.x1 - e.x0) * double(e.y1 - e.y0)) / page_area;
    auto box = displayed_box(e, width, height, rotation);
    if (!box) continue;
    if (is_mark(*box) && art.marks.size() < kMaxMarks) art.marks.push_back(*box);
    boxes.push_back(*box);
  }
  if (image_share == 0 && art.paths == 0) return std::nullopt;
  art.image_area = static_cast<float>(std::min(image_share, 1.0));
  art.regions = merge_regions(boxes);
  return art;
}

LinkBox link_box(float left, float top, float right, float bottom, float width, float height) {
  const float w = u::fmax_nan(width, 1.f), h = u::fmax_nan(height, 1.f);
  if (left > right) std::swap(left, right);
  if (bottom > top) std::swap(bottom, top);
  return {left / w, 1 - top / h, (right - left) / w, (top - bottom) / h};
}

}  // namespace vantorel::pdf
