#pragma once
// One page rendered to an 8-bit PNG.
#include <cstdint>

#include "pdf/binding.h"

namespace vantorel::pdf {

struct PixelSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// Bitmaps beyond these are refused rather than attempted.
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 200'000'000;

// The image size of a page of width x height points at `scale` pixels per point: the width
// rounded (at least 1), the height keeping the aspect ratio; a page too large for the limits
// at that scale gets the largest size within them. An error text when a side would be below
// 1 pixel, or the page size is not a positive number.
[[nodiscard]] Result<PixelSize> pixel_size(float scale, float width, float height);

struct RenderedPage {
  Bytes png;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Renders on opaque white, with annotations and form fields. `label` is the page as the
// error texts name it ("render page {}: …", "encode page {}: …").
[[nodiscard]] Result<RenderedPage> render_png(const Document& doc, const Page& page, float scale, uint32_t label);

// Opens the page (`index` from 0) and renders it: the one rendering of a page, in-process
// and in the render workers alike. The error texts name the page from 1 ("get page {}: …").
[[nodiscard]] Result<RenderedPage> render_page(const Document& doc, uint16_t index, float scale);
// The same for a page numbered from 1 (0 is page 1 too), the PNG only.
[[nodiscard]] Result<Bytes> render_numbered(const Document& doc, uint32_t page, float scale);

}  // namespace vantorel::pdf
