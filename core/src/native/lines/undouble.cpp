#include "native/lines/undouble.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/unicode.h"

namespace vantorel::native::lines {
namespace {

// The first half of a doubled text ("Results" of "ResultsResults" or
// "Results Results"), when the run holds more characters than its box has room for.
std::optional<std::string> candidate(const pdf::TextRun& run) {
  std::string_view s = util::trim_end(run.text);
  size_t n = util::char_count(s);
  size_t k = (n + 1) / 2;
  std::string_view head = util::first_chars(s, k);
  std::string_view first = util::trim_end(head);
  if (first.empty() || first != util::last_chars(s, n - k)) return std::nullopt;
  if (util::char_count(first) < 2) return std::nullopt;
  // A character takes about 0.65 x its height; 2^-23 guards a zero height.
  if (!(static_cast<float>(n) >= 1.6f * run.w / std::fmax(0.65f * run.h, 1.1920929e-7f))) return std::nullopt;
  return std::string(head);
}

// A maximal stretch of at least 4 letters.
bool has_word(std::string_view s) {
  size_t stretch = 0;
  bool found = false;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) {
    stretch = util::is_alphabetic(c) ? stretch + 1 : 0;
    if (stretch >= 4) found = true;
  });
  return found;
}

// Drops a tail of 12 or more characters that already occurs earlier in the run.
void drop_repeated_tail(std::string& text) {
  std::string_view s = util::trim_end(text);
  size_t n = util::char_count(s);
  if (n < 24) return;
  for (size_t m = n / 2; m >= 12; --m) {
    std::string_view head = util::first_chars(s, n - m);
    std::string_view tail = util::trim_start(util::last_chars(s, m));
    if (head.find(tail) != std::string_view::npos) {
      text = std::string(head);
      return;
    }
  }
}

}  // namespace

std::optional<std::vector<pdf::TextRun>> undouble(const std::vector<pdf::TextRun>& runs) {
  std::vector<std::pair<size_t, std::string>> found;
  size_t worded = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (auto c = candidate(runs[i])) {
      worded += has_word(*c);
      found.emplace_back(i, std::move(*c));
    }
  }
  if (found.size() <= 2 || worded <= 1) return std::nullopt;
  std::vector<pdf::TextRun> out = runs;
  for (auto& [i, text] : found) out[i].text = std::move(text);
  for (auto& run : out) drop_repeated_tail(run.text);
  return out;
}

}  // namespace vantorel::native::lines
