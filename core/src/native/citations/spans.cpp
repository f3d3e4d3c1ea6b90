/*
 * Finds citation spans in one page's text by running five scanners in turn: author-year pieces
 * inside parentheses, narrative "Name (year)" forms, bracketed number lists, a bracketed number
 * with a name and year, and square-bracket lists whose range dash was lost. Each scanner appends
 * to one shared vector with byte offsets into the text, and the result is then stable-sorted by
 * start. Only the lost-dash scanner checks against the entry count; the other bracket scanners cap
 * numbers at 999. lost_dash_bracket and lost_dash_group are also exported for use with
 * parentheses.
 */
#include "native/citations/spans.h"

#include <algorithm>

#include "article/article_citations.h"
#include "crosscheck/citation_text.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::native::citations {
namespace {

namespace u = util;
// Upper bound for numbers taken by bracket_lists and bracket_name_year; lost-dash lists are
// bounded by the entry count instead.
constexpr uint32_t kMaxBracketNumber = 999;

std::string_view group(std::string_view s, const u::Match& m, size_t i) { return m.str(s, i); }

const u::Regex& year_pattern() {
  // A four-digit year from 1900 to 2099 standing as a whole word, optionally followed by a
  // lowercase letter as in "2004b".
  static const u::Regex re(R"(\b(?:19|20)\d{2}[a-z]?\b)");
  return re;
}

// ASCII is tested first; letters of other scripts fall through to the Unicode tables.
bool upper_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || u::is_uppercase(c); }
bool lower_letter(char32_t c) { return (c >= 'a' && c <= 'z') || u::is_lowercase(c); }

// One to three ASCII digits.
std::optional<uint32_t> short_number(std::string_view w) {
  // The length check comes before parsing, so the value is at most 999, and "1000" or "12a" give
  // nothing.
  if (w.empty() || w.size() > 3 || !std::ranges::all_of(w, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return u::parse_u32(w);
}

// Maximal runs of letters.
std::vector<std::string_view> letter_words(std::string_view s) {
  std::vector<std::string_view> out;
  // Byte offset where the current letter run began; npos while outside a run.
  size_t from = std::string_view::npos;
  u::for_each_char(s, [&](char32_t c, size_t at, size_t) {
    const bool letter = u::is_alphabetic(c);
    if (letter && from == std::string_view::npos) from = at;
    if (!letter && from != std::string_view::npos) {
      out.push_back(s.substr(from, at - from));
      from = std::string_view::npos;
    }
  });
  // A run that reaches the end of the string is never closed by the loop, so it is flushed here.
  if (from != std::string_view::npos) out.push_back(s.substr(from));
  return out;
}

// The author part counts as named when a capitalised word has a lowercase letter after its first
// character ("Smith"), or when the piece contains "et al". An all-capitals word of 2 to 6 letters
// ("WHO") counts only when nothing follows the year, so "(WHO 2019)" passes while "(WHO 2019, p.
// 4)" needs another cue.
bool looks_like_author(std::string_view text, std::string_view authors, bool tail_empty) {
  const auto words = letter_words(authors);
  const auto acronym = [](std::string_view w) {
    const size_t n = u::char_count(w);
    bool all = true;
    u::for_each_char(w, [&](char32_t c, size_t, size_t) { all = all && upper_letter(c); });
    return n >= 2 && n <= 6 && all;
  };
  const auto name = [](std::string_view w) {
    bool small = false;
    size_t i = 0;
    // A lone initial such as "J" has no lowercase letter after it and does not count as a name.
    if (!upper_letter(u::next_char(w, i))) return false;
    u::for_each_char(w.substr(i), [&](char32_t c, size_t, size_t) { small = small || lower_letter(c); });
    return small;
  };
  return (tail_empty && std::ranges::any_of(words, acronym)) || text.find("et al") != std::string_view::npos ||
         std::ranges::any_of(words, name);
}

// An author part that reads as a date, such as "Mar 5" or "12 March", is refused because the year
// that follows belongs to that date.
bool dated(std::string_view authors) {
  static const u::Regex re(
      R"((?i)\b(?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*\.?\s+\d{1,2}(?:st|nd|rd|th)?\b|\b\d{1,2}\s+(?:january|february|march|april|may|june|july|august|september|october|november|december)\b)");
  return re.test(authors);
}

// One ";"-piece of a parenthesis at byte `base` of the page text.
void author_year_piece(std::string_view piece, size_t base, std::vector<Span>& out) {
  const std::string_view trimmed = u::trim(piece);
  if (trimmed.empty() || !year_pattern().test(trimmed)) return;
  // first becomes the byte offset of the first letter or digit, which skips leading punctuation;
  // the year test above guarantees such a character exists.
  size_t first = trimmed.size();
  u::for_each_char(trimmed, [&](char32_t c, size_t at, size_t) {
    if (first == trimmed.size() && u::is_alphanumeric(c)) first = at;
  });
  const std::string_view text = u::trim(trimmed.substr(first));
  const auto year = year_pattern().search(text);
  if (!year) return;
  // authors is everything before the first year; tail_empty is true for "Smith 2010" and false for
  // "Smith 2010, p. 3".
  const std::string_view authors = text.substr(0, year->start());
  const bool tail_empty = u::trim(text.substr(year->end())).empty();
  if (!looks_like_author(text, authors, tail_empty) || dated(authors)) return;
  const char32_t before = u::last_char(authors);
  // A slash or digit right before the year, as in "3/2010", marks a date or fraction rather than
  // an author-year.
  if (before == '/' || u::is_ascii_digit(before)) return;
  // Finding text inside the untrimmed piece turns its position into a byte offset in the page
  // text.
  const size_t start = base + piece.find(text);
  out.push_back({std::string(text), {}, start, start + text.size(), false});
}

void parenthetical(std::string_view s, std::vector<Span>& out) {
  // A parenthesis with no nested parentheses that holds a year, with up to 400 characters before
  // the year and 80 after it; group 1 is the inside.
  static const u::Regex re(R"(\(([^()]{0,400}?\b(?:19|20)\d{2}[a-z]?[^()]{0,80}?)\))");
  for (const u::Match& m : re.find_all(s)) {
    const std::string_view inner = group(s, m, 1);
    // The piece's offset in the page text is the group's start plus the piece's distance from
    // inner's data pointer.
    for (std::string_view piece : u::split_any(inner, ";"))
      author_year_piece(piece, m.groups[1].first + static_cast<size_t>(piece.data() - inner.data()), out);
  }
}

// True when the text before `at` leaves a "(" open.
bool inside_parenthesis(std::string_view s, size_t at) {
  // For "see (Smith 2010" the last "(" comes after any ")", so a position at the end counts as
  // inside.
  const std::string_view before = s.substr(0, at);
  const size_t open = before.rfind('(');
  if (open == std::string_view::npos) return false;
  const size_t close = before.rfind(')');
  return close == std::string_view::npos || close < open;
}

void narrative(std::string_view s, std::vector<Span>& out) {
  static const u::Regex re(
      R"(\b([A-Z][\p{L}’'\-]+(?:\s+et\s+al\.?|\s+(?:and|&)\s+[A-Z][\p{L}’'\-]+)?)\s*\(\s*((?:19|20)\d{2}[a-z]?)\s*\))");
  for (const u::Match& m : re.find_all(s)) {
    // A "Name (year)" form inside an open parenthesis is skipped here; it is left to
    // parenthetical.
    if (inside_parenthesis(s, m.start())) continue;
    out.push_back({std::string(group(s, m, 1)) + " (" + std::string(group(s, m, 2)) + ")", {}, m.start(), m.end(), false});
  }
}

void numbered(uint32_t n, const u::Match& m, bool dash_lost, std::vector<Span>& out) {
  // Each cited number gets its own span over the whole bracket, so "[2, 5]" yields "[2]" and "[5]"
  // with the same start and end.
  out.push_back({"[" + std::to_string(n) + "]", {n}, m.start(), m.end(), dash_lost});
}

void bracket_lists(std::string_view s, std::vector<Span>& out) {
  // One- to three-digit numbers separated by a comma, semicolon, hyphen, en dash or em dash.
  static const u::Regex re(R"(\[\s*(\d{1,3}(?:\s*[,;–—-]\s*\d{1,3})*)\s*\])");
  for (const u::Match& m : re.find_all(s)) {
    const std::string_view list = group(s, m, 1);
    const bool has_dash = list.find('-') != std::string_view::npos ||
                          list.find("–") != std::string_view::npos || list.find("—") != std::string_view::npos;
    // When follows_quantity flags the bracket's start, a comma list without a dash is skipped; a
    // list with a dash range is kept either way.
    if (follows_quantity(s, m.start(), true) && list.find(',') != std::string_view::npos && !has_dash) continue;
    const auto numbers = article_citations::numbers_of(list);
    if (!numbers) continue;
    // Numbers outside 1..999 are dropped one at a time, and the rest of the list is kept.
    for (uint32_t n : *numbers)
      if (n >= 1 && n <= kMaxBracketNumber) numbered(n, m, false, out);
  }
}

void bracket_name_year(std::string_view s, std::vector<Span>& out) {
  // A number, then a capitalised name and a year, all in one bracket, as in "[12 Smith 2004]";
  // only the number is kept.
  static const u::Regex re(R"(\[(\d{1,3})\s+[A-Z][^\[\]]{0,80}?\b(?:19|20)\d{2}[a-z]?\])");
  for (const u::Match& m : re.find_all(s)) {
    const auto n = u::parse_u32(group(s, m, 1));
    if (n && *n >= 1 && *n <= kMaxBracketNumber) numbered(*n, m, false, out);
  }
}

void bracket_lost_dash(std::string_view s, uint32_t entry_count, std::vector<Span>& out) {
  // bracket_lists cannot match "[3 5]" because it needs a separator between numbers, so this
  // catches it. A plain "[3, 5]" also matches here, but lost_dash_group refuses it because it
  // holds no pair.
  for (const u::Match& m : lost_dash_bracket(false).find_all(s)) {
    if (follows_quantity(s, m.start(), true)) continue;
    if (const auto numbers = lost_dash_group(group(s, m, 1), entry_count))
      for (uint32_t n : *numbers) numbered(n, m, true, out);
  }
}

}  // namespace

const u::Regex& lost_dash_bracket(bool parenthesis) {
  // Each item is one number or two numbers separated only by spaces; items are joined by "," or
  // ";" with optional spaces.
  static constexpr std::string_view kList = R"((\d{1,3}(?: +\d{1,3})?(?: *[,;] *\d{1,3}(?: +\d{1,3})?)*))";
  static const u::Regex kParen(std::string(R"(\()") + std::string(kList) + R"(\))");
  static const u::Regex kSquare(std::string(R"(\[)") + std::string(kList) + R"(\])");
  return parenthesis ? kParen : kSquare;
}

std::optional<std::vector<uint32_t>> lost_dash_group(std::string_view list, uint32_t max) {
  std::vector<uint32_t> out;
  size_t ranges = 0;
  // For "1 3, 7", the piece "1 3" expands to 1, 2, 3 and counts as one range, then "7" adds 7,
  // giving {1, 2, 3, 7}.
  for (std::string_view piece : u::split_any(list, ",;")) {
    const auto words = u::words(piece);
    // A piece of more than two words is neither a number nor a pair, so the whole list is refused.
    if (words.empty() || words.size() > 2) return std::nullopt;
    const auto a = short_number(words.front());
    const auto b = short_number(words.back());
    if (!a || !b) return std::nullopt;
    if (words.size() == 1) {
      if (*a < 1 || *a > max) return std::nullopt;
      out.push_back(*a);
      continue;
    }
    // A pair must rise, stay within max and span at most 99 numbers, which bounds how far it
    // expands.
    if (*a < 1 || *a >= *b || *b > max || *b - *a > 99) return std::nullopt;
    for (uint32_t n = *a; n <= *b; ++n) out.push_back(n);
    ++ranges;
  }
  // A list with no pair has no lost dash to restore and is refused.
  if (ranges == 0) return std::nullopt;
  return out;
}

std::vector<Span> find_spans_within(std::string_view text, uint32_t entry_count) {
  std::vector<Span> out;
  // Spans from different scanners are not merged here.
  parenthetical(text, out);
  narrative(text, out);
  bracket_lists(text, out);
  bracket_name_year(text, out);
  bracket_lost_dash(text, entry_count, out);
  // The stable sort keeps each bracket's numbers in list order, and keeps the scanners' order for
  // spans with equal starts.
  std::ranges::stable_sort(out, {}, &Span::start);
  return out;
}

}  // namespace vantorel::native::citations
