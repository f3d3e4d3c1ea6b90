/*
 * Parses unsigned integers from text without throwing: plain ASCII digits go through one template
 * per width, while Unicode decimal digits are decoded from UTF-8 and valued one by one, and both
 * refuse any input whose value would overflow.
 */
#include "util/numbers.h"

#include "util/unicode.h"

namespace vantorel::util {
namespace {

template <class T>
std::optional<T> parse_unsigned(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  T v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    T d = static_cast<T>(c - '0');
    // The bound is tested before multiplying, so v * 10 + d never wraps. For uint16_t, v = 6553
    // with d = 6 gives (65535 - 6) / 10 = 6552 and refuses 65536, while d = 5 gives 6553 and
    // accepts 65535.
    if (v > (std::numeric_limits<T>::max() - d) / 10) return std::nullopt;
    v = static_cast<T>(v * 10 + d);
  }
  return v;
}

}  // namespace

std::optional<uint16_t> parse_u16(std::string_view s) { return parse_unsigned<uint16_t>(s); }
std::optional<uint32_t> parse_u32(std::string_view s) { return parse_unsigned<uint32_t>(s); }
std::optional<uint64_t> parse_u64(std::string_view s) { return parse_unsigned<uint64_t>(s); }

std::optional<uint64_t> digits_value(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  size_t i = 0;
  while (i < s.size()) {
    // Undecodable bytes come back as U+FFFD, which has no digit value, so they fail here too.
    int d = digit_value(next_char(s, i));
    if (d < 0) return std::nullopt;
    auto ud = static_cast<uint64_t>(d);
    if (v > (std::numeric_limits<uint64_t>::max() - ud) / 10) return std::nullopt;
    v = v * 10 + ud;
  }
  return v;
}

std::optional<uint32_t> digits_u32(std::string_view s) {
  auto v = digits_value(s);
  if (!v || *v > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

}  // namespace vantorel::util
