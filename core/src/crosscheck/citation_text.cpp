#include "crosscheck/citation_text.h"

#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel {
namespace {

namespace u = util;

// The accented letters folded to plain ASCII; every other letter keeps its lower case.
char plain_letter(char32_t c) {
  if ((c >= 0xE0 && c <= 0xE5) || c == 0x101) return 'a';
  if (c == 0xE7 || c == 0x107 || c == 0x10D) return 'c';
  if (c == 0x111) return 'd';
  if ((c >= 0xE8 && c <= 0xEB) || c == 0x113) return 'e';
  if (c == 0x11F) return 'g';
  if ((c >= 0xEC && c <= 0xEF) || c == 0x12B) return 'i';
  if (c == 0x142) return 'l';
  if (c == 0xF1) return 'n';
  if ((c >= 0xF2 && c <= 0xF6) || c == 0xF8 || c == 0x14D) return 'o';
  if (c == 0x15B || c == 0x15F || c == 0x161) return 's';
  if ((c >= 0xF9 && c <= 0xFC) || c == 0x16B) return 'u';
  if (c == 0xFD || c == 0xFF) return 'y';
  if (c == 0x17A || c == 0x17C || c == 0x17E) return 'z';
  return 0;
}

bool quantity_char(char32_t c, bool percent) {
  return u::is_ascii_digit(c) || c == '+' || c == ',' || c == '-' || c == '.' || c == U'\u2212' || c == U'\u00b1' ||
         (percent && c == '%');
}

}  // namespace

std::string citation_fold(std::string_view text) {
  std::string out;
  u::for_each_char(text, [&](char32_t c, size_t, size_t) {
    const std::string lower = u::lower_char(c);
    const char32_t l = lower.empty() ? c : u::first_char(lower);
    if (const char plain = plain_letter(l)) {
      out += plain;
    } else if (u::is_alphanumeric(l)) {
      u::append_utf8(out, l);
    }
  });
  return out;
}

bool is_capital(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && u::is_uppercase(c)); }

std::string capital_initials(std::string_view text) {
  std::string out;
  for (std::string_view word : u::words(text)) {
    const char32_t c = u::first_char(word);
    if (is_capital(c)) u::append_utf8(out, c);
  }
  return out;
}

bool follows_quantity(std::string_view text, size_t at, bool percent) {
  std::string_view before = text.substr(0, std::min(at, text.size()));
  while (before.ends_with(' ')) before.remove_suffix(1);
  // The last piece after any white space; empty when the match opens the text or a line.
  size_t piece = before.size();
  while (piece > 0) {
    const size_t prev = u::floor_char_boundary(before, piece - 1);
    size_t i = prev;
    if (u::is_white_space(u::next_char(before, i))) break;
    piece = prev;
  }
  const std::string_view last = before.substr(piece);
  if (last.empty()) return false;
  bool all = true;
  u::for_each_char(last, [&](char32_t c, size_t, size_t) { all = all && quantity_char(c, percent); });
  return all;
}

}  // namespace vantorel

namespace vantorel::crosscheck {

std::string flatten_lines(std::string_view text) {
  static const util::Regex kLineNo(R"((?m)^\s*\d{1,3}\s+|\s+\d{1,3}\s*$)");
  const std::string kept = kLineNo.replace_all(text, "");
  std::string out;
  for (std::string_view word : util::words(kept)) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::string tail(std::string_view text, size_t n) {
  std::string_view t = util::trim(text);
  if (util::char_count(t) <= n) return std::string(t);
  t = util::trim_start(util::last_chars(t, n));
  if (const size_t space = t.find(' '); space != std::string_view::npos) t = util::trim_start(t.substr(space + 1));
  return std::string(t);
}

}  // namespace vantorel::crosscheck
