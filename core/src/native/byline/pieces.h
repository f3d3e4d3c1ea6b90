#pragma once
// Word lists, splitting and joining as every byline reader does them.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::native::byline {

inline bool listed(std::span<const std::string_view> list, std::string_view w) {
  return std::ranges::find(list, w) != list.end();
}

// The pieces between any of the ASCII separators, empty pieces included.
inline std::vector<std::string_view> split_any(std::string_view s, std::string_view seps) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && seps.find(s[i]) == std::string_view::npos) continue;
    out.push_back(s.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

template <class Texts>
std::string join(const Texts& texts, std::string_view sep) {
  std::string out;
  bool first = true;
  for (const auto& t : texts) {
    if (!first) out += sep;
    first = false;
    out += std::string_view(t);
  }
  return out;
}

}  // namespace vantorel::native::byline
