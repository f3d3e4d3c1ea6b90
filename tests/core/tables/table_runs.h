#pragma once
// Synthetic pages for the table readers: words placed by hand, in page fractions, and
// plain page images.
#include <string>
#include <utility>
#include <vector>

#include "pdf/page.h"
#include "util/png.h"
#include "util/unicode.h"

namespace vantorel::test {

inline constexpr float kCharWidth = 0.006f;

inline pdf::TextRun word(std::string text, float l, float t, float h = 0.01f) {
  const auto w = static_cast<float>(util::char_count(text)) * kCharWidth;
  return {std::move(text), l, t, w, h};
}

// Words of one line at the left edges given; a cell's words are spaced one gap apart.
inline void cell(std::vector<pdf::TextRun>& out, const std::string& text, float l, float t, float h = 0.01f) {
  float x = l;
  for (auto piece : util::words(text)) {
    out.push_back(word(std::string(piece), x, t, h));
    x = out.back().l + out.back().w + 0.004f;
  }
}

inline void row(std::vector<pdf::TextRun>& out, float t, const std::vector<std::pair<float, std::string>>& cells,
                float h = 0.01f) {
  for (const auto& [l, text] : cells) cell(out, text, l, t, h);
}

// A PNG of one colour.
inline pdf::Bytes solid_png(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = 255;
  }
  return *util::png_encode_rgba(px.data(), w, h, size_t{w} * 4);
}

}  // namespace vantorel::test
