/*
 * Splits one reference-list entry into authors, title, the rest and a year. `parse` collapses
 * whitespace, drops a leading entry label and tries three readings in turn: an author list with a
 * parenthesised year at the end, a parenthesised year after the authors, and finally a cut guessed
 * from stops. Each reading hands the author part to `authors_from`, which turns separators into
 * commas, tries four name patterns, keeps the longest list and writes it out, shortening long
 * lists with "et al.". `split_title` then takes the title from the text after the authors, by
 * quotes or by the first sentence end. All patterns are compiled once, in function-local statics.
 */
#include "native/fields.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::fields {
namespace {

using util::Match;
using util::Regex;

// --- patterns, each compiled once ---

const Regex& label_re() {
  // Matches labels such as "[12] ", "3. " or "1 2)". The whole group is optional, so an entry
  // without a label is left unchanged.
  static const Regex re(R"(^\s*(?:\[?\d(?:\s?\d){0,2}\s?[\].)]\s*)?)");
  return re;
}
const Regex& lone_capital_re() {
  // A single capital and a space before a capitalised word; `parse` removes those two characters.
  static const Regex re(R"(^[A-Z] [A-Z][a-z])");
  return re;
}
const Regex& end_year_re() {
  // A year such as "(2019)." or "(2019a)" closing the entry; group 1 holds its four digits.
  static const Regex re(R"(\(((?:19|20)\d{2})[a-z]?\)\.?\s*$)");
  return re;
}

// Family name, comma, dotted initials: "Smith, J. A."
constexpr std::string_view kOneAuthor = R"([\p{L}][^,.&()]{0,40}?, [\p{Lu}]\.(?:\s?-?[\p{Lu}]\.)*)";

// Each `{author}` slot becomes kOneAuthor, which has no groups of its own, so group 1 stays the
// author list and group 2 the text after it. The search resumes past the inserted text.
std::string author_list_pattern() {
  std::string pattern = R"(^((?:{author}(?:, & |, | & ))*{author}(?: et al\.)?)\s+(\S.*)$)";
  constexpr std::string_view slot = "{author}";
  for (size_t at = pattern.find(slot); at != std::string::npos; at = pattern.find(slot, at + kOneAuthor.size())) {
    pattern.replace(at, slot.size(), kOneAuthor);
  }
  return pattern;
}
const Regex& author_list_re() {
  static const Regex re(author_list_pattern());
  return re;
}
const Regex& paren_year_re() {
  // Surrounding spaces and a trailing stop or comma are part of the match, so the title starts at
  // its end.
  static const Regex re(R"(\s*\(((?:19|20)\d{2})[a-z]?\)\.?,?\s*)");
  return re;
}
const Regex& full_name_start_re() {
  // An entry opening with a full name, as in "John A. Smith," or "Mary Jones and ".
  static const Regex re(R"(^[\p{Lu}][\p{Ll}'\x{2019}\-]+ (?:[\p{Lu}]\.? )*[\p{Lu}][\p{Ll}'\x{2019}\-]+(?:,| and ))");
  return re;
}
const Regex& lower_stop_re() {
  static const Regex re(R"([\p{Ll}]{2,}\.\s+)");
  return re;
}
const Regex& initials_stop_re() {
  // Ends on "et al." or a short capital token such as "JA", then a stop or colon and a space:
  // "Smith JA. Title" cuts after "JA. ".
  static const Regex re(R"((?:\bet al\.?|\b[A-Z][A-Z-]{0,3}\.?)\s*[.:]\s+)");
  return re;
}
const Regex& comma_year_re() {
  // The letter suffix of "2018b" is captured here and stripped in `year_after_cut`.
  static const Regex re(R"(,\s*((?:19|20)\d{2}[a-z]?)\.?\s*$)");
  return re;
}
const Regex& any_year_re() {
  static const Regex re(R"(\b((?:19|20)\d{2})\b)");
  return re;
}
const Regex& quoted_title_re() {
  // The title in curly or straight double quotes, dropping a comma or stop just inside the closing
  // quote.
  static const Regex re(R"(^[\x{201c}"](.+?)[,.]?[\x{201d}"],?\s*)");
  return re;
}
const Regex& sentence_end_re() {
  // Group 1 is the stop mark and group 2 the first character of what follows.
  static const Regex re(R"(([.?!])\s+([A-Z0-9\x{201c}"(]))");
  return re;
}

// A name of letters, apostrophes, hyphens and diaereses, its words joined by a space or a
// dash; `tail` closes its last repeat (lazy "?" or nothing) and goes on.
std::string name_pattern(std::string_view head, std::string_view tail) {
  constexpr std::string_view kName =
      R"([\p{L}][\p{L}'\x{2019}\-\x{a8}\x{b4}]*(?:(?: | ?[-\x{2013}] ?)[\p{L}][\p{L}'\x{2019}\-\x{a8}\x{b4}]*)*)";
  return std::string(head) + std::string(kName) + std::string(tail);
}

const Regex& initials_first_re() {
  // "J. A. Smith": group 1 the initials, group 2 the name, which the tail makes lazy and closes.
  static const Regex re(name_pattern(R"(((?:[\p{Lu}]\.\s?-?){1,3})\s*()", R"(?)(?:,|$))"));
  return re;
}
const Regex& capitals_after_re() {
  // "Smith JA": group 1 the name, group 2 up to four capitals or hyphens after it.
  static const Regex re(name_pattern("(", R"(?)\s+([\p{Lu}][\p{Lu}\-]{0,3})(?:,|$))"));
  return re;
}
const Regex& comma_initials_re() {
  // "Smith, J. A." or "Smith, John": group 2 is initials or a given name of three or more letters
  // with optional initials.
  static const Regex re(
      name_pattern("(", R"(),\s*((?:[\p{Lu}]\.?\s?-?){1,3}|[\p{Lu}][\p{Ll}]{2,}(?: [\p{Lu}]\.?)*)(?:,|$))"));
  return re;
}

const Regex& first_full_name_re() {
  // The first comma piece must be two to four capitalised words with only initials between them,
  // such as "John A. Smith".
  static const Regex re(R"(^[\p{Lu}][\p{Ll}'\x{2019}\-]+(?: [\p{Lu}]\.?)*(?: [\p{Lu}][\p{Ll}'\x{2019}\-]+){1,3}$)");
  return re;
}
const Regex& any_full_name_re() {
  // Later pieces may also open with initials, as "J. Smith" does.
  static const Regex re(
      R"(^(?:[\p{Lu}][\p{Ll}'\x{2019}\-]+|[\p{Lu}]\.?)(?: (?:[\p{Lu}][\p{Ll}'\x{2019}\-]+|[\p{Lu}]\.?)){0,4} [\p{Lu}][\p{Ll}'\x{2019}\-]+$)");
  return re;
}

// --- small text helpers ---

std::string_view strip_end(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

std::string replace_every(std::string text, std::string_view from, std::string_view to) {
  // The search resumes past the replacement, so a replacement containing the pattern is not
  // scanned again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::optional<uint32_t> year_of(std::string_view digits) { return util::digits_u32(digits); }

// Drops C0 and C1 control characters and DEL (the line-end hyphen marker among them).
std::string without_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  util::for_each_char(text, [&](char32_t c, size_t from, size_t to) {
    // Tabs fall under C0 and are dropped with the rest.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return;
    out.append(text.substr(from, to - from));
  });
  return out;
}

// --- author names ---

struct Name {
  std::string family;
  std::string initials;
};
using Names = std::vector<Name>;

template <class Initials>
Names names_of(const Regex& re, std::string_view text, size_t family_group, size_t initials_group, Initials initials) {
  Names out;
  for (const Match& m : re.find_all(text)) {
    out.push_back({std::string(m.str(text, family_group)), initials(m.str(text, initials_group))});
  }
  return out;
}

// "J. A." gives "JA".
std::string alphabetic_chars(std::string_view s) {
  std::string out;
  util::for_each_char(s, [&](char32_t c, size_t from, size_t to) {
    if (util::is_alphabetic(c)) out.append(s.substr(from, to - from));
  });
  return out;
}

// "J-P" gives "JP".
std::string without_hyphens(std::string_view s) { return replace_every(std::string(s), "-", ""); }

// The first character of each word, kept when alphabetic.
std::string first_letters(std::span<const std::string_view> words) {
  // Words ["John", "Paul"] give "JP".
  std::string out;
  for (std::string_view w : words) {
    size_t end = 0;
    char32_t c = util::next_char(w, end);
    if (util::is_alphabetic(c)) out.append(w.substr(0, end));
  }
  return out;
}

std::string word_initials(std::string_view s) {
  auto words = util::words(s);
  return first_letters(words);
}

// Names written out in full, one per comma piece: "John Smith, Ann Jones".
Names full_names(std::string_view text, bool et_al) {
  std::vector<std::string_view> pieces;
  // Running to one past the end takes in the last piece: at the end `comma` equals the size, and
  // `from` then passes it.
  for (size_t from = 0; from <= text.size();) {
    size_t comma = std::min(text.find(',', from), text.size());
    std::string_view piece = util::trim(text.substr(from, comma - from));
    if (!piece.empty()) pieces.push_back(piece);
    from = comma + 1;
  }
  // A single piece is read only when the entry had "et al".
  if (pieces.empty() || (pieces.size() == 1 && !et_al)) return {};
  if (!first_full_name_re().test(pieces.front())) return {};
  Names out;
  for (std::string_view piece : pieces) {
    if (!any_full_name_re().test(piece)) return {};
    auto words = util::words(piece);
    // The last word is the family name and the first letters of the others the initials.
    out.push_back({std::string(words.back()), first_letters(std::span(words).first(words.size() - 1))});
  }
  return out;
}

// The list with the most names; on equal counts the later reading wins.
Names best_names(std::string_view text, bool et_al) {
  // The order matters: on a tie the later list wins, so `full_names` beats the pattern readings,
  // and if all four are empty its empty list is returned.
  std::array<Names, 4> lists = {
      names_of(initials_first_re(), text, 2, 1, alphabetic_chars),
      names_of(capitals_after_re(), text, 1, 2, without_hyphens),
      names_of(comma_initials_re(), text, 1, 2, word_initials),
      full_names(text, et_al),
  };
  size_t best = 0;
  for (size_t i = 1; i < lists.size(); ++i) {
    if (lists[i].size() >= lists[best].size()) best = i;
  }
  return std::move(lists[best]);
}

std::string written(const Names& names, bool et_al) {
  const size_t n = names.size();
  // Seven or more names, or four or more with "et al", keep the first three: eight names give
  // three and ", et al.".
  const bool truncate = n >= 7 || (et_al && n >= 4);
  const size_t kept = truncate ? 3 : n;
  std::string out;
  for (size_t i = 0; i < kept; ++i) {
    if (i > 0) out += ", ";
    out += names[i].family;
    if (!names[i].initials.empty()) out += " " + names[i].initials;
  }
  if (truncate || et_al) out += ", et al.";
  return out;
}

// --- the reading of one entry ---

Fields with_title(Fields fields, std::string_view after_authors, std::optional<uint32_t> year) {
  TitleRest tr = split_title(after_authors);
  fields.title = std::move(tr.title);
  fields.rest = std::move(tr.rest);
  fields.year = year;
  return fields;
}

// "Smith, J., Jones, A. & Brown, B. Title. Journal 1, 2 (2019)."
std::optional<Fields> end_year_reading(std::string_view text) {
  std::string_view tail = util::trim_end(text);
  auto year = end_year_re().search(tail);
  // Both the end year and an author list at the entry's start are needed; the year is read from
  // the trimmed tail.
  if (!year) return std::nullopt;
  auto list = author_list_re().search(text);
  if (!list) return std::nullopt;
  return with_title(authors_from(list->str(text, 1)), list->str(text, 2), year_of(year->str(tail, 1)));
}

// "Smith, J. A., & Jones, B. (2019). Title. Journal."
std::optional<Fields> paren_year_reading(std::string_view text) {
  // The first parenthesised year anywhere in the entry splits authors from title; commas and
  // spaces before it are stripped.
  auto year = paren_year_re().search(text);
  if (!year) return std::nullopt;
  std::string_view authors = strip_end(text.substr(0, year->start()), ", ");
  return with_title(authors_from(authors), text.substr(year->end()), year_of(year->str(text, 1)));
}

// Where the author part ends: after a lower-case word and a full stop when the entry opens
// with full names, else after initials or "et al" and a stop that no earlier sentence precedes.
std::optional<size_t> author_cut(std::string_view text) {
  if (full_name_start_re().test(text)) {
    // With a full-name start the cut follows the first lower-case word and a stop; if there is
    // none the initials test is tried.
    if (auto stop = lower_stop_re().search(text)) return stop->end();
  }
  auto stop = initials_stop_re().search(text);
  // A ". " before the stop shows an earlier sentence, and then there is no cut.
  if (!stop || text.substr(0, stop->start()).find(". ") != std::string_view::npos) return std::nullopt;
  return stop->end();
}

// A trailing ", 2018b." gives 2018. Otherwise the first year in the rest wins, then the first in
// the whole entry.
std::optional<uint32_t> year_after_cut(std::string_view text, std::string_view rest) {
  std::string_view tail = util::trim_end(text);
  if (auto m = comma_year_re().search(tail)) {
    return year_of(strip_end(m->str(tail, 1), "abcdefghijklmnopqrstuvwxyz"));
  }
  for (std::string_view where : {rest, text}) {
    if (auto m = any_year_re().search(where)) return year_of(m->str(where, 1));
  }
  return std::nullopt;
}

Fields cut_reading(std::string_view text) {
  Fields fields;
  if (auto cut = author_cut(text)) {
    fields = with_title(authors_from(strip_end(text.substr(0, *cut), " .:")), text.substr(*cut), std::nullopt);
  } else if (size_t stop = text.find(". "); stop != std::string_view::npos) {
    fields = with_title(authors_from(text.substr(0, stop)), text.substr(stop + 2), std::nullopt);
  } else {
    fields = authors_from(text);
  }
  // The year is set after `with_title`, replacing the nullopt it was given.
  fields.year = year_after_cut(text, fields.rest);
  return fields;
}

}  // namespace

TitleRest split_title(std::string_view text) {
  text = util::trim(text);
  if (auto q = quoted_title_re().search(text)) {
    return {std::string(util::trim(q->str(text, 1))), std::string(util::trim(text.substr(q->end())))};
  }
  // "Deep nets. Nature 5, 1." gives title "Deep nets" and rest "Nature 5, 1."; only trailing full
  // stops are stripped, so a question mark stays in the title.
  if (auto s = sentence_end_re().search(text)) {
    std::string_view title = util::trim(strip_end(text.substr(0, s->groups[1].second), "."));
    return {std::string(title), std::string(util::trim(text.substr(s->groups[2].first)))};
  }
  // With neither quotes nor a sentence end, the whole text minus trailing stops is the title and
  // the rest is empty.
  return {std::string(strip_end(text, ".")), {}};
}

Fields authors_from(std::string_view text) {
  const std::string cleaned = without_controls(text);
  const std::string author_text(strip_end(util::trim(cleaned), ",. :"));
  // "et al" is detected before it is removed below.
  const bool et_al = author_text.find("et al") != std::string::npos;
  std::string working = replace_every(author_text, " & ", ", ");
  // ", and " must be replaced before " and ", or ", and " would leave an empty piece between two
  // commas.
  working = replace_every(std::move(working), ", and ", ", ");
  working = replace_every(std::move(working), " and ", ", ");
  working = replace_every(std::move(working), "et al", "");

  Fields fields;
  const Names names = best_names(working, et_al);
  if (names.empty()) {
    // When no names are read, the whole author text, if any, is kept as one group author.
    if (!author_text.empty()) fields.group_authors.push_back(author_text);
    return fields;
  }
  fields.authors = written(names, et_al);
  fields.first_author_family = names.front().family;
  for (const Name& n : names) fields.has_initials = fields.has_initials || !n.initials.empty();
  return fields;
}

Fields parse(std::string_view entry) {
  std::string text = label_re().replace_first(util::collapse_ws(entry), "");
  // The two characters erased are the capital and its space.
  if (lone_capital_re().test(text)) text.erase(0, 2);
  // The readings are tried from the strictest to the most lenient; `cut_reading` always returns
  // fields.
  if (auto fields = end_year_reading(text)) return std::move(*fields);
  if (auto fields = paren_year_reading(text)) return std::move(*fields);
  return cut_reading(text);
}

}  // namespace vantorel::native::fields
