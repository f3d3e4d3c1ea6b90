#pragma once
// Rectangles cut out of rendered page images and pasted one under another.
#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/page.h"
#include "tables/table_snap.h"
#include "util/png.h"

namespace vantorel::table_locate {

// A box of a page image, opaque, with the page's pixel size and where the box was cut.
struct Crop {
  util::RgbaImage image;
  uint32_t left = 0, top = 0;
  uint32_t page_width = 0, page_height = 0;
};

// The box (page fractions) cut from a PNG; nothing when the image cannot be decoded or the
// cut is 8 pixels or less either way.
std::optional<Crop> crop(const pdf::Bytes& png, const Box& box);
// Writes the image's rows into an RGBA canvas `width` pixels wide from row `top`, at x = 0.
void paste(std::vector<uint8_t>& canvas, uint32_t width, const util::RgbaImage& image, uint32_t top);

}  // namespace vantorel::table_locate
