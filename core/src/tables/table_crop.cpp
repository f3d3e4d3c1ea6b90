#include "tables/table_crop.h"

#include <algorithm>

#include "util/numbers.h"

namespace vantorel::table_locate {

std::optional<Crop> crop(const pdf::Bytes& png, const Box& box) {
  auto image = util::png_decode_rgba(png);
  if (!image) return std::nullopt;
  const auto W = static_cast<float>(image->width), H = static_cast<float>(image->height);
  // NaN and negative edges become 0.
  const auto x0 = util::saturating_cast<uint32_t>(std::max(box.x0 * W, 0.0f));
  const auto y0 = util::saturating_cast<uint32_t>(std::max(box.y0 * H, 0.0f));
  const auto x1 = util::saturating_cast<uint32_t>(std::min(box.x1 * W, W));
  const auto y1 = util::saturating_cast<uint32_t>(std::min(box.y1 * H, H));
  if (!(x1 > x0 + 8 && y1 > y0 + 8)) return std::nullopt;
  Crop out{{x1 - x0, y1 - y0, {}}, x0, y0, image->width, image->height};
  out.image.pixels.reserve(size_t{out.image.width} * out.image.height * 4);
  for (uint32_t y = y0; y < y1; ++y) {
    const uint8_t* row = image->pixels.data() + (size_t{y} * image->width + x0) * 4;
    for (uint32_t x = 0; x < out.image.width; ++x, row += 4)
      out.image.pixels.insert(out.image.pixels.end(), {row[0], row[1], row[2], 255});
  }
  return out;
}

void paste(std::vector<uint8_t>& canvas, uint32_t width, const util::RgbaImage& image, uint32_t top) {
  for (uint32_t y = 0; y < image.height; ++y)
    std::copy_n(image.pixels.data() + size_t{y} * image.width * 4, size_t{image.width} * 4,
                canvas.data() + (size_t{top + y} * width) * 4);
}

}  // namespace vantorel::table_locate
