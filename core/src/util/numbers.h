#pragma once
// Integer parsing that never throws, and saturating float-to-integer casts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace vantorel::util {

// ASCII decimal with an optional leading "+"; the value must fit. Nothing else is accepted.
std::optional<uint16_t> parse_u16(std::string_view s);
std::optional<uint32_t> parse_u32(std::string_view s);
std::optional<uint64_t> parse_u64(std::string_view s);

// Reads a run of Unicode decimal digits (a `\d` capture) by each digit's value.
// Nothing when the text is empty, holds a non-digit, or overflows.
std::optional<uint64_t> digits_value(std::string_view s);
std::optional<uint32_t> digits_u32(std::string_view s);

// Float to integer the way a saturating cast does it: NaN is 0, values below
// the range give the minimum, above it the maximum; the fraction is dropped.
template <class Int, class F>
Int saturating_cast(F value) {
  static_assert(std::is_integral_v<Int> && std::is_floating_point_v<F>);
  if (std::isnan(value)) return 0;
  constexpr auto lo = std::numeric_limits<Int>::min();
  constexpr auto hi = std::numeric_limits<Int>::max();
  if (value <= static_cast<F>(lo)) return lo;
  if (value >= static_cast<F>(hi)) return hi;  // hi may round up when widened; >= keeps it in range
  return static_cast<Int>(value);
}

inline uint32_t sat_u32(double v) { return saturating_cast<uint32_t>(v); }
inline int32_t sat_i32(double v) { return saturating_cast<int32_t>(v); }
inline uint64_t sat_u64(double v) { return saturating_cast<uint64_t>(v); }
inline size_t sat_usize(double v) { return saturating_cast<size_t>(v); }

// A size as a 32-bit count, capped at the largest one.
inline uint32_t count_u32(size_t n) {
  return n > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(n);
}

}  // namespace vantorel::util
