#pragma once
// The words every reader starts from: PDF bytes, text runs with their boxes, rendered
// pages and the sink that receives them.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vantorel::pdf {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// One run of text with its box in fractions of the displayed page (top-left origin).
struct TextRun {
  std::string text;
  float l = 0, t = 0, w = 0, h = 0;
};
Json to_json(const TextRun& run);
Json to_json(const std::vector<TextRun>& runs);

// One rendered page.
struct PageImage {
  Bytes png;                  // 8-bit PNG (RGB when opaque, else RGBA), width x height
  std::string text;           // repaired plain text
  std::vector<TextRun> runs;  // repaired like text
  uint32_t page = 0;          // from 1
  uint32_t width = 0;
  uint32_t height = 0;
};

// Called once per page, in order, with the page and the number of pages this run renders.
// It runs on the rasteriser's own thread, outside the PDF lock.
using PageSink = std::function<void(const PageImage& page, uint32_t total)>;
// Renders one page (numbered from 1) of the run's document at a scale, to a PNG.
using PageRender = std::function<Result<Bytes>(uint32_t page, float scale)>;

}  // namespace vantorel::pdf
