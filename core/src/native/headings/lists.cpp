#include "native/headings/lists.h"

#include <cmath>
#include <optional>
#include <string>

#include "native/headings/shape.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::headings {
namespace {

constexpr size_t kProseWords = 8;
constexpr size_t kWalk = 4;  // neighbours looked at on each side

std::optional<uint32_t> item_number(std::string_view text) {
  static const util::Regex re(R"(^\s*(\d{1,2})\.\s+\S)");
  const std::string_view t = util::trim(text);
  auto m = re.search(t);
  if (!m) return std::nullopt;
  return util::digits_u32(m->str(t, 1));
}

struct LetterItem {
  std::string letters;
  uint32_t number = 0;
};

std::optional<LetterItem> letter_item(std::string_view text) {
  static const util::Regex re(R"(^\s*([A-Z]{1,3})(\d{1,2})[a-z]?\s*[:.)]\s+\S)");
  const std::string_view t = util::trim(text);
  auto m = re.search(t);
  if (!m) return std::nullopt;
  auto n = util::digits_u32(m->str(t, 2));
  if (!n) return std::nullopt;
  return LetterItem{std::string(m->str(t, 1)), *n};
}

bool adjacent(uint32_t a, uint32_t b) { return a + 1 == b || b + 1 == a; }

// The sentence above runs on: it ends in a letter, an opening bracket, a comma or a hyphen.
bool open_end(std::string_view text) {
  const char32_t c = last_char(util::trim_end(text));
  return c != 0 && (util::is_alphabetic(c) || c == '(' || c == ',' || c == '-' || c == U'–' || c == 0xAD || c == 0x02);
}

}  // namespace

bool full_and_open(const PageView& page, size_t i) {
  constexpr float kEdgeSlack = 0.01f;
  const lines::Line& l = page.lines[i];
  return l.x1 >= page.edges(l).right - kEdgeSlack && open_end(l.text);
}

bool continues_full_line(const PageView& page, size_t i) {
  if (i == 0 || !page.same_column(i, i - 1)) return false;
  const float dy = page.lines[i].y - page.lines[i - 1].y;
  return dy > 0 && dy <= 1.4f * page.p && full_and_open(page, i - 1);
}

bool wrapped_number(const PageView& page, size_t i, bool bold, bool imrad, bool spaced) {
  if (i == 0 || bold || imrad || spaced || !page.same_column(i, i - 1)) return false;
  const lines::Line& prev = page.lines[i - 1];
  return !numbered(prev.text) && util::word_count(prev.text) >= kProseWords && open_end(prev.text);
}

bool list_item(const PageView& page, size_t i) {
  const auto n = item_number(page.lines[i].text);
  if (!n) return false;
  const auto& lines = page.lines;
  const float x0 = lines[i].x0;
  const float near = 1.6f * page.p;
  auto counts = [&](size_t j) {
    const auto m = item_number(lines[j].text);
    return m && adjacent(*m, *n) && page.same_column(i, j) && std::fabs(lines[j].x0 - x0) <= 0.01f;
  };
  // Walking on passes over an indented continuation line of the same column.
  auto passes = [&](size_t j) { return page.same_column(i, j) && lines[j].x0 > x0 + 0.015f; };
  if (i > 0 && std::fabs(lines[i].y - lines[i - 1].y) <= near) {
    for (size_t j = i - 1;; --j) {
      if (counts(j)) return true;
      if (i - j >= kWalk || j == 0 || !passes(j) || std::fabs(lines[j].y - lines[j - 1].y) > near) break;
    }
  }
  if (i + 1 < lines.size() && std::fabs(lines[i + 1].y - lines[i].y) <= near) {
    for (size_t j = i + 1;; ++j) {
      if (counts(j)) return true;
      if (j - i >= kWalk || j + 1 >= lines.size() || !passes(j) || std::fabs(lines[j + 1].y - lines[j].y) > near) break;
    }
  }
  return false;
}

bool letter_list(const PageView& page, size_t i) {
  const auto item = letter_item(page.lines[i].text);
  if (!item) return false;
  const size_t from = i >= kWalk ? i - kWalk : 0;
  const size_t to = std::min(page.lines.size(), i + kWalk + 1);
  for (size_t j = from; j < to; ++j) {
    if (j == i || !page.same_column(i, j) || std::fabs(page.lines[j].x0 - page.lines[i].x0) > 0.02f) continue;
    const auto other = letter_item(page.lines[j].text);
    if (other && other->letters == item->letters && adjacent(other->number, item->number)) return true;
  }
  return false;
}

}  // namespace vantorel::native::headings
