/*
 * Reads one chosen block of page lines into a parsed byline. It trims the block, cleans and joins
 * its lines, and hands them to parse_lines for names with keys and marks. It then gives each name
 * affiliations: first through its keys into the page's keyed affiliation list, then through
 * initials in parentheses at the end of list entries, then through "Name: affiliation" lines or
 * institution lines below the block. Stars and surnames from "Corresponding author" lines set the
 * corresponding flag. If fewer than two authors come out, a cover-sheet reading that names more
 * authors replaces the whole result.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "authors/authors.h"
#include "native/byline/affiliations.h"
#include "native/byline/block.h"
#include "native/byline/keys.h"
#include "native/byline/layouts.h"
#include "native/byline/mod.h"
#include "native/byline/pairing.h"
#include "native/byline/pieces.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::byline {
namespace {

using lines::Line;
using util::Regex;
using Block = std::vector<const Line*>;

const Regex& initials_list() {
  // Matches a parenthesis that closes the text and starts with a capital, such as "(JS, AL)";
  // group 1 is its inside, 2 to 81 characters of letters, apostrophes, hyphens, spaces and commas.
  static const Regex re(R"(\(([A-Z][A-Za-z'’\-\s,]{1,80})\)\s*$)");
  return re;
}

// Code points below 0xC0 count only when they are ASCII A–Z; from 0xC0 on, the Unicode uppercase
// test decides.
bool capital(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && util::is_uppercase(c)); }

// An empty word passes, because `all` starts true and nothing clears it.
bool capitals_only(std::string_view w) {
  bool all = true;
  util::for_each_char(w, [&](char32_t c, size_t, size_t) { all = all && capital(c); });
  return all;
}

// Empty, or at most 2 letters with nothing but capitals and full stops.
bool initials_word(std::string_view w) {
  bool ok = true;
  util::for_each_char(w, [&](char32_t c, size_t, size_t) { ok = ok && (c == '.' || capital(c)); });
  // So "J.R." passes and "Jr" fails on its lowercase letter, while "JRR" fails on the letter
  // count.
  return ok && byline_tokens::letters(w) <= 2;
}

// Blank pieces are not counted: "A, B,, C" gives 3, a line with no separator gives 1, and a blank
// line gives 0.
size_t comma_pieces(std::string_view s) {
  return static_cast<size_t>(
      std::ranges::count_if(split_any(s, ",;"), [](std::string_view p) { return !util::trim(p).empty(); }));
}

// Steps that trim a block: lines before an authors label, unmarked lines before the
// marked names, and title lines set larger than the names.
void trim_block(Block& b) {
  // The label line itself is kept; read_block strips the label text from it later.
  auto label_at = std::ranges::find_if(b, [](const Line* l) { return label().test(l->text); });
  if (label_at != b.end()) b.erase(b.begin(), label_at);

  // Leading unmarked lines are dropped only if at least one of them is not a name list and every
  // line from the first marked one on is marked or has at most 3 words.
  auto marked = std::ranges::find_if(b, [](const Line* l) { return block::has_markers(l->text); });
  if (marked != b.end() && marked != b.begin() &&
      std::any_of(b.begin(), marked, [](const Line* l) { return !block::name_list_line(l->text); }) &&
      std::all_of(marked, b.end(), [](const Line* l) {
        return block::has_markers(l->text) || util::word_count(l->text) <= 3;
      }))
    b.erase(b.begin(), marked);

  // A title above needs at least one line before the names.
  if (b.size() < 2) return;
  for (size_t u = 1; u < b.size(); ++u) {
    // The lines above line u must be taller than 1.2 times its height; with h = 10 they need h >
    // 12.
    const float bar = 1.2f * b[u]->h;
    const bool title_above = std::all_of(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(u), [&](const Line* l) {
      return comma_pieces(l->text) == 1 && l->h > bar;
    });
    // At the first u where every line above is a single, taller comma piece and line u has 3 or
    // more comma pieces, the lines above are removed and trimming stops.
    if (title_above && comma_pieces(b[u]->text) > 2) {
      b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(u));
      return;
    }
  }
}

// Each name is shown as its words, a star, its keys in brackets, and a group flag.
void debug_names(uint32_t page, std::string_view joined, const std::vector<byline_tokens::ParsedName>& names) {
  std::vector<std::string> shown;
  for (const auto& n : names) {
    std::string s = join(n.words, " ");
    if (n.starred) s += '*';
    s += fmt::format("[{}]", fmt::join(n.keys, ", "));
    if (n.group) s += " (group)";
    shown.push_back(std::move(s));
  }
  diag::raw(fmt::format("  byline block on p{}: {}", page, util::debug_quoted(joined)));
  diag::raw(fmt::format("  tokens → {}", util::debug_list(shown)));
}

void debug_list(const affiliations::KeyedList& list) {
  diag::raw(fmt::format("  affiliation list ({} entries, letters={}):", list.entries.size(), list.letters));
  for (const auto& [k, text] : list.entries)
    diag::raw(fmt::format("    {} → {}", k, util::debug_quoted(util::first_chars(text, 70))));
}

// The letters after the block of lines that start a letter-keyed note.
std::vector<char32_t> note_letters(const std::vector<Line>& ls, const std::vector<size_t>& block) {
  // A line that opens with one lowercase letter, an optional 1–3 digit number, then a capitalised
  // word and a lowercase-led word, as in "a Department of …"; the letter is collected.
  static const Regex note(R"(^([a-z])\s+(?:\d{1,3}\s+)?\p{Lu}\p{Ll}+\s+\p{Ll})");
  std::vector<char32_t> out;
  // Scanning begins after the last index in `block`, so an empty block yields no letters.
  if (block.empty()) return out;
  for (size_t i = block.back() + 1; i < ls.size(); ++i) {
    const std::string_view t = util::trim(ls[i].text);
    if (auto m = note.search(t)) out.push_back(util::first_char(m->str(t, 1)));
  }
  return out;
}

// A single unmarked name stands only with a degree in the block or an institution line just below.
bool lone_name_backed(const byline_tokens::ParsedName& n, std::string_view joined, const std::vector<Line>& ls,
                      float last_top) {
  // Only unmarked names of 2 to 4 words that are not groups can stand alone.
  if (n.words.size() < 2 || n.words.size() > 4 || n.group) return false;
  for (std::string_view piece : split_any(joined, " ,;"))
    if (!piece.empty() && block::is_credential_word(piece)) return true;
  // The institution line must lie strictly between last_top and last_top + 0.06; with last_top
  // 0.30 that is the window 0.30 to 0.36.
  const float below = last_top + 0.06f;
  return std::ranges::any_of(
      ls, [&](const Line& l) { return l.y > last_top && l.y < below && block::is_institution(l.text); });
}

// `named` pairs a full name with the affiliation its own line gives; `shared` holds institution
// lines that go to any author left without one.
struct Below {
  std::vector<NamePair> named;  // one affiliation each
  std::vector<std::string> shared;
};

// "Ann Lee: Dept of Biology" lines below the block, else institution lines just under it.
Below below_block(const std::vector<Line>& ls, const std::vector<std::string>& full, float last_top) {
  // Group 1 is a capitalised label of 3 to 51 characters before a colon, and group 2 is at least 6
  // characters after it.
  static const Regex named_line(R"(^\s*([\p{Lu}][\p{L} .'’\-]{2,50}?)\s*:\s+(\S.{5,})$)");
  Below out;
  for (const Line& l : ls) {
    // The negated comparison also skips lines whose y is NaN.
    if (!(l.y > last_top)) continue;
    auto m = named_line.search(l.text);
    if (!m) continue;
    const std::string label = util::to_lower(util::trim(m->str(l.text, 1)));
    auto named = std::ranges::find_if(full, [&](const std::string& f) {
      const std::string lower = util::to_lower(f);
      const std::string_view first = std::string_view(lower).substr(0, lower.find(' '));
      const size_t space = lower.rfind(' ');
      const std::string_view last = space == std::string::npos ? lower : std::string_view(lower).substr(space + 1);
      // A label matches a name either exactly or by sharing its first and last words: "ann lee"
      // matches "Ann B Lee". For a one-word name, both the first and the last word are that word.
      return lower == label || (label.starts_with(first) && label.ends_with(last));
    });
    if (named == full.end()) continue;
    std::string_view aff = util::trim(m->str(l.text, 2));
    while (!aff.empty() && (aff.back() == '.' || aff.back() == ',')) aff.remove_suffix(1);
    out.named.push_back({*named, {std::string(aff)}});
  }
  // If each name found its own line, shared lines are not gathered. With no names `named` stays
  // empty, and the max with 1 sends the search on to shared lines.
  if (out.named.size() >= std::max<size_t>(1, full.size())) return out;
  // This window is twice as deep as the one lone_name_backed uses.
  const float near = last_top + 0.12f;
  for (const Line& l : ls)
    if (l.y > last_top && l.y < near && block::is_institution(l.text)) {
      std::string_view t = util::trim(l.text);
      while (t.ends_with(',')) t.remove_suffix(1);
      out.shared.emplace_back(t);
    }
  return out;
}

// Family names given on "Corresponding author:" lines that the block text holds.
std::vector<std::string> corresponding_surnames(const std::vector<Line>& ls, std::string_view joined) {
  // Case-insensitive; it takes "Corresponding author(s)" with an optional colon, and group 1 is
  // whatever follows.
  static const Regex corresponding_line(R"((?i)^\s*corresponding\s+authors?\s*:?\s*(.*)$)");
  const std::string lower = util::to_lower(joined);
  std::vector<std::string> out;
  for (size_t i = 0; i < ls.size(); ++i) {
    const std::string_view t = util::trim(ls[i].text);
    auto m = corresponding_line.search(t);
    if (!m) continue;
    std::string_view v = util::trim(m->str(t, 1));
    // When nothing follows the label, the names are read from the next line.
    if (v.empty()) v = i + 1 < ls.size() ? util::trim(ls[i + 1].text) : std::string_view();
    for (const std::string& name : authors::parse_byline_names(v)) {
      auto ws = util::words(name);
      // The last word of each name is kept when it appears anywhere in the lowercased block text,
      // substrings included.
      if (!ws.empty() && lower.find(util::to_lower(ws.back())) != std::string::npos) out.emplace_back(ws.back());
    }
  }
  return out;
}

// Capitals words of up to 4 bytes whole, other words by their first character.
std::string compact(std::string_view p) {
  // "John Smith" gives "JS", "JS" stays "JS", and "AB Lee" gives "ABL"; the 4 counts bytes, not
  // letters.
  std::string out;
  for (std::string_view w : util::words(p))
    out += w.size() <= 4 && capitals_only(w) ? std::string(w) : util::to_utf8(util::first_char(w));
  return out;
}

// The entries whose trailing parenthesis lists the author by initials or family name.
std::vector<std::string> initials_affiliations(const affiliations::KeyedList& list, const std::vector<std::string_view>& words,
                                               std::string_view family) {
  // The first letters of capitalised words: "Ann B. Lee" gives "ABL".
  std::string initials;
  for (std::string_view w : words)
    if (capital(util::first_char(w))) initials += util::to_utf8(util::first_char(w));
  const std::string lower_family = util::to_lower(family);
  std::vector<std::string> out;
  for (const auto& [k, text] : list.entries) {
    auto m = initials_list().search(text);
    if (!m) continue;
    for (std::string_view piece : split_any(m->str(text, 1), ",")) {
      piece = util::trim(piece);
      // A piece matches by equal initials, by equal compacted initials, or by ending in the family
      // name regardless of case. The first matching piece settles the entry, and each entry text
      // is added once.
      if (piece == initials || compact(piece) == initials || util::to_lower(piece).ends_with(lower_family)) {
        if (std::ranges::find(out, text) == out.end()) out.push_back(text);
        break;
      }
    }
  }
  return out;
}

void add_once(std::vector<std::string>& to, const std::string& text) {
  if (std::ranges::find(to, text) == to.end()) to.push_back(text);
}

}  // namespace

// `b` points into `ls`, so `ls` must not grow or be reordered while `b` is in use.
parsed::Byline read_block(const pages::Texts& texts, const pages::Runs& runs, uint32_t page, std::string_view page_text,
                          std::vector<lines::Line> ls, std::vector<size_t> block) {
  Block b;
  for (size_t i : block) b.push_back(&ls[i]);
  trim_block(b);

  std::vector<std::string> cleaned;
  for (const Line* l : b) cleaned.push_back(label().replace_first(block::clean_line(l->text), ""));
  // When the block sets one name per line, lines are joined with ", " so names do not run
  // together.
  const bool line_per_name = block::join_block_full(cleaned).second;
  const std::string joined = join(cleaned, line_per_name ? ", " : " ");

  const affiliations::KeyedList list = affiliations::affiliation_list(ls, runs, page, page_text);
  byline_tokens::Ctx ctx;
  // The untrimmed block indices are used, so the note search starts after the block's last
  // original line.
  ctx.note_letters = note_letters(ls, block);
  // The key of the last entry becomes the ceiling for letter keys or for digit keys, as the list's
  // kind decides; an empty list gives 0.
  const uint32_t max_key = list.entries.empty() ? 0 : list.entries.rbegin()->first;
  (list.letters ? ctx.max_letter_key : ctx.max_digit_key) = max_key;
  ctx.letter_keyed = list.letters;
  ctx.line_per_name = line_per_name;

  const std::vector<byline_tokens::ParsedName> names = byline_tokens::parse_lines(cleaned, ctx);
  std::vector<std::string> full;
  // `full[i]` and `names[i]` describe the same name, and the loop below relies on that.
  for (const auto& n : names) full.push_back(join(n.words, " "));
  const bool debug = diag::enabled("BYLINE_DEBUG");
  if (debug) debug_names(page, joined, names);

  // Lines below this y count as below the block; an empty block gives 0.
  const float last_top = b.empty() ? 0.0f : b.back()->y;
  const bool any_marked = std::ranges::any_of(names, [](const auto& n) { return n.marked; });
  const bool backed = full.size() == 1 && lone_name_backed(names[0], joined, ls, last_top);
  // A single unmarked name without a degree or an institution line below, or no name at all,
  // leaves no authors.
  if (full.size() <= 1 && !any_marked && !backed) full.clear();
  if (debug) debug_list(list);

  // Lines below the block are only searched when the page has no keyed list.
  const Below below = list.entries.empty() ? below_block(ls, full, last_top) : Below{};
  const std::vector<std::string> surnames = corresponding_surnames(ls, joined);
  const size_t with_initials = static_cast<size_t>(std::ranges::count_if(
      list.entries, [](const auto& e) { return initials_list().test(e.second); }));
  // At least half the entries must end in an initials parenthesis: 3 of 5 gives 6 >= 5, but 2 of 5
  // gives 4 < 5.
  const bool initials_keyed = !list.entries.empty() && 2 * with_initials >= list.entries.size();

  parsed::Byline out;
  for (size_t i = 0; i < full.size(); ++i) {
    const byline_tokens::ParsedName& n = names[i];
    const auto ws = util::words(full[i]);
    if (ws.empty()) continue;
    parsed::RawAuthor a;
    // A group with no keys keeps its last word as family name and gets no affiliations.
    if (n.group && n.keys.empty()) {
      a.given.assign(ws.begin(), ws.end() - 1);
      a.family = std::string(ws.back());
      a.corresponding = n.starred;
      out.authors.push_back(std::move(a));
      continue;
    }
    // "Smith J": the family name first when initials follow it.
    const bool surname_first =
        ws.size() >= 2 && initials_word(ws.back()) && byline_tokens::letters(ws.front()) >= 3 && !initials_word(ws.front());
    const size_t family_at = surname_first ? 0 : ws.size() - 1;
    a.family = std::string(ws[family_at]);
    for (size_t w = 0; w < ws.size(); ++w)
      if (w != family_at) a.given.emplace_back(ws[w]);
    a.affiliations = authors::recover_affiliations(n.keys, list.entries);
    if (a.affiliations.empty() && initials_keyed) a.affiliations = initials_affiliations(list, ws, a.family);
    // A name with its own "Name: affiliation" line takes that line; every other name takes the
    // shared institution lines, which may be empty.
    if (a.affiliations.empty()) {
      auto named = std::ranges::find_if(below.named, [&](const NamePair& p) { return p.first == full[i]; });
      a.affiliations = named != below.named.end() ? named->second : below.shared;
    }
    a.corresponding = n.starred || std::ranges::any_of(surnames, [&](const std::string& s) {
                        return util::equal_ascii_ci(s, a.family);
                      });
    out.authors.push_back(std::move(a));
  }

  // The cover sheet wins only when it names more authors than the block gave.
  if (out.authors.size() < 2)
    if (auto sheet = layouts::cover_byline(texts); sheet && sheet->authors.size() > out.authors.size()) return *sheet;

  // List entries come first in list order, then any author affiliation not already present.
  for (const auto& [k, text] : list.entries) out.affiliations.push_back(text);
  for (const parsed::RawAuthor& a : out.authors)
    for (const std::string& text : a.affiliations) add_once(out.affiliations, text);

  // Letter keys must lie in 1–26 to become letters; otherwise, and whenever entries are keyed by
  // initials, no keyed affiliations are given.
  const bool letter_out_of_range =
      list.letters && std::ranges::any_of(list.entries, [](const auto& e) { return e.first < 1 || e.first > 26; });
  if (!initials_keyed && !letter_out_of_range)
    for (const auto& [k, text] : list.entries) out.keyed_affiliations.emplace_back(list.letters ? byline_tokens::letter_key(k) : std::to_string(k), text);
  out.found = !out.authors.empty();
  return out;
}

}  // namespace vantorel::native::byline
