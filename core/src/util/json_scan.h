#pragma once
// A walk over JSON text that knows where its strings are.
#include <string_view>

namespace vantorel::util {

// Calls `on(c)` for each character of JSON text that lies outside string literals (the
// quotes belong to the strings), until it returns false. True when the text ends inside a
// string.
template <class On>
bool scan_outside_strings(std::string_view text, On on) {
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (!on(c)) {
      break;
    }
  }
  return in_string;
}

}  // namespace vantorel::util
