#pragma once
// The values of the column split's LINES_DEBUG lines, written the way a debug
// print writes them: [a, b], (a, b), floats in their shortest round-trip form
// with a decimal point, strings quoted with escapes.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vantorel::native::lines::split_debug {

std::string value(float v);  // 0.4975, 0.5, 1.0, NaN, inf
std::string value(bool v);
std::string value(std::string_view text);  // "a \"b\"\n" with escapes
template <class I>
  requires std::is_integral_v<I>
std::string value(I v) {
  return std::to_string(v);
}
template <class A, class B>
std::string value(const std::pair<A, B>& p) {
  return "(" + value(p.first) + ", " + value(p.second) + ")";
}
template <class List>
std::string list(const List& items) {
  std::string out = "[";
  for (const auto& item : items) {
    if (out.size() > 1) out += ", ";
    out += value(item);
  }
  return out + "]";
}

}  // namespace vantorel::native::lines::split_debug
