#include "native/headings/page.h"

#include <algorithm>
#include <cmath>

#include "native/headings/shape.h"
#include "native/text/text.h"
#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::native::headings {
namespace {

constexpr size_t kLineWords = 5;  // "more than five words" sets the right edge

// Element ⌊n / d⌋ of the sorted values; `fallback` for none.
float sorted_at(std::vector<float> v, size_t d, float fallback) {
  if (v.empty()) return fallback;
  util::sort_total(v);
  return v[v.size() / d];
}

}  // namespace

float line_spacing(std::span<const lines::Line> lines) {
  std::vector<float> gaps;
  for (size_t k = 1; k < lines.size(); ++k) {
    const float gap = lines[k].y - lines[k - 1].y;
    if (gap > 0.004f && gap < 0.05f) gaps.push_back(gap);
  }
  return sorted_at(std::move(gaps), 2, 0.02f);
}

std::vector<ColumnEdges> column_edges(std::span<const lines::Line> lines) {
  uint8_t last = 0;
  for (const lines::Line& l : lines) last = std::max(last, l.column);
  std::vector<ColumnEdges> out;
  for (size_t c = 0; c <= last; ++c) {
    std::vector<float> lefts, rights, all_rights;
    for (const lines::Line& l : lines) {
      if (l.column != c) continue;
      lefts.push_back(l.x0);
      all_rights.push_back(l.x1);
      if (util::word_count(l.text) > kLineWords) rights.push_back(l.x1);
    }
    ColumnEdges e;
    e.left = sorted_at(std::move(lefts), 10, 0.0f);
    e.right = sorted_at(std::move(rights), 2, 1.0f);
    e.width = util::nan_max(all_rights).value_or(0.0f) - e.left;
    out.push_back(e);
  }
  return out;
}

PageView::PageView(uint32_t page, std::span<const lines::Line> lines, std::span<const std::string> emphasised)
    : page(page), lines(lines), p(line_spacing(lines)), columns(column_edges(lines)), emphasised(emphasised) {}

float PageView::width_of(const lines::Line& l) const { return std::fmax(edges(l).width, 0.01f); }

bool PageView::emphasised_line(std::string_view key) const {
  return std::ranges::any_of(emphasised, [&](const std::string& k) { return same_line(k, key); });
}

bool PageView::same_size(std::string_view a, std::string_view b) const {
  constexpr float kSizeSlack = 0.5f;  // half a point is still the same type
  const std::string ka = text::alnum_key(a), kb = text::alnum_key(b);
  std::vector<float> of_a, of_b;
  for (const auto& [key, size] : sizes) {
    if (same_line(key, ka)) of_a.push_back(size);
    if (same_line(key, kb)) of_b.push_back(size);
  }
  if (of_a.empty() || of_b.empty()) return true;
  return std::ranges::any_of(
      of_a, [&](float x) { return std::ranges::any_of(of_b, [&](float y) { return std::fabs(x - y) <= kSizeSlack; }); });
}

}  // namespace vantorel::native::headings
