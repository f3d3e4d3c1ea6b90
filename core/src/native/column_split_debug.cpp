/*
 * Renders values as text for column-split debug output. Floats appear in fixed notation with ".0"
 * added when whole, and NaN and signed infinities are spelled out. Booleans appear as true or
 * false, and strings are double-quoted with escapes.
 */
#include "native/column_split_debug.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "util/unicode.h"

namespace vantorel::native::lines::split_debug {

std::string value(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  // Fixed notation never uses an exponent; only the bytes up to r.ptr are used.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string out(buf, r.ptr);
  // A whole value such as 2 becomes "2.0", so it always reads as a float.
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string value(bool v) { return v ? "true" : "false"; }

std::string value(std::string_view text) {
  std::string out = "\"";
  util::for_each_char(text, [&](char32_t c, size_t, size_t) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (util::is_control(c))
          out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c));
        else
          util::append_utf8(out, c);
    }
  });
  return out + "\"";
}

}  // namespace vantorel::native::lines::split_debug
