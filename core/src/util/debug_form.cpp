/*
 * Builds the quoted debug form of a text and of a list of texts. The text is walked by decoded
 * character, so multi-byte characters pass through whole while quotes, backslashes and control
 * characters become escapes.
 */
#include "util/debug_form.h"

#include <fmt/format.h>

#include "util/unicode.h"

namespace vantorel::util {

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for_each_char(text, [&](char32_t c, size_t, size_t) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (is_control(c))
          out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c));
        else
          append_utf8(out, c);
    }
  });
  out += '"';
  return out;
}

std::string debug_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_quoted(texts[i]);
  }
  out += ']';
  return out;
}

}  // namespace vantorel::util
