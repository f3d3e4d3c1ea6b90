#pragma once
// The measures the body-text pass reads: the document's line pitch, the median line
// height of each line's block, the lowest body-size line of each column, and where a
// line stands relative to a boundary at which the body stops.
#include <cstdint>
#include <map>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "native/lines/lines.h"

namespace vantorel::native::text {

// A place at which the body stops: page, column and top.
struct Boundary {
  uint32_t page = 0;
  uint8_t column = 0;
  float top = 0;
};

class BodyMeasures {
 public:
  BodyMeasures(std::span<const std::vector<lines::Line>> pages, float text_height);

  float text_height() const { return text_height_; }
  // Typical distance between prose lines over the document; 0.02 without evidence.
  float pitch() const { return pitch_; }
  // The median height of the line's block; its own height when unknown.
  float block_height(const lines::Line& line) const;
  bool body_size(const lines::Line& line) const;
  // The top of the lowest body-size line of that page's column.
  const float* column_bottom(uint32_t page, uint8_t column) const;
  // Whether the line is read before the boundary: lines to the right of it count only
  // at body size, lines to the left of it also when they are of body size.
  bool lies_before(const lines::Line& line, const Boundary& b) const;

 private:
  using BlockKey = std::tuple<uint32_t, uint8_t, uint32_t>;  // page, column, top's bits
  static BlockKey key_of(uint32_t page, uint8_t column, float top);

  float text_height_ = 0;
  float pitch_ = 0.02f;
  std::map<BlockKey, float> block_heights_;
  std::map<std::pair<uint32_t, uint8_t>, float> column_bottoms_;
};

// Typical distance between successive lines of more than seven words (step 0.008 to 0.05).
float document_pitch(std::span<const std::vector<lines::Line>> pages);
// The upper median of a page's successive top differences in (0.004, 0.05); 0.02 without one.
float page_pitch(std::span<const lines::Line> lines);

}  // namespace vantorel::native::text
