#include "native/text/body_measures.h"

#include <algorithm>
#include <bit>
#include <set>

#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::native::text {
namespace {

// The element at index count/2 of the sorted values, or the fallback for none.
float median_or(std::vector<float> values, float fallback) { return util::upper_median(std::move(values)).value_or(fallback); }

// Lines of a page's column, sorted by top.
std::vector<const lines::Line*> column_lines(std::span<const lines::Line> lines, uint8_t column) {
  std::vector<const lines::Line*> out;
  for (const auto& l : lines)
    if (l.column == column) out.push_back(&l);
  std::ranges::stable_sort(out, [](const lines::Line* a, const lines::Line* b) { return util::total_less(a->y, b->y); });
  return out;
}

}  // namespace

float page_pitch(std::span<const lines::Line> lines) {
  std::vector<float> diffs;
  for (size_t i = 1; i < lines.size(); ++i) {
    const float d = lines[i].y - lines[i - 1].y;
    if (d > 0.004f && d < 0.05f) diffs.push_back(d);
  }
  return median_or(std::move(diffs), 0.02f);
}

float document_pitch(std::span<const std::vector<lines::Line>> pages) {
  std::vector<float> contributions;
  for (const auto& page : pages) {
    std::vector<float> diffs;
    const lines::Line* prev = nullptr;
    for (const auto& l : page) {
      if (util::word_count(l.text) <= 7) continue;
      if (prev) {
        const float d = l.y - prev->y;
        if (d > 0.008f && d < 0.05f) diffs.push_back(d);
      }
      prev = &l;
    }
    if (diffs.size() > 3) contributions.push_back(median_or(std::move(diffs), 0));
  }
  return median_or(std::move(contributions), 0.02f);
}

BodyMeasures::BlockKey BodyMeasures::key_of(uint32_t page, uint8_t column, float top) {
  return {page, column, std::bit_cast<uint32_t>(top)};
}

BodyMeasures::BodyMeasures(std::span<const std::vector<lines::Line>> pages, float text_height)
    : text_height_(text_height), pitch_(document_pitch(pages)) {
  for (const auto& page : pages) {
    std::set<uint8_t> columns;
    for (const auto& l : page) columns.insert(l.column);
    for (uint8_t c : columns) {
      const auto sorted = column_lines(page, c);
      std::vector<float> diffs;
      for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i]->y - sorted[i - 1]->y > 0.004f) diffs.push_back(sorted[i]->y - sorted[i - 1]->y);
      const float split = diffs.empty() ? 0.027f : 1.8f * median_or(diffs, 0);
      size_t start = 0;
      for (size_t i = 0; i <= sorted.size(); ++i) {
        if (i < sorted.size() && (i == 0 || sorted[i]->y - sorted[i - 1]->y <= split)) continue;
        std::vector<float> heights;
        for (size_t k = start; k < i; ++k) heights.push_back(sorted[k]->h);
        const float h = median_or(std::move(heights), 0);
        for (size_t k = start; k < i; ++k) block_heights_[key_of(sorted[k]->page, c, sorted[k]->y)] = h;
        start = i;
      }
    }
  }
  for (const auto& page : pages)
    for (const auto& l : page) {
      if (!body_size(l)) continue;
      auto [it, fresh] = column_bottoms_.try_emplace({l.page, l.column}, l.y);
      if (!fresh) it->second = util::fmax_nan(it->second, l.y);
    }
}

float BodyMeasures::block_height(const lines::Line& line) const {
  const auto it = block_heights_.find(key_of(line.page, line.column, line.y));
  return it == block_heights_.end() ? line.h : it->second;
}

bool BodyMeasures::body_size(const lines::Line& line) const {
  return text_height_ <= 0 || block_height(line) >= 0.95f * text_height_;
}

const float* BodyMeasures::column_bottom(uint32_t page, uint8_t column) const {
  const auto it = column_bottoms_.find({page, column});
  return it == column_bottoms_.end() ? nullptr : &it->second;
}

bool BodyMeasures::lies_before(const lines::Line& line, const Boundary& b) const {
  if (line.page != b.page) return line.page < b.page;
  const bool above = line.y < b.top - 0.001f;
  if (line.column == b.column) return above;
  if (line.column > b.column) return above && body_size(line);
  return above || body_size(line);
}

}  // namespace vantorel::native::text
