/*
 * Works out which figure and table numbers a manuscript defines with a caption and which it only
 * mentions, then attaches page-line snippets to them. display_from_text seeds the defined sets
 * with the given caption numbers, adds each mention of the whole text as a caption or a reference
 * (Arabic numbers via read_mentions, Roman table numbers via read_roman_tables), and passes both
 * sets to finish, which turns them into sorted vectors and their two differences.
 * page_line_mentions then scans each page line on its own; merge binary-searches the sorted
 * vectors finish built. expand_list serves both passes.
 */
#include "crosscheck/display_usage.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::crosscheck {
namespace {

namespace u = util;

// Numbers outside 1 to 60 are dropped as display numbers, both for single mentions and for range
// ends.
constexpr uint32_t kLargestNumber = 60;
constexpr int kLargestRoman = 30;
constexpr size_t kContextBytes = 24;
// Each page-line snippet is cut to this many characters; all numbers named on one line share the
// same snippet.
constexpr size_t kSnippetChars = 140;
// At most this many snippets are kept per number; later ones are dropped.
constexpr size_t kPerNumber = 30;

using MentionLists = std::map<uint32_t, std::vector<Mention>>;

// std::set keeps both sorted and unique, which finish's set_difference relies on.
struct Sets {
  std::set<uint32_t> defined;
  std::set<uint32_t> referenced;
};

bool in_range(uint32_t n) { return n >= 1 && n <= kLargestNumber; }

// "tab", "table" and "tables" in any case pick the table sets; every other matched word, such as
// "fig" or "figures", picks the figures.
bool names_table(std::string_view word) {
  const std::string lower = u::to_lower(word);
  return lower.size() >= 3 && lower.starts_with("tab");
}

// What may follow a figure or table number that opens a caption.
bool opens_caption(char32_t c) {
  // So "Figure 3: Survival" and "Figure 3 Survival" open captions, while "Figure 3 shows" does
  // not.
  return c == ':' || c == '-' || c == '.' || c == U'\u2013' || c == U'\u2014' || c == '|' || u::is_uppercase(c);
}

// Returns the byte index of the first non-white character at or after i, or the size; i only moves
// past a character once it is known to be white.
size_t skip_white(std::string_view s, size_t i) {
  while (i < s.size()) {
    size_t j = i;
    if (!u::is_white_space(u::next_char(s, j))) break;
    i = j;
  }
  return i;
}

// Decodes the character at byte i without moving the caller's index.
std::optional<char32_t> char_at(std::string_view s, size_t i) {
  if (i >= s.size()) return std::nullopt;
  return u::next_char(s, i);
}

// Whether only white space stands between byte i and the next line feed or the end.
bool blank_to_line_end(std::string_view s, size_t i) {
  while (i < s.size()) {
    const char32_t c = u::next_char(s, i);
    if (c == '\n') return true;
    if (!u::is_white_space(c)) return false;
  }
  return true;
}

// Whether the match's line holds, before byte `at`, more than white space and a line number.
bool prose_before(std::string_view s, size_t at) {
  // Steps back one UTF-8 character at a time; digits count as a line number, so "12  Figure 3" has
  // no prose before it while "in Figure 3" does.
  for (size_t i = at; i > 0;) {
    const size_t start = u::floor_char_boundary(s, i - 1);
    size_t j = start;
    const char32_t c = u::next_char(s, j);
    if (c == '\n') return false;
    if (!u::is_white_space(c) && !u::is_ascii_digit(c)) return true;
    i = start;
  }
  return false;
}

// Whether the 24 bytes before `at` end in a word that makes the display a supplementary one.
bool supplementary_before(std::string_view s, size_t at) {
  static const u::Regex kSupplementary(
      R"((?i)(?:supplementa(?:l|ry)|supp\.?|online|additional|extended data|\be)\s*$)");
  size_t from = at > kContextBytes ? at - kContextBytes : 0;
  // A window that starts inside a multi-byte character moves to the next character boundary, never
  // past `at`.
  if (const size_t floor = u::floor_char_boundary(s, from); floor != from)
    from = std::min(at, floor + u::utf8_char_len(s, floor));
  // The pattern is anchored at the window end, so only a word right before the mention counts, as
  // in "Supplementary Figure 2" or "Extended Data Fig. 1".
  return kSupplementary.test(s.substr(from, at - from));
}

// "Figure 2." alone on its line: the end of the line above decides; nothing when the
// mention does not open its line or text follows the full stop.
std::optional<bool> full_stop_defines(std::string_view s, size_t start, size_t stop, bool plural_or_prose) {
  // `stop` is the first full stop after the number; a run of dots is passed over before the rest
  // of the line is checked.
  size_t after = stop;
  while (after < s.size() && s[after] == '.') ++after;
  if (!blank_to_line_end(s, after)) return std::nullopt;
  std::string_view before = s.substr(0, start);
  while (before.ends_with(' ') || before.ends_with('\t')) before.remove_suffix(1);
  // Only spaces and tabs may precede the mention on its line.
  if (!before.ends_with('\n')) return std::nullopt;
  before = u::trim_end(before.substr(0, before.size() - 1));
  // A line above that ends in a lowercase letter means the sentence runs on, as in "see\nFigure
  // 2.", so it is a reference.
  if (!before.empty() && u::is_lowercase(u::last_char(before))) return false;
  return !plural_or_prose;
}

// Whether a mention of the whole text reads as a caption rather than a reference.
bool defines(std::string_view s, const u::Match& m, std::string_view word) {
  // Plural words ("Figures", "Tabs") and prose earlier on the line mark a reference.
  const bool plural_or_prose = u::to_lower(word).ends_with('s') || prose_before(s, m.start());
  const size_t next_at = skip_white(s, m.end());
  const auto next = char_at(s, next_at);
  // "Figure 2. Survival by group" has text after the stop, so full_stop_defines gives nothing and
  // the '.' then opens a caption; "as in Figure 2." has prose before it and ends up a reference.
  if (next == U'.')
    if (const auto decided = full_stop_defines(s, m.start(), next_at, plural_or_prose)) return *decided;
  if (plural_or_prose) return false;
  return next && opens_caption(*next);
}

void read_mentions(std::string_view text, Sets& figures, Sets& tables) {
  // Group 1 is the word, group 2 an "S" marking a supplementary number, group 3 the digits and
  // group 4 an optional panel letter such as the "b" of "Fig. 3b".
  static const u::Regex kMention(R"((?i)\b(fig(?:ure)?s?|tab(?:le)?s?)\.?\s+(s?)(\d+)([a-z]?))");
  for (const auto& m : kMention.find_all(text)) {
    // "Figure S2" and mentions after a supplementary word go into neither set.
    if (!m.str(text, 2).empty() || supplementary_before(text, m.start())) continue;
    const auto n = u::digits_u32(m.str(text, 3));
    if (!n || !in_range(*n)) continue;
    const size_t word_end = m.groups[1].second;
    const bool broken = text.substr(word_end, m.groups[3].first - word_end).find('\n') != std::string_view::npos;
    // A word at a line end and a bare number on the next line is not a mention.
    if (broken && blank_to_line_end(text, m.end())) continue;
    const auto word = m.str(text, 1);
    auto& sets = names_table(word) ? tables : figures;
    if (defines(text, m, word)) {
      sets.defined.insert(*n);
    } else {
      // Only references expand lists: "Figures 2–4" adds 2, 3 and 4 to the referenced set, while a
      // caption defines just its own number.
      sets.referenced.insert(*n);
      expand_list(text.substr(m.end()), *n, sets.referenced);
    }
  }
}

// A Roman numeral read from the right; nothing outside 1 to 30.
std::optional<uint32_t> roman_value(std::string_view numeral) {
  int total = 0;
  int right = 0;
  for (auto c = numeral.rbegin(); c != numeral.rend(); ++c) {
    const int v = *c == 'I' ? 1 : *c == 'V' ? 5 : 10;
    total += v < right ? -v : v;
    if (total < 0) return std::nullopt;
    right = v;
  }
  if (total < 1 || total > kLargestRoman) return std::nullopt;
  return static_cast<uint32_t>(total);
}

void read_roman_tables(std::string_view text, Sets& tables) {
  // Group 1 is an upper-case "TABLE" at a line start, which defines the number; group 2 is "Table"
  // with exactly that capitalisation anywhere, which references it.
  static const u::Regex kRoman(R"((?m)^\s*TABLE\s+([IVX]{1,5})\b|\bTable\s+([IVX]{1,5})\b)");
  for (const auto& m : kRoman.find_all(text)) {
    const bool heading = m.has(1);
    if (const auto n = roman_value(m.str(text, heading ? 1 : 2))) (heading ? tables.defined : tables.referenced).insert(*n);
  }
}

bool is_range(std::string_view matched) {
  for (const std::string_view dash : {"-", "\u2013", "\u2014"})
    if (matched.find(dash) != std::string_view::npos) return true;
  return false;
}

// Strips a leading line number, so "123 Figure 4 shows" becomes "Figure 4 shows" and the mention
// then opens the line.
std::string_view cleaned_line(std::string_view line) {
  line = u::trim(line);
  while (!line.empty() && line.front() >= '0' && line.front() <= '9') line.remove_prefix(1);
  return u::trim_start(line);
}

// The four box fields stay 0. The same snippet on the same page is stored once.
void add_mention(MentionLists& lists, uint32_t number, std::string_view snippet, uint32_t page) {
  auto& list = lists[number];
  if (list.size() >= kPerNumber) return;
  if (std::ranges::any_of(list, [&](const Mention& m) { return m.page == page && m.snippet == snippet; })) return;
  list.push_back({std::string(snippet), page, 0, 0, 0, 0});
}

void scan_line(std::string_view line, uint32_t page, MentionLists& figures, MentionLists& tables) {
  // This pattern has no "S" prefix group, so "Figure S2" does not match at all.
  static const u::Regex kMention(R"((?i)\b(fig(?:ure)?|tab(?:le)?)s?\.?\s+(\d+))");
  for (const auto& m : kMention.find_all(line)) {
    const auto n = u::digits_u32(m.str(line, 2));
    if (!n || !in_range(*n) || supplementary_before(line, m.start())) continue;
    // A mention opening the line followed by nothing or a caption-opening character is taken as
    // the caption itself and gets no snippet.
    if (m.start() == 0) {
      const auto next = char_at(line, skip_white(line, m.end()));
      if (!next || opens_caption(*next)) continue;
    }
    std::set<uint32_t> numbers{*n};
    expand_list(line.substr(m.end()), *n, numbers);
    const auto snippet = u::first_chars(line, kSnippetChars);
    auto& lists = names_table(m.str(line, 1)) ? tables : figures;
    for (const uint32_t k : numbers)
      if (in_range(k)) add_mention(lists, k, snippet, page);
  }
}

// The page lines' lists go only to numbers the usage knows and the native reading left out.
void merge(MentionLists found, DisplayUsage& usage) {
  // try_emplace leaves an existing mention list untouched.
  for (auto& [number, list] : found)
    if (std::ranges::binary_search(usage.defined, number) || std::ranges::binary_search(usage.referenced, number))
      usage.mentions.try_emplace(number, std::move(list));
}

}  // namespace

std::pair<DisplayUsage, DisplayUsage> display_from_text(std::string_view text, const std::vector<uint32_t>& figures,
                                                        const std::vector<uint32_t>& tables) {
  // The given caption numbers are defined from the start, whatever the text says.
  Sets figure_sets{{figures.begin(), figures.end()}, {}};
  Sets table_sets{{tables.begin(), tables.end()}, {}};
  read_mentions(text, figure_sets, table_sets);
  read_roman_tables(text, table_sets);
  return {finish(std::move(figure_sets.defined), std::move(figure_sets.referenced)),
          finish(std::move(table_sets.defined), std::move(table_sets.referenced))};
}

void expand_list(std::string_view rest, uint32_t first, std::set<uint32_t>& set) {
  // Anchored at the start of `rest`: a dash, comma, " and " or "&" followed by a number continues
  // the list; anything else ends it.
  static const u::Regex kContinuation(R"(^\s*(?:[-–—]|,|\s+and\s+|\s*&\s*)\s*(\d+))");
  uint32_t previous = first;
  // For "Fig. 2–4, 7 and 9" with first 2: "–4" is a range adding 3 and 4, ", 7" adds 7, " and 9"
  // adds 9.
  while (const auto m = kContinuation.search(rest)) {
    const auto value = u::digits_u32(m->str(rest, 1));
    // A number too large for 32 bits ends the list.
    if (!value) return;
    if (!is_range(m->str(rest))) {
      if (in_range(*value)) set.insert(*value);
    } else if (*value <= kLargestNumber && previous < *value) {
      for (uint32_t k = previous + 1; k <= *value; ++k) set.insert(k);
    }
    rest.remove_prefix(m->end());
    previous = *value;
  }
}

DisplayUsage finish(std::set<uint32_t> defined, std::set<uint32_t> referenced) {
  DisplayUsage usage;
  // std::set iteration gives the sorted input set_difference needs; both results come out
  // ascending.
  std::ranges::set_difference(defined, referenced, std::back_inserter(usage.defined_not_referenced));
  std::ranges::set_difference(referenced, defined, std::back_inserter(usage.referenced_not_defined));
  usage.defined.assign(defined.begin(), defined.end());
  usage.referenced.assign(referenced.begin(), referenced.end());
  return usage;
}

void page_line_mentions(const pages::Texts& texts, DisplayUsage& figures, DisplayUsage& tables) {
  MentionLists figure_lists;
  MentionLists table_lists;
  // Each line is cleaned and scanned alone, so a mention split across two lines is not found here.
  for (const auto& t : texts)
    for (const auto line : u::lines(t.text)) scan_line(cleaned_line(line), t.page, figure_lists, table_lists);
  merge(std::move(figure_lists), figures);
  merge(std::move(table_lists), tables);
}

}  // namespace vantorel::crosscheck
