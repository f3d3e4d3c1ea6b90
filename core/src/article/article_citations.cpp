/*
 * Finds the citations in the reading view's paragraphs and links each to reference numbers of the
 * bibliography. locate turns the abstract, front-matter and body paragraphs into blocks with ids.
 * It reads each block with patterns for author-year, narrative, bracketed and, when most
 * bibliography markers are parenthesised, parenthesised number lists. Superscript candidates from
 * the plain text are kept only when the page layout has at least as many raised digit groups with
 * the same lead word and numbers. kept_citations then keeps only the family, numbered or
 * author-year, with more linked spans across the document, drops spans that overlap an earlier one
 * and converts byte offsets to UTF-16 offsets.
 */
#include "article/article_citations.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "article/article.h"
#include "crosscheck/citation_text.h"
#include "crosscheck/raised_digits.h"
#include "native/parsed.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::article_citations {
namespace {

namespace u = util;

// The form strings written into each citation; number, bracket and superscript count as the
// numbered family, author-year and narrative as the other.
constexpr const char* kNumber = "number";
constexpr const char* kBracket = "bracket";
constexpr const char* kSuperscript = "superscript";
constexpr const char* kAuthorYear = "author-year";
constexpr const char* kNarrative = "narrative";

// Group 1 is a word, with inner apostrophes and hyphens allowed, group 2 one optional punctuation
// mark, group 3 one to three digits, optionally joined by commas or dashes, as in disease12 or
// cells,1–3.
const u::Regex& attached_re() {
  static const u::Regex re(R"re((\p{L}(?:[\p{L}’'\-]*\p{L})?)([.,;:)\]’”]?)(\d{1,3}(?:[,–—-]\d{1,3})*))re");
  return re;
}
// Group 1 is a letter, closing bracket, percent sign or closing quote, group 2 the single space,
// group 3 a digit list whose separators may have a space on either side.
const u::Regex& spaced_re() {
  static const u::Regex re(R"re(([\p{L})\]%’”])( )(\d{1,3}(?:\s?[,–—-]\s?\d{1,3})*))re");
  return re;
}
// A parenthesis with no nested parentheses that holds a 19xx or 20xx year, optionally lettered,
// with at most 400 characters before the year and 80 after it; group 1 is the inside.
const u::Regex& parenthetical_re() {
  static const u::Regex re(R"re(\(([^()]{0,400}?\b(?:19|20)\d{2}[a-z]?[^()]{0,80}?)\))re");
  return re;
}
const u::Regex& year_re() {
  static const u::Regex re(R"re(\b(?:19|20)\d{2}[a-z]?\b)re");
  return re;
}
// Matches ranges such as 2010–2015 or 2010-15; parenthetical refuses a parenthesis that holds one.
const u::Regex& year_range_re() {
  static const u::Regex re(R"re(\b(?:19|20)\d{2}\s*[–—-]\s*(?:(?:19|20)\d{2}|\d{2})\b)re");
  return re;
}
// Anchored to the whole piece: group 1 is a list of capitalised names with optional particles,
// joined by et al, commas, and or &, and group 2 is one or more comma-separated years, as in Smith
// and Jones, 2019a, 2020.
const u::Regex& author_list_re() {
  static const u::Regex re(
      R"re(^((?:(?:de|van|von|der|den|da|di|du|del|le|la|al|el)\s+)*\p{Lu}[\p{L}’'\-]*(?:\s+(?:(?:de|van|von|der|den|da|di|du|del|le|la)\s+)*\p{Lu}[\p{L}’'\-]*)*(?:\s+et\s+al\.?|(?:,?\s+(?:and|&)\s+|,\s+)(?:(?:de|van|von|der|den)\s+)*\p{Lu}[\p{L}’'\-]*(?:\s+\p{Lu}[\p{L}’'\-]*)*)*)[,\s]+((?:19|20)\d{2}[a-z]?(?:\s*,\s*(?:19|20)\d{2}[a-z]?)*)$)re");
  return re;
}
// A surname, optionally followed by et al or a second name, then years in parentheses, as in Smith
// et al. (2019); group 1 holds the names, group 2 the years.
const u::Regex& narrative_re() {
  static const u::Regex re(
      R"re(((?:(?:de|van|von|der|den|da|di|du)\s+)*\p{Lu}[\p{L}’'\-]+(?:\s+et\s+al\.?|\s+(?:and|&)\s+(?:(?:de|van|von|der|den)\s+)*\p{Lu}[\p{L}’'\-]+)?)\s*\(\s*((?:19|20)\d{2}[a-z]?(?:\s*,\s*(?:19|20)\d{2}[a-z]?)*)\s*\))re");
  return re;
}
// One- to three-digit numbers in square brackets, separated by commas, semicolons or dashes, as in
// [3, 5–7]; group 1 is the list.
const u::Regex& bracket_list_re() {
  static const u::Regex re(R"re(\[\s*(\d{1,3}(?:\s*[,;–—-]\s*\d{1,3})*)\s*\])re");
  return re;
}
// A number followed by text that starts with a capital and ends in a year, all within brackets, as
// in [12 Smith 2019]; group 1 is the number.
const u::Regex& bracket_name_year_re() {
  static const u::Regex re(R"re(\[(\d{1,3})\s+\p{Lu}[^\[\]]{0,80}?\b(?:19|20)\d{2}[a-z]?\])re");
  return re;
}
// The same list as in brackets but in parentheses, with no space allowed next to either
// parenthesis.
const u::Regex& paren_list_re() {
  static const u::Regex re(R"re(\((\d{1,3}(?:\s*[,;–—-]\s*\d{1,3})*)\))re");
  return re;
}

// The character starting at byte i, or 0 at the end.
char32_t char_at(std::string_view text, size_t i) {
  if (i >= text.size()) return 0;
  return u::next_char(text, i);
}

// The character ending at byte i, or 0 at the start.
char32_t char_before(std::string_view text, size_t i) {
  if (i == 0) return 0;
  // Steps back to the start of the character that holds byte i − 1, so a multi-byte character
  // before i is read whole.
  size_t at = u::floor_char_boundary(text, i - 1);
  return u::next_char(text, at);
}

// The 0 returned at either edge of the text counts as not alphanumeric, so an edge acts as a word
// boundary.
bool alphanumeric(char32_t c) { return c != 0 && u::is_alphanumeric(c); }

// The last run of alphabetic characters once trailing white space is gone; empty when none.
std::string_view last_alphabetic_word(std::string_view text) {
  text = u::trim_end(text);
  size_t end = 0;
  size_t start = 0;
  bool in_word = false;
  // Every non-alphabetic character ends the current word, so start and end mark the last word once
  // the scan is done; with no letters both stay 0 and the result is empty. For "the kidney." the
  // result is kidney.
  u::for_each_char(text, [&](char32_t c, size_t from, size_t to) {
    if (!u::is_alphabetic(c)) {
      in_word = false;
      return;
    }
    if (!in_word) start = from;
    in_word = true;
    end = to;
  });
  return text.substr(start, end - start);
}

std::string folded_last_word(std::string_view text) { return citation_fold(last_alphabetic_word(text)); }

// The numbers of a list when every one of them is a known reference number.
std::optional<std::vector<uint32_t>> known_numbers(std::string_view list, const std::set<uint32_t>& known) {
  // Gives nothing when the list does not parse, is empty or holds any number outside known; with
  // known {3, 4}, "3–5" gives nothing because 5 is unknown.
  auto numbers = numbers_of(list);
  if (!numbers || numbers->empty()) return std::nullopt;
  if (!std::ranges::all_of(*numbers, [&](uint32_t n) { return known.contains(n); })) return std::nullopt;
  return numbers;
}

// The pieces of a text between the occurrences of a separator.
std::vector<std::string_view> split_at(std::string_view text, std::string_view separator) {
  // The rest after the last separator is always pushed, so an empty text gives one empty piece and
  // a trailing separator gives an empty last piece.
  std::vector<std::string_view> out;
  for (size_t at; (at = text.find(separator)) != std::string_view::npos; text.remove_prefix(at + separator.size()))
    out.push_back(text.substr(0, at));
  out.push_back(text);
  return out;
}

// The links of every year of a list such as "2019a, 2020"; nothing when one has none.
std::optional<std::vector<uint32_t>> link_years(const Keys& keys, std::string_view names, std::string_view years) {
  // Each comma-separated year is linked with the same names; a single year that cannot be linked
  // discards the whole list.
  std::vector<uint32_t> out;
  for (std::string_view year : u::split_any(years, ",")) {
    const auto n = keys.link(names, u::trim(year));
    if (!n) return std::nullopt;
    out.push_back(*n);
  }
  return out;
}

// One paragraph of the reading view and its id.
struct Block {
  std::string id;
  std::string_view text;
};

// Blocks come in the order abstract, front matter, sections, with zero-based ids such as
// abstract:0, front:1:0 and body:2:1, the last being the second paragraph of the third section.
std::vector<Block> blocks_of(const article::Article& a) {
  std::vector<Block> out;
  for (size_t p = 0; p < a.abstract_paragraphs.size(); ++p)
    out.push_back({fmt::format("abstract:{}", p), a.abstract_paragraphs[p]});
  for (size_t b = 0; b < a.front_matter.size(); ++b)
    for (size_t p = 0; p < a.front_matter[b].paragraphs.size(); ++p)
      out.push_back({fmt::format("front:{}:{}", b, p), a.front_matter[b].paragraphs[p]});
  for (size_t s = 0; s < a.sections.size(); ++s)
    for (size_t p = 0; p < a.sections[s].paragraphs.size(); ++p)
      out.push_back({fmt::format("body:{}:{}", s, p), a.sections[s].paragraphs[p]});
  return out;
}

// (folded lead word, reference numbers) -> how often it was seen.
using Counts = std::map<std::pair<std::string, std::vector<uint32_t>>, uint32_t>;

// True when the piece ends with (at_end) or starts with a comma, hyphen, semicolon, en dash or em
// dash.
bool list_joint(std::string_view piece, bool at_end) {
  static constexpr std::array<std::string_view, 5> kJoints = {",", "-", ";", "–", "—"};
  return std::ranges::any_of(kJoints, [&](std::string_view j) { return at_end ? piece.ends_with(j) : piece.starts_with(j); });
}

// The number list of a raised group's digit text: its pieces joined while a list mark joins them.
std::string raised_list(std::string_view digits) {
  // Pieces are joined without spaces and joining stops at the first pair where neither side has a
  // joint: "1, 3" gives "1,3", but "1 3" gives "1".
  const auto pieces = u::words(digits);
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && !list_joint(pieces[i - 1], true) && !list_joint(pieces[i], false)) break;
    out += pieces[i];
  }
  static constexpr std::array<std::string_view, 5> kMarks = {"(", ")", ".", "[", "]"};
  return std::string(u::trim_pieces(out, kMarks));
}

// Groups with no alphabetic word before them or with digits that do not parse to numbers are
// skipped.
Counts raised_counts(const pages::Runs& runs, std::optional<pages::PageTop> body_start) {
  Counts out;
  for (const auto& g : crosscheck::raised_digit_groups(runs, body_start)) {
    std::string lead = folded_last_word(g.before);
    if (lead.empty()) continue;
    auto numbers = numbers_of(raised_list(g.digits));
    if (!numbers || numbers->empty()) continue;
    ++out[{std::move(lead), std::move(*numbers)}];
  }
  return out;
}

// True when at least three numbered markers start with a parenthesis and they are more than half
// of all numbered markers: 3 of 5 passes, 3 of 6 and 2 of 2 do not.
bool parenthesised_numbers(const bib::Bibliography& b) {
  size_t numbered = 0;
  size_t parenthesised = 0;
  for (const auto& m : b.markers) {
    if (m.ref_numbers.empty()) continue;
    ++numbered;
    if (u::trim_start(m.text).starts_with('(')) ++parenthesised;
  }
  return parenthesised >= 3 && parenthesised * 2 > numbered;
}

// Superscript candidates.

bool comparison(char32_t c) { return c == '>' || c == '<' || c == '=' || c == U'\u2264' || c == U'\u2265'; }

// The lower-cased word is compared whole against the unit list; attached uses it to tell a power
// such as cm2 from a citation.
bool unit_word(std::string_view lower) {
  static constexpr std::array<std::string_view, 15> kUnits = {"cm", "mm", "km", "nm", "ml",    "dl", "kg",  "mg",
                                                              "ms", "ft", "in", "µm", "μm", "mol", "mmol"};
  return std::ranges::find(kUnits, lower) != kUnits.end();
}

// Returns the byte offset of the first non-white-space character at or after i, or the text size
// when there is none.
size_t skip_white_space(std::string_view text, size_t i) {
  while (i < text.size()) {
    size_t next = i;
    if (!u::is_white_space(u::next_char(text, next))) break;
    i = next;
  }
  return i;
}

// Digits glued to a word ("disease12", "cells,1"): a candidate unless they read as a power of
// a unit, a decimal number or a comparison.
std::optional<Span> attached(std::string_view text, const u::Match& m, const std::set<uint32_t>& known) {
  const std::string_view word = m.str(text, 1);
  const std::string_view digits = m.str(text, 3);
  const auto [digits_start, digits_end] = m.groups[3];
  const char32_t before = char_before(text, m.groups[1].first);
  const char32_t after = char_at(text, digits_end);
  // A letter or digit before the word or after the digits means the match sits inside a longer
  // token; one-letter words are refused too.
  if (alphanumeric(before) || u::char_count(word) < 2 || alphanumeric(after)) return std::nullopt;
  // A comma or dot followed by a digit marks a decimal, as in cells12.5.
  if ((after == ',' || after == '.') && u::is_ascii_digit(char_at(text, digits_end + 1))) return std::nullopt;
  // A comparison sign after the digits, even after spaces, as in day2 ≥, marks a quantity.
  if (comparison(char_at(text, skip_white_space(text, digits_end)))) return std::nullopt;
  const bool power = digits == "2" || digits == "3";
  // A 2 or 3 after a unit word reads as a power, as in mm3; after any other word it is refused
  // only when a slash comes before the word, as in /min2.
  if (unit_word(u::to_lower(word)) ? power : power && before == '/') return std::nullopt;
  auto numbers = known_numbers(digits, known);
  if (!numbers) return std::nullopt;
  std::string lead = folded_last_word(word);
  if (lead.empty()) return std::nullopt;
  // The span covers only the digits; the word becomes the folded lead.
  return Span{std::move(*numbers), std::move(lead), kSuperscript, digits_start, digits_end};
}

// Digits after one space ("adults 12 The"): a candidate when a closing mark or, after a space,
// a capital follows.
std::optional<Span> spaced(std::string_view text, const u::Match& m, const std::set<uint32_t>& known) {
  const size_t space = m.groups[2].first;
  const size_t digits_end = m.groups[3].second;
  const char32_t after = char_at(text, digits_end);
  // A letter, digit or percent sign right after the digits marks a quantity such as 12%.
  if (alphanumeric(after) || after == '%') return std::nullopt;
  size_t i = digits_end;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size()) {
    size_t past = i;
    const char32_t next = u::next_char(text, past);
    const bool mark = next == ')' || next == ',' || next == '.' || next == ':' || next == ';';
    // After any spaces the next character must be a closing mark or a capital that follows at
    // least one space: adults 12 The passes, adults 12 patients does not.
    if (!mark && !(i > digits_end && u::is_uppercase(next))) return std::nullopt;
    // A comma or dot followed by a digit marks a decimal such as 12.5.
    if ((next == ',' || next == '.') && u::is_ascii_digit(char_at(text, past))) return std::nullopt;
  }
  std::string lead = folded_last_word(text.substr(0, space));
  if (u::char_count(lead) < 2) return std::nullopt;
  std::string digits(m.str(text, 3));
  // The spaces the pattern allows around separators are removed before parsing, so "1, 3" becomes
  // "1,3".
  std::erase(digits, ' ');
  auto numbers = known_numbers(digits, known);
  if (!numbers) return std::nullopt;
  // The span starts at the space, so it covers the space and the digits.
  return Span{std::move(*numbers), std::move(lead), kSuperscript, space, digits_end};
}

// Candidates from both patterns are collected per block; kept_citations sorts them into text order
// later.
std::vector<Span> superscript_candidates(std::string_view text, const std::set<uint32_t>& known) {
  std::vector<Span> out;
  for (const auto& m : attached_re().find_all(text))
    if (auto s = attached(text, m, known)) out.push_back(std::move(*s));
  for (const auto& m : spaced_re().find_all(text))
    if (auto s = spaced(text, m, known)) out.push_back(std::move(*s));
  return out;
}

// Author-year citations.

// "et al", or a capitalised word of two letters or more before the piece's first year.
bool citation_shape(std::string_view piece) {
  // Passes when the piece holds et al or, before its first year, an uppercase letter directly
  // followed by a letter: Smith 2019 passes, n = 12, 2019 does not.
  if (piece.find("et al") != std::string_view::npos) return true;
  const auto year = year_re().search(piece);
  if (!year) return false;
  bool capital = false;
  bool found = false;
  u::for_each_char(piece.substr(0, year->start()), [&](char32_t c, size_t, size_t) {
    found = found || (capital && u::is_alphabetic(c));
    capital = u::is_uppercase(c);
  });
  return found;
}

std::optional<Span> parenthetical(std::string_view text, const u::Match& m, const Keys& keys) {
  const std::string_view inside = m.str(text, 1);
  // A year range in the parenthesis refuses it.
  if (year_range_re().test(inside)) return std::nullopt;
  std::vector<std::string_view> pieces;
  for (std::string_view p : u::split_any(inside, ";"))
    if (!(p = u::trim(p)).empty()) pieces.push_back(p);
  // The pieces are the non-empty semicolon-separated parts; the parenthesis is read only when at
  // least one of them has a citation shape.
  if (!std::ranges::any_of(pieces, citation_shape)) return std::nullopt;
  Span span{{}, {}, kAuthorYear, m.start(), m.end()};
  std::vector<uint32_t> refs;
  for (std::string_view piece : pieces) {
    const auto pm = author_list_re().search(piece);
    const auto linked = pm ? link_years(keys, u::trim(pm->str(piece, 1)), pm->str(piece, 2)) : std::nullopt;
    // One piece that fails to parse or link returns the span with no references; it can still be
    // kept as an author-year citation but counts toward neither family.
    if (!linked) return span;
    refs.insert(refs.end(), linked->begin(), linked->end());
  }
  span.refs = std::move(refs);
  return span;
}

std::optional<Span> narrative(std::string_view text, const u::Match& m, const Keys& keys) {
  // A letter or digit right before the names means the match starts inside a word.
  if (alphanumeric(char_before(text, m.start()))) return std::nullopt;
  const std::string_view names = m.str(text, 1);
  auto refs = link_years(keys, names, m.str(text, 2));
  if (!refs) return std::nullopt;
  // The lead is the names as printed, not folded.
  return Span{std::move(*refs), std::string(names), kNarrative, m.start(), m.end()};
}

// Numbered citations.

std::optional<Span> bracket_name_year(std::string_view text, const u::Match& m, const std::set<uint32_t>& known) {
  const auto n = u::parse_u32(m.str(text, 1));
  // Only the leading number is checked against known; the name and year inside the brackets are
  // not compared with the entry.
  if (!n || !known.contains(*n)) return std::nullopt;
  return Span{{*n}, {}, kBracket, m.start(), m.end()};
}

std::optional<Span> bracket_list(std::string_view text, const u::Match& m, const std::set<uint32_t>& known) {
  if (follows_quantity(text, m.start(), true)) return std::nullopt;
  auto numbers = numbers_of(m.str(text, 1));
  // An empty list, an unparsable one or a 0 anywhere refuses the match.
  if (!numbers || numbers->empty() || std::ranges::find(*numbers, 0u) != numbers->end()) return std::nullopt;
  const auto is_known = [&](uint32_t n) { return known.contains(n); };
  // At least one known number keeps the bracket as a citation; if any is unknown the references
  // are cleared, so [3, 99] with 99 unknown is kept but counts toward neither family.
  if (!std::ranges::any_of(*numbers, is_known)) return std::nullopt;
  if (!std::ranges::all_of(*numbers, is_known)) numbers->clear();
  return Span{std::move(*numbers), {}, kBracket, m.start(), m.end()};
}

using LastWords = std::array<std::string, 3>;

// The last three folded words of the given words, the last one cut at `end`; nothing when
// there are fewer.
std::optional<LastWords> last_words(std::span<const std::string_view> words, const char* base, size_t end) {
  LastWords out;
  size_t found = 0;
  // words must be views into base in text order; lower_bound on their start pointers finds the
  // first word starting at or after end, and the walk back fills slots 2, 1, 0. A word that
  // crosses end is cut there, and words that fold to empty are skipped.
  auto w = std::ranges::lower_bound(words, base + end, {}, [](std::string_view v) { return v.data(); });
  while (found < 3 && w != words.begin()) {
    --w;
    const size_t from = static_cast<size_t>(w->data() - base);
    std::string folded = citation_fold(w->substr(0, std::min(w->size(), end - from)));
    if (!folded.empty()) out[2 - found++] = std::move(folded);
  }
  if (found < 3) return std::nullopt;
  return out;
}

// The markers of the native reading by their numbers and the last words before them.
using MarkerTails = std::set<std::pair<std::vector<uint32_t>, LastWords>>;

MarkerTails marker_tails(const bib::Bibliography& b) {
  MarkerTails out;
  for (const auto& m : b.markers) {
    const auto words = u::words(m.snippet);
    // Markers with fewer than three foldable words before the end of their snippet are left out.
    if (auto tail = last_words(words, m.snippet.data(), m.snippet.size())) out.emplace(m.ref_numbers, std::move(*tail));
  }
  return out;
}

// What every block is read against.
struct Reading {
  const Keys& keys;
  const std::set<uint32_t>& known;
  std::optional<MarkerTails> markers;  // only with parenthesised number markers
};

std::optional<Span> paren_list(std::string_view text, std::span<const std::string_view> words, const u::Match& m,
                               const Reading& r) {
  if (follows_quantity(text, m.start(), true)) return std::nullopt;
  auto numbers = known_numbers(m.str(text, 1), r.known);
  if (!numbers) return std::nullopt;
  auto tail = last_words(words, text.data(), m.start());
  // The numbers and the three folded words before the parenthesis must match a marker of the
  // native reading exactly; r.markers is always set here, because block_spans calls this only when
  // it is.
  if (!tail || !r.markers->contains({*numbers, *tail})) return std::nullopt;
  return Span{std::move(*numbers), {}, kNumber, m.start(), m.end()};
}

std::vector<Span> block_spans(std::string_view text, const Reading& r) {
  std::vector<Span> out;
  // Each pattern's matches are appended in turn, so spans of different forms may overlap;
  // kept_citations settles that.
  const auto add = [&](const u::Regex& re, const auto& read) {
    for (const auto& m : re.find_all(text))
      if (auto s = read(m)) out.push_back(std::move(*s));
  };
  add(parenthetical_re(), [&](const u::Match& m) { return parenthetical(text, m, r.keys); });
  add(narrative_re(), [&](const u::Match& m) { return narrative(text, m, r.keys); });
  add(bracket_name_year_re(), [&](const u::Match& m) { return bracket_name_year(text, m, r.known); });
  add(bracket_list_re(), [&](const u::Match& m) { return bracket_list(text, m, r.known); });
  if (r.markers) {
    const auto words = u::words(text);
    add(paren_list_re(), [&](const u::Match& m) { return paren_list(text, words, m, r); });
  }
  return out;
}

bool numbered_form(std::string_view form) { return form == kNumber || form == kBracket || form == kSuperscript; }

// Byte offsets to UTF-16 offsets, for offsets that never go back.
class Utf16Cursor {
 public:
  explicit Utf16Cursor(std::string_view text) : text_(text) {}
  uint32_t at(size_t byte) {
    while (byte_ < byte && byte_ < text_.size()) units_ += u::next_char(text_, byte_) >= 0x10000 ? 2 : 1;
    return units_;
  }

 private:
  std::string_view text_;
  size_t byte_ = 0;
  uint32_t units_ = 0;
};

}  // namespace

Keys Keys::of(const bib::Bibliography& bibliography, const std::set<uint32_t>& known) {
  Keys out;
  for (const auto& e : bibliography.entries) {
    // Entry indexes are zero-based, so the reference number is index + 1; entries whose number is
    // not in known are left out, and a missing first author becomes an empty string.
    const uint32_t number = e.index + 1;
    if (!known.contains(number)) continue;
    Key k{number, e.first_author_family ? citation_fold(*e.first_author_family) : std::string(), e.year, {}, e.text};
    for (const auto& name : e.group_authors) k.names.push_back(citation_fold(name));
    out.keys.push_back(std::move(k));
  }
  return out;
}

std::optional<uint32_t> Keys::link(std::string_view names, std::string_view year) const {
  // The year must start with four ASCII digits, which makes the parse below succeed; whatever
  // follows, such as the a of 2019a, is the suffix.
  if (year.size() < 4 || !std::ranges::all_of(year.substr(0, 4), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const uint32_t year_number = *u::parse_u32(year.substr(0, 4));
  const std::string_view suffix = year.substr(4);

  std::vector<std::string_view> parts;
  // Names are cut at " et al" and split at commas, ampersands and " and ": "Smith and Jones" gives
  // Smith and Jones. parts always holds at least one piece.
  for (std::string_view piece : u::split_any(names.substr(0, names.find(" et al")), ",&"))
    for (std::string_view part : split_at(piece, " and ")) parts.push_back(part);
  const std::string first = citation_fold(u::trim(parts.front()));
  const std::string second = parts.size() > 1 ? citation_fold(u::trim(parts[1])) : std::string();
  // A folded first name shorter than two bytes gives no link.
  if (first.size() < 2) return std::nullopt;

  std::vector<const Key*> candidates;
  // Candidates are the keys of that year whose first author or any group author equals the first
  // name.
  for (const Key& k : keys)
    if (k.year == year_number && (k.first == first || std::ranges::find(k.names, first) != k.names.end()))
      candidates.push_back(&k);
  const auto keep = [&](const auto& holds) {
    std::erase_if(candidates, [&](const Key* k) { return !holds(*k); });
  };
  // Several candidates are narrowed to those whose folded entry text holds the second name, then,
  // if several remain, to those whose text holds the printed year with its suffix, such as 2019a;
  // with no suffix an ambiguous link gives nothing.
  if (candidates.size() > 1 && !second.empty())
    keep([&](const Key& k) { return citation_fold(k.text).find(second) != std::string::npos; });
  if (candidates.size() > 1) {
    if (suffix.empty()) return std::nullopt;
    const std::string printed = fmt::format("{}{}", year_number, suffix);
    keep([&](const Key& k) { return k.text.find(printed) != std::string::npos; });
  }
  // Anything but exactly one candidate gives no link.
  if (candidates.size() != 1) return std::nullopt;
  return candidates.front()->number;
}

std::vector<ArticleCitation> locate(const article::Article& article, const parsed::Parsed& parsed,
                                    const std::set<uint32_t>& reference_numbers, const pages::Runs& runs) {
  const bib::Bibliography& bib = parsed.bibliography;
  const Keys keys = Keys::of(bib, reference_numbers);
  const auto blocks = blocks_of(article);

  std::vector<std::vector<Span>> superscripts(blocks.size());
  Counts text_counts;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // text_counts records how often each (lead, numbers) pair appears across all blocks, which is
    // the bar the layout has to reach.
    superscripts[i] = superscript_candidates(blocks[i].text, reference_numbers);
    for (const Span& s : superscripts[i]) ++text_counts[{s.lead, s.refs}];
  }
  // The layout is read only when the text holds a candidate.
  const Counts raised = text_counts.empty() ? Counts() : raised_counts(runs, bib.body_start);

  // Parenthesised number lists are read only when the bibliography's markers are mostly
  // parenthesised.
  const Reading reading{keys, reference_numbers,
                        parenthesised_numbers(bib) ? std::optional(marker_tails(bib)) : std::nullopt};
  std::vector<std::vector<Span>> spans(blocks.size());
  size_t numbered = 0;
  size_t author_year = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    spans[i] = block_spans(blocks[i].text, reading);
    for (Span& s : superscripts[i]) {
      const auto key = std::pair(s.lead, s.refs);
      const auto seen = raised.find(key);
      // A candidate is kept only when the layout has its pair at least as often as the text:
      // disease12 seen three times in the text needs three raised 12 groups after disease.
      if (seen != raised.end() && seen->second >= text_counts.at(key)) spans[i].push_back(std::move(s));
    }
    // Only spans that carry references count in the vote between the two families.
    for (const Span& s : spans[i])
      if (!s.refs.empty()) ++(numbered_form(s.form) ? numbered : author_year);
  }

  std::vector<ArticleCitation> out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // A tie in the vote goes to the numbered forms.
    auto kept = kept_citations(blocks[i].id, blocks[i].text, std::move(spans[i]), numbered >= author_year);
    out.insert(out.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  }
  return out;
}

std::vector<ArticleCitation> kept_citations(std::string_view block, std::string_view text, std::vector<Span> spans,
                                            bool numbered) {
  std::vector<ArticleCitation> out;
  // Spans of the family that lost the vote are dropped, including the ones without references.
  std::erase_if(spans, [&](const Span& s) { return numbered_form(s.form) != numbered; });
  // Sorted by start, the longer span first at an equal start, so an enclosing span wins and spans
  // that begin inside it are skipped.
  std::ranges::stable_sort(spans, [](const Span& a, const Span& b) { return a.start != b.start ? a.start < b.start : a.end > b.end; });
  Utf16Cursor units(text);
  size_t last_end = 0;
  for (Span& s : spans) {
    if (s.start < last_end) continue;
    last_end = s.end;
    // start is taken before end, so the cursor only moves forward; kept spans are in start order
    // and do not overlap, so offsets never go back.
    const uint32_t start = units.at(s.start);
    out.push_back({std::string(block), start, units.at(s.end), std::string(text.substr(s.start, s.end - s.start)),
                   std::move(s.form), std::move(s.refs), std::move(s.lead)});
  }
  return out;
}

Json to_json(const ArticleCitation& c) {
  Json o{{"block", c.block}, {"start", c.start}, {"end", c.end}, {"text", c.text}, {"form", c.form}, {"refs", c.refs}};
  util::put_nonempty(o, "lead", c.lead);
  return o;
}

std::optional<std::vector<uint32_t>> numbers_of(std::string_view list) {
  // Each item is one number, or a dashed range of one- to three-digit numbers, with optional white
  // space around them.
  static const util::Regex kItem(R"(^\s*(\d{1,3})\s*(?:[–—-]\s*(\d{1,3}))?\s*$)");
  std::vector<uint32_t> out;
  for (std::string_view item : util::split_any(list, ",;")) {
    const auto m = kItem.search(item);
    // Digits of other scripts match \d but are no citation number.
    const auto a = m ? util::parse_u32(m->str(item, 1)) : std::nullopt;
    const auto b = m && m->has(2) ? util::parse_u32(m->str(item, 2)) : a;
    // One item that does not match fails the whole list, so "1,,2" gives nothing because of the
    // empty item.
    if (!a || !b) return std::nullopt;
    // A range wider than 60 fails the whole list, as 1–70 does; a narrower one expands, so 3–6
    // gives 3, 4, 5, 6.
    if (*b > *a && *b - *a > 60) return std::nullopt;
    if (*b >= *a) {
      for (uint32_t n = *a; n <= *b; ++n) out.push_back(n);
    } else {
      out.push_back(*a);
      out.push_back(*b);
    }
  }
  return out;
}

}  // namespace vantorel::article_citations
