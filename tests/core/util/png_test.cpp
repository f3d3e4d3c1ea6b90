// The PNG encoder and decoder.
#include <gtest/gtest.h>

#include "util/png.h"

namespace u = vantorel::util;

constexpr size_t kColourType = 25;  // in the IHDR chunk

// 3 x 2 pixels in rows of 16 bytes: the 4 padding bytes of each row must not leak in, and an
// image opaque throughout loses only its alpha channel.
TEST(Png, RoundTripHonoursTheRowStrideAndDropsAnOpaqueAlpha) {
  for (bool opaque : {false, true}) {
    SCOPED_TRACE(opaque ? "opaque" : "translucent");
    std::vector<uint8_t> rows(32, 0xAB);
    for (uint8_t i = 0; i < 12; ++i) {
      const bool alpha = i % 4 == 3;
      rows[i] = alpha && opaque ? 0xFF : i;
      rows[16 + i] = alpha && opaque ? 0xFF : static_cast<uint8_t>(100 + i);
    }
    auto png = u::png_encode_rgba(rows.data(), 3, 2, 16);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ((*png)[kColourType], opaque ? 2 : 6);
    auto image = u::png_decode_rgba(*png);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    std::vector<uint8_t> want;
    for (size_t row : {0, 16})
      for (size_t i = 0; i < 12; ++i) want.push_back(rows[row + i]);
    EXPECT_EQ(image->pixels, want);
  }
}

TEST(Png, BadInputIsAnError) {
  uint8_t px[8] = {};
  EXPECT_FALSE(u::png_encode_rgba(px, 0, 1, 4));
  EXPECT_FALSE(u::png_encode_rgba(px, 2, 1, 4));  // stride shorter than a row
  EXPECT_FALSE(u::png_encode_rgba(nullptr, 1, 1, 4));
  const uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
  EXPECT_FALSE(u::png_decode_rgba(junk));
  EXPECT_FALSE(u::png_decode_rgba({}));
}
