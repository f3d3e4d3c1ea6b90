// The small word tests of the body-text pass: term lists, keyword terms, and whether a
// line of numbers still reads as a sentence.
#include <algorithm>
#include <array>

#include "native/text/body_text.h"
#include "util/unicode.h"

namespace vantorel::native::text {
namespace {

bool ends_with_any(std::string_view s, std::string_view chars) {
  return !s.empty() && chars.find(s.back()) != std::string_view::npos;
}

// A word of digits and number punctuation, once its brackets are taken off.
bool numeric_word(std::string_view w) {
  while (!w.empty() && (w.front() == '(' || w.front() == '[')) w.remove_prefix(1);
  while (!w.empty() && (w.back() == ')' || w.back() == ']')) w.remove_suffix(1);
  if (w.empty()) return false;
  bool ok = true;
  util::for_each_char(w, [&](char32_t c, size_t, size_t) {
    if (!(util::is_ascii_digit(c) || c == U'.' || c == U',' || c == U'%' || c == U'-' || c == U'\u2212' ||
          c == U'\u2013'))
      ok = false;
  });
  return ok;
}

// A numeric word ending a list item ("12.1," after its closing brackets) does not run on.
bool ends_item(std::string_view w) {
  while (!w.empty() && (w.back() == ')' || w.back() == ']')) w.remove_suffix(1);
  return ends_with_any(w, ",;");
}

// Three numeric words in a row, none closing an item (a bare bracket is no number).
bool numeric_run(const std::vector<std::string_view>& words) {
  size_t start = 0;
  while (words.size() - start >= 3) {
    size_t k = 0;
    while (k < 3 && numeric_word(words[start + k]) && !ends_item(words[start + k]))
      ++k;
    if (k == 3) return true;
    start += k + 1;
  }
  return false;
}

size_t letters_in(std::string_view w) {
  size_t n = 0;
  util::for_each_char(w, [&](char32_t c, size_t, size_t) { n += util::is_alphabetic(c) ? 1 : 0; });
  return n;
}

// The word trimmed of non-letters at both ends, lower-cased.
std::string letter_core(std::string_view w) {
  const auto u = util::to_u32(w);
  size_t a = 0, b = u.size();
  while (a < b && !util::is_alphabetic(u[a])) ++a;
  while (b > a && !util::is_alphabetic(u[b - 1])) --b;
  return util::to_lower(util::to_utf8(std::u32string_view(u).substr(a, b - a)));
}

bool function_word(std::string_view w) {
  static constexpr std::array<std::string_view, 27> kWords = {
      "and", "or",  "but",  "the", "a",    "an",  "of",   "in",      "to",    "for",   "with", "at",   "by",
      "from", "was", "were", "is",  "are",  "not", "than", "whereas", "while", "this",  "that", "as",   "on",
      "respectively"};
  const std::string core = letter_core(w);
  return std::ranges::find(kWords, core) != kWords.end();
}

}  // namespace

bool terms_line(std::string_view text, std::string_view separator) {
  if (separator.empty() || text.find(separator) == std::string_view::npos) return false;
  if (ends_with_any(util::trim_end(text), ".:")) return false;
  size_t from = 0;
  while (true) {
    const size_t at = text.find(separator, from);
    const std::string_view piece = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
    if (util::word_count(piece) > 6) return false;
    if (at == std::string_view::npos) return true;
    from = at + separator.size();
  }
}

bool keyword_term_line(std::string_view text) {
  const std::string_view t = util::trim(text);
  const size_t n = util::word_count(t);
  if (t.find(';') != std::string_view::npos || n == 0 || n > 5) return false;
  size_t i = 0;
  const char32_t first = util::next_char(t, i);
  const bool letter = (first < 0x80 && ((first >= U'A' && first <= U'Z') || (first >= U'a' && first <= U'z'))) ||
                      (first >= 0xAA && util::is_alphabetic(first));
  return letter && !ends_with_any(t, ".:?!,");
}

bool reads_as_sentence(std::string_view text) {
  const auto words = util::words(text);
  if (numeric_run(words)) return false;
  size_t separators = 0, functions = 0, long_words = 0;
  for (auto w : words) {
    if (w == "=" || ends_with_any(w, ",;")) ++separators;
    if (function_word(w)) ++functions;
    if (letters_in(w) > 2) ++long_words;
  }
  if (separators >= 2 || functions >= 2) return true;
  return ends_with_any(util::trim_end(text), ".") && long_words >= 3;
}

}  // namespace vantorel::native::text
