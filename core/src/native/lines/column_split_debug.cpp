/*
 * Formats floats, booleans and strings for the split's debug lines, the leaves that the header's
 * pair and list templates build on.
 */
#include "native/lines/column_split_debug.h"

#include <charconv>
#include <cmath>

#include "util/debug_form.h"

namespace vantorel::native::lines::split_debug {

std::string value(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string out(buf, r.ptr);
  // Fixed shortest form prints 1.0f as "1", so ".0" is added to keep a decimal point.
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string value(bool v) { return v ? "true" : "false"; }

std::string value(std::string_view text) { return util::debug_quoted(text); }

}  // namespace vantorel::native::lines::split_debug
