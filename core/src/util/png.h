#pragma once
// 8-bit PNG files: a fast encoder for page images and a decoder.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/result.h"

namespace vantorel::util {

// Encodes width x height RGBA pixels whose rows lie `stride` bytes apart; an image opaque
// throughout is written as RGB (colour type 2), a quarter less to compress. Speed over size:
// zlib level 1 with the SUB filter costs a third of the default settings per page.
[[nodiscard]] Result<std::vector<uint8_t>> png_encode_rgba(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride);

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // rows of width x 4 bytes, no padding
};

// Any PNG, converted to 8-bit RGBA.
[[nodiscard]] Result<RgbaImage> png_decode_rgba(std::span<const uint8_t> png);

}  // namespace vantorel::util
