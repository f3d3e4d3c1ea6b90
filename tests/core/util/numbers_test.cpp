/*
 * Tests strict integer parsing, digit captures over any Unicode decimal digits, saturating
 * float-to-integer casts, and NaN-aware float sorting, min, max, median and rounding.
 */
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <limits>

#include "util/floats.h"

namespace u = vantorel::util;

TEST(Numbers, ParseUnsigned) {
  EXPECT_EQ(u::parse_u32("42"), 42u);
  EXPECT_EQ(u::parse_u32("+7"), 7u);
  // 4294967295 is the largest uint32_t, so one more must fail rather than wrap.
  EXPECT_EQ(u::parse_u32("4294967295"), 4294967295u);
  EXPECT_FALSE(u::parse_u32("4294967296"));
  EXPECT_FALSE(u::parse_u32("-1"));
  EXPECT_FALSE(u::parse_u32(""));
  EXPECT_FALSE(u::parse_u32("+"));
  // A leading '+' is accepted, but not '-', leading white space or a fraction.
  EXPECT_FALSE(u::parse_u32(" 1"));
  EXPECT_FALSE(u::parse_u32("1.5"));
  EXPECT_EQ(u::parse_u16("65535"), 65535);
  EXPECT_FALSE(u::parse_u16("65536"));
  EXPECT_EQ(u::parse_u64("18446744073709551615"), std::numeric_limits<uint64_t>::max());
}

TEST(Numbers, DigitCapturesByUnicodeValue) {
  EXPECT_EQ(u::digits_u32("\u0661\u0662"), 12u);  // Arabic-Indic
  EXPECT_EQ(u::digits_u32("０７"), 7u);            // full-width
  EXPECT_EQ(u::digits_u32("12"), 12u);
  EXPECT_FALSE(u::digits_u32("1a"));
  EXPECT_FALSE(u::digits_u32(""));
  // Eleven digits is beyond uint32_t, so this fails instead of wrapping.
  EXPECT_FALSE(u::digits_u32("99999999999"));
}

TEST(Numbers, SaturatingCasts) {
  // NaN and negatives clamp to 0, too-large values and infinity clamp to the maximum, and
  // fractions truncate toward zero (3.99 gives 3).
  EXPECT_EQ(u::sat_u32(std::nan("")), 0u);
  EXPECT_EQ(u::sat_u32(-5.0), 0u);
  EXPECT_EQ(u::sat_u32(1e20), 4294967295u);
  EXPECT_EQ(u::sat_u32(INFINITY), 4294967295u);
  EXPECT_EQ(u::sat_u32(3.99), 3u);
  EXPECT_EQ(u::sat_i32(-1e20), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(u::saturating_cast<uint16_t>(70000.0f), 65535);
  EXPECT_EQ(u::sat_u64(1e30), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(u::count_u32(7), 7u);
  EXPECT_EQ(u::count_u32(size_t{1} << 40), 4294967295u);
}

TEST(Floats, TotalOrderSortsNaNLast) {
  std::vector<float> v{2.0f, NAN, -0.0f, 0.0f, -INFINITY, 1.0f};
  u::sort_total(v);
  EXPECT_EQ(v[0], -INFINITY);
  // Total order puts -0.0 before +0.0 and NaN after everything, at index 5.
  EXPECT_TRUE(std::signbit(v[1]));
  EXPECT_FALSE(std::signbit(v[2]));
  EXPECT_TRUE(std::isnan(v[5]));
}

TEST(Floats, MinMaxMedianRound) {
  std::vector<double> v{3, NAN, 1, 2};
  EXPECT_EQ(*u::nan_min(v), 1);
  EXPECT_EQ(*u::nan_max(v), 3);
  EXPECT_FALSE(u::nan_min(std::vector<double>{NAN}));
  // Sorted, this is 1, 2, 3, 4; the upper of the two middle values is 3.
  EXPECT_EQ(*u::upper_median(std::vector<double>{4, 1, 3, 2}), 3);
  EXPECT_FALSE(u::upper_median(std::vector<double>{}));
  EXPECT_EQ(u::round_half_away(2.5), 3);
  EXPECT_EQ(u::round_half_away(-2.5), -3);
  // This is the largest double below 0.5; floor(x + 0.5) would round it up to 1.
  EXPECT_EQ(u::round_half_away(0.49999999999999994), 0);
}
