/*
 * Reads a block of text line by line into keyed affiliation entries, under either numeric or
 * letter keys. Parser owns the ListState (lines, cursor, digit and letter maps, open entry) that
 * the block readers of affiliation_blocks also read and move. Each line passes an ordered chain of
 * rules where the first to accept wins, and a line no keyed rule takes may continue the open entry
 * or carry inline keys. A seed can place an empty, optionally open entry first so that a list
 * split across calls goes on. At the end every entry is tidied, and the letter map is returned
 * instead of the digit map when it has at least two entries and the digit map fewer than two.
 */
#include "authors/affiliation_parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "authors/affiliation_blocks.h"
#include "authors/authors.h"
#include "native/furniture.h"
#include "native/trace.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/unicode.h"

namespace vantorel::authors {
namespace {

using namespace affiliation;
using util::Match;

// Lines past this count are dropped in the constructor, which bounds the work on long texts.
constexpr size_t kMaxLines = 260;

// True only for a non-empty string of ASCII digits, such as a lone page number; continuation uses
// it to close the open entry.
bool all_ascii_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// Writes only when diag reports AFFIL_DEBUG as enabled.
void debug(const std::string& text) {
  if (diag::enabled("AFFIL_DEBUG")) diag::raw(text);
}

class Parser {
 public:
  Parser(std::string_view text, const std::optional<AffiliationSeed>& seed) : p_(patterns()) {
    s_.lines = util::lines(text);
    if (!s_.lines.empty() && text.ends_with('\n')) s_.lines.pop_back();
    if (s_.lines.size() > kMaxLines) s_.lines.resize(kMaxLines);
    if (!seed) return;
    letter_seed_ = seed->letters;
    (seed->letters ? s_.letters : s_.digits)[seed->key] = "";
    // Opening the seed entry lets the first unkeyed lines continue it.
    if (seed->open) s_.open = {seed->key, seed->letters ? Kind::Letter : Kind::Digit};
  }

  AffiliationEntries run() {
    while (s_.cursor < s_.lines.size()) {
      // The cursor is advanced before the line is read, so a block reader called from read_line
      // finds the cursor on the next line and gathers from there.
      std::string_view line = s_.lines[s_.cursor++];
      // A false from read_line ends the list, and the remaining lines are never read.
      if (!read_line(line)) break;
    }
    return finish();
  }

 private:
  bool next_in_sequence(uint32_t n) const { return !s_.digits.empty() && n == last_key(s_.digits) + 1; }
  bool no_entries() const { return s_.digits.empty() && s_.letters.empty(); }
  Entries& map_of(Kind k) { return k == Kind::Letter ? s_.letters : s_.digits; }
  void close() { s_.open = {}; }

  // False when the list ends here.
  bool read_line(std::string_view raw) {
    std::string t = p_.letter_paren_prefix.replace_first(util::trim(raw), "$1");
    t = std::string(util::trim(p_.bullet.replace_first(t, "")));
    if (t.empty()) return true;
    // Runs first on every non-empty line, so the next numbered line settles the provisional
    // entries before any rule takes it.
    check_provisional(t);
    // A body heading ends the list only once something is stored; before that the line goes on
    // through the other rules.
    if (p_.body_heading.test(t) && !no_entries()) return false;
    if (p_.contents_line.test(t)) return false;
    // A note line stores nothing but closes the open entry, so the unkeyed lines that follow are
    // not appended to it.
    if (p_.note_line.test(t)) {
      close();
      return true;
    }
    // The block readers come first because they may consume several lines and move the cursor; one
    // that declines leaves the state as it was, so the next can try.
    if (label_or_glued_letters(t) || initials_without_label(t) || semicolon_letter_list(t) || glued_number_run(t))
      return true;
    // The rewrite feeds only the single-line rules below; the block readers above saw the line as
    // it was.
    const std::string t2 = rewritten(t);
    if (auto m = p_.numbered_entry.search(t2); m && numbered_entry(t2, *m)) return true;
    // Two or more superscript keys on one line mark a run, which is read as a block rather than as
    // one entry.
    if (p_.inline_superscript_key.find_all(t2).size() >= 2) {
      superscript_run(s_, t2);
      return true;
    }
    if (auto m = p_.superscript_entry.search(t2); m && superscript_entry(t2, *m)) return true;
    if (auto m = p_.letter_entry.search(t2); m && letter_entry(t2, *m)) return true;
    unkeyed(t2);
    return true;
  }

  // "aDepartment …" at the head of a list, and lines under an "Affiliations" label.
  bool label_or_glued_letters(const std::string& t) {
    const bool label = p_.affiliations_label.test(t);
    // Goes on only for a label line without a glued number key, or, while nothing is stored, a
    // line that opens with a glued letter a.
    if (!(label && !p_.glued_number_key.test(t)) && !(no_entries() && glued_letter_a(t))) return false;
    const std::string rest(util::trim(p_.affiliations_label.replace_first(t, "")));
    // Glued letters win even under a label; failing that, a label line is read as a labelled
    // block, and an unlabelled glued-a line is declined.
    if (glued_letter_a(rest) && glued_letters(s_, rest)) return true;
    if (!label) return false;
    labelled_block(s_, rest);
    return true;
  }

  bool glued_letter_a(std::string_view t) const {
    auto m = p_.glued_letter_word.search(t);
    // The match must start at position 0 and the first character must be a literal 'a', so only a
    // list's first letter opens one.
    return m && m->groups[1].first == 0 && t[0] == 'a';
  }

  bool initials_without_label(const std::string& t) {
    // Tried only while nothing is stored, and only for a line that is not number- or
    // superscript-keyed and names an institution.
    if (!no_entries() || p_.numbered_entry.test(t) || p_.superscript_entry.test(t) || !p_.institution_word.test(t))
      return false;
    std::string window = t;
    // The window is this line plus up to six following lines, since the cursor already points past
    // this one.
    for (size_t i = s_.cursor; i < std::min(s_.cursor + 6, s_.lines.size()); ++i) {
      window += ' ';
      window += util::trim(s_.lines[i]);
    }
    return initials_keyed(window) && unlabelled_initials(s_, t);
  }

  bool semicolon_letter_list(const std::string& t) {
    const bool semicolons = t.find(';') != std::string::npos;
    if (!seeded_letter_continuation(t)) {
      std::string t2 = t;
      // Without a semicolon the next line is joined for the pattern test, as the list may break
      // before its first semicolon.
      if (!semicolons) t2 += fmt::format(" {}", s_.cursor < s_.lines.size() ? util::trim(s_.lines[s_.cursor]) : "");
      if (!p_.semicolon_letter_line.test(t2)) return false;
    }
    // A line without semicolons needs at least 61 characters, and any stored digit entry rules a
    // letter list out.
    if ((!semicolons && t.size() < 61) || !s_.digits.empty()) return false;
    return semicolon_letters(s_, t);
  }

  // "University of Oslo, Norway; b Department …" under a letter seed: the head ends the seed's entry.
  bool seeded_letter_continuation(const std::string& t) {
    const size_t semicolon = t.find(';');
    // Applies only when the seed was a letter key and is still the sole, empty letter entry.
    if (!letter_seed_ || s_.letters.size() != 1 || !s_.letters.begin()->second.empty() || semicolon == std::string::npos)
      return false;
    const std::string_view head = std::string_view(t).substr(0, semicolon);
    // A head that itself holds a letter key is an ordinary list line, not the seed's tail.
    if (p_.semicolon_letter_key.test(head)) return false;
    const std::string tail = std::string(t.substr(semicolon));
    auto m = p_.semicolon_letter_key.search(tail);
    // The first key after the semicolon must be the letter right after the seed: with seed b,
    // "...; c Department" qualifies.
    if (!m || letter_value(util::trim(m->str(tail, 1))) != last_key(s_.letters) + 1) return false;
    s_.letters.rbegin()->second = std::string(util::trim(head));
    return true;
  }

  bool glued_number_run(const std::string& t) {
    const size_t glued = p_.glued_number_key.find_all(t).size();
    // Two glued keys, or one on a line that starts with "affiliations", make a run.
    if (glued < 2 && !(glued == 1 && util::to_lower(t).starts_with("affiliations"))) return false;
    glued_numbers(s_, t);
    return true;
  }

  // Entries made from unnumbered lines stand when the next numbered line follows them.
  void check_provisional(const std::string& t) {
    if (provisional_.empty()) return;
    auto m = p_.numbered_entry.search(t);
    if (!m) return;
    // A numbered line that does not follow the last provisional key shows the guessed numbering
    // was wrong, so all provisional entries are erased; after provisional 3, "4 ..." keeps it and
    // "2 ..." drops it.
    if (key_value(m->str(t, 1)) != provisional_.back() + 1)
      for (uint32_t k : provisional_) s_.digits.erase(k);
    // Either way the entries stop being provisional.
    provisional_.clear();
  }

  // "1 2Institute ..." after key 11, and "(1) Department ...".
  std::string rewritten(const std::string& t) const {
    std::string t1 = t;
    if (auto m = p_.split_two_digit_key.search(t)) {
      uint32_t n = key_value(fmt::format("{}{}", m->str(t, 1), m->str(t, 2)));
      // The two captured pieces are joined into one key, used only when it is next in sequence:
      // after key 11, "1 2Institute" becomes "12Institute".
      if (next_in_sequence(n)) t1 = fmt::format("{}{}", n, m->str(t, 3));
    }
    if (auto m = p_.parenthesised_number_entry.search(t1)) {
      std::string_view text = m->str(t1, 2);
      // A parenthesised number becomes a plain numbered line when its text names an institution or
      // the number is next in sequence.
      if (p_.institution_word.test(text) || next_in_sequence(key_value(m->str(t1, 1))))
        return fmt::format("{} {}", m->str(t1, 1), text);
    }
    return t1;
  }

  // False when the line is declined and goes on to the next rule.
  bool numbered_entry(const std::string& t, const Match& m) {
    const uint32_t n = key_value(m.str(t, 1));
    // The text sits in the first of groups 2, 3 or 4 that took part in the match.
    const size_t g = m.has(2) ? 2 : m.has(3) ? 3 : 4;
    std::string text(util::trim(m.str(t, g)));
    if (p_.number_dash.test(t) && !p_.institution_word.test(text)) return false;
    const std::string lower = util::to_lower(text);
    // Page furniture, notes and ORCID lines are taken and close the open entry without being
    // stored.
    if (furniture::is_page_furniture(text) || lower.starts_with("note:") || lower.find("orcid") != std::string::npos) {
      close();
      return true;
    }
    if (t.find(':') != std::string::npos && p_.colon_key_separator.test(text)) {
      colon_keys_in_entry(n, text);
      return true;
    }
    // Keys must lie in 1..kHighestKey and jump at most four past the last stored key; with last
    // key 3, keys up to 7 pass.
    if (!(n >= 1 && n <= kHighestKey && (s_.digits.empty() || n <= last_key(s_.digits) + 4))) return false;
    if (!strong(n, text) && !entry_like(text)) return false;
    // A new key 1 naming an institution, after at most six stored entries none of which names one,
    // shows that the earlier entries were another numbered list, so they are discarded.
    if (n == 1 && !s_.digits.empty() && s_.digits.size() <= 6 && p_.institution_word.test(text) &&
        std::ranges::none_of(s_.digits, [&](const auto& e) { return p_.institution_word.test(e.second); }))
      s_.digits.clear();  // what came before was no affiliation list
    // Later glued keys are stored first and the open entry becomes the last of them; try_emplace
    // keeps any entry already stored under n.
    const uint32_t current = split_glued_sub_keys(n, text);
    s_.digits.try_emplace(n, std::move(text));
    s_.open = {current, Kind::Digit};
    return true;
  }

  bool strong(uint32_t n, std::string_view text) const {
    // Strong means next in sequence, at most six words, and an uppercase first character; at the
    // end of the lines that suffices.
    if (!next_in_sequence(n) || util::word_count(text) > 6 || !util::is_uppercase(util::first_char(text))) return false;
    if (s_.cursor >= s_.lines.size()) return true;
    std::string_view next = s_.lines[s_.cursor];
    auto sub = p_.subsection_number.search(next);
    // A following subsection line with the same number marks this line as a section heading, not
    // an entry.
    return !(sub && key_value(sub->str(next, 1)) == n);
  }

  // "2: Dept of A; 3: Dept of B" inside a numbered entry.
  void colon_keys_in_entry(uint32_t n, std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t from = 0;
    for (const Match& sep : p_.colon_key_separator.find_all(text)) {
      pieces.push_back(text.substr(from, sep.start() - from));
      from = sep.end();
    }
    pieces.push_back(text.substr(from));
    // Each piece keeps the key of its place, also after a short piece that is dropped.
    uint32_t last = n;
    for (size_t i = 0; i < pieces.size(); ++i) {
      std::string piece = tidy(pieces[i], ";,.");
      if (piece.size() < 6) continue;
      // Piece i gets key n + i by its place: under n 2, the pieces "Dept of A", "ab", "Dept of C"
      // store keys 2 and 4, and key 4 stays open.
      last = n + static_cast<uint32_t>(i);
      s_.digits.try_emplace(last, std::move(piece));
    }
    s_.open = {last, Kind::Digit};
  }

  // "Dept of A, Univ X 2Dept of B, Univ Y": the later keys become entries of their own and
  // `text` keeps what stands before the first. Returns the last key stored.
  uint32_t split_glued_sub_keys(uint32_t n, std::string& text) {
    const std::vector<Match> ms = p_.inline_number_key.find_all(text);
    uint32_t current = n;
    std::optional<size_t> cut;
    for (size_t i = 0; i < ms.size(); ++i) {
      const size_t key_start = ms[i].groups[1].first;
      // Only the key right after the current one, and not one at the text's start, splits the
      // text; other keys stay inside it.
      if (key_value(ms[i].str(text, 1)) != current + 1 || key_start == 0) continue;
      const size_t end = i + 1 < ms.size() ? ms[i + 1].groups[1].first : text.size();
      const size_t body = ms[i].groups[2].first;
      std::string sub = tidy(std::string_view(text).substr(body, end - body), ",;.");
      if (sub.empty()) continue;
      s_.digits.try_emplace(current + 1, std::move(sub));
      ++current;
      if (!cut) cut = key_start;
    }
    // text keeps only what stood before the first split key.
    if (cut) text = std::string(strip_marks(util::trim(std::string_view(text).substr(0, *cut)), ",;"));
    return current;
  }

  bool superscript_entry(const std::string& t, const Match& m) {
    const uint32_t key = superscript_value(m.str(t, 1));
    std::string text = tidy(m.str(t, 2), ",");
    if (key < 1 || key > kHighestKey || !entry_like(text)) return false;
    s_.digits.try_emplace(key, std::move(text));
    s_.open = {key, Kind::Digit};
    return true;
  }

  bool letter_entry(const std::string& t, const Match& m) {
    // 'a' gives 1 and 'c' gives 3.
    const uint32_t key = static_cast<uint32_t>(m.str(t, 1)[0] - 'a') + 1;
    const bool glued = !m.has(2);
    std::string text = tidy(m.str(t, glued ? 3 : 2), ",");
    const bool sequential = s_.letters.empty() || key == last_key(s_.letters) + 1;
    // A glued letter may open a list only as 'a' naming an institution; once letters are stored,
    // glued ones pass.
    const bool glued_ok = !(glued && s_.letters.empty()) || (key == 1 && p_.institution_word.test(text));
    const bool ok = entry_like(text);
    debug(fmt::format("  [affil] letter {} glued={} ok={} sequential={} glued_ok={} :: {}", key, glued, ok, sequential,
                      glued_ok, util::debug_quoted(util::first_chars(text, 50))));
    if (!(ok && sequential && glued_ok)) return false;
    s_.letters.try_emplace(key, std::move(text));
    s_.open = {key, Kind::Letter};
    return true;
  }

  void unkeyed(const std::string& t) {
    switch (s_.open.kind) {
      case Kind::None: return;
      case Kind::Letter: continuation(t); return;
      case Kind::Digit:
        // With a digit entry open, a colon key separator anywhere selects the colon form;
        // otherwise inline number keys are looked for.
        if (p_.colon_key_separator.test(t))
          colon_keys(t);
        else
          inline_keys(t);
        return;
    }
  }

  // Appends the head of a line to the open entry, when that entry is stored.
  void append_to_open(std::string_view head) {
    if (head.empty()) return;
    auto it = s_.digits.find(s_.open.key);
    // Does nothing when the open key has no stored entry.
    if (it != s_.digits.end()) it->second += fmt::format(" {}", head);
  }

  // "... university; 3: Department of ...; 4: ..."
  void colon_keys(const std::string& t) {
    uint32_t last = s_.open.key;
    const std::vector<Match> ms = p_.colon_key_entry.find_all(t);
    for (const Match& m : ms) {
      const uint32_t n = key_value(m.str(t, 1));
      std::string text = tidy(m.str(t, 2), ";,.");
      // Keys must run on from the open key one by one; an out-of-sequence key, or text of five
      // characters or fewer, is skipped without advancing last.
      if (n != last + 1 || text.size() <= 5) continue;
      s_.digits.try_emplace(n, std::move(text));
      last = n;
    }
    // The text before the first key continues the entry that was open, and the open key then moves
    // to the last one stored.
    append_to_open(tidy(std::string_view(t).substr(0, ms.empty() ? t.size() : ms[0].start()), ";,"));
    s_.open = {last, Kind::Digit};
  }

  struct Candidate {
    uint32_t key;
    // Points into the match vector of inline_keys and is valid only while that vector lives.
    const Match* m;
  };

  // Keys printed inside a line that goes on from the open entry ("..., Oslo 3Department of ...").
  void inline_keys(const std::string& t) {
    const std::vector<Match> ms = p_.inline_number_key.find_all(t);
    std::vector<Candidate> cands;
    uint32_t last = s_.open.key;
    for (const Match& m : ms) {
      uint32_t n = key_value(m.str(t, 1));
      const uint32_t expected = last + 1;
      const bool glued = m.groups[2].first == m.groups[1].second;
      // A glued key equal to eleven times the expected one, such as 33 where 3 is due, is taken as
      // that digit printed twice.
      if (n != expected && glued && n > 10 && n == 11 * expected) n = expected;  // a key printed twice
      // A spaced key out of sequence is ignored, unless it follows a semicolon and skips exactly
      // one key.
      if (n != expected && !glued && !(t[m.start()] == ';' && n == last + 2)) continue;
      // Glued out-of-sequence keys stay candidates but do not move the expected key.
      if (n == expected || n == last + 2) last = n;
      cands.push_back({n, &m});
    }
    // No candidate, a key at the very start of the line, or a list stop makes the whole line
    // continuation text.
    if (cands.empty() || cands[0].m->groups[1].first == 0 || p_.list_stop.test(t)) {
      continuation(t);
      return;
    }
    append_to_open(strip_marks(util::trim(std::string_view(t).substr(0, cands[0].m->groups[1].first)), ",."));
    for (size_t i = 0; i < cands.size(); ++i) {
      const uint32_t n = cands[i].key;
      const size_t body = cands[i].m->groups[2].first;
      const size_t end = i + 1 < cands.size() ? cands[i + 1].m->groups[1].first : t.size();
      std::string text = tidy(std::string_view(t).substr(body, end - body), ";,.");
      const bool last_one = i + 1 == cands.size();
      // Only keys above the open one and at most four past it are stored; the open key moves with
      // each stored entry, so the window slides, and the last candidate needs only non-empty text.
      const bool fits = n >= 1 && n <= kHighestKey && s_.open.key < n && n <= s_.open.key + 4;
      if (!fits || !(entry_like(text) || util::word_count(text) >= 2 || (last_one && !text.empty()))) continue;
      s_.digits.try_emplace(n, std::move(text));
      s_.open.key = n;
    }
    s_.open.kind = Kind::Digit;
  }

  void continuation(const std::string& t) {
    // An e-mail, a bare number, name markers or a list stop end the entry instead of extending it.
    if (p_.list_stop.test(t) || t.find('@') != std::string::npos || all_ascii_digits(t) || has_name_markers(t)) {
      close();
      return;
    }
    Entries& map = map_of(s_.open.kind);
    auto it = map.find(s_.open.key);
    // A missing or finished entry sends the line to closed_entry instead of appending it.
    if (it == map.end() || finished(it->second)) {
      closed_entry(t);
      return;
    }
    it->second += fmt::format(" {}", t);
  }

  static bool finished(std::string_view text) {
    static constexpr std::string_view kAbbreviations[] = {"No.",  "St.",  "Rd.",  "Co.",   "Mt.",   "Ave.",
                                                          "Inc.", "Ltd.", "Blvd.", "Dept.", "Univ.", "Bldg."};
    // Finished means at least 40 characters ending in a period whose last word is not a listed
    // abbreviation, so "..., Main St." stays open.
    if (!text.ends_with('.') || text.size() < 40) return false;
    const size_t space = text.rfind(' ');
    const std::string_view last = space == std::string_view::npos ? text : text.substr(space + 1);
    return std::ranges::find(kAbbreviations, last) == std::end(kAbbreviations);
  }

  // A line after a finished entry may be the next entry printed without its number.
  void closed_entry(const std::string& t) {
    const bool inst = p_.institution_word.test(t);
    const bool unnumbered = p_.unnumbered_entry.test(t);
    debug(fmt::format("  [affil] after {}: closed entry, line {} inst={} unnumbered={}", s_.open.key,
                      util::debug_quoted(util::first_chars(t, 50)), inst, unnumbered));
    // The next number is guessed only after a digit entry, for a line with two commas, at most 25
    // words, an institution word, an unnumbered-entry match and no list stop.
    if (std::ranges::count(t, ',') >= 2 && util::word_count(t) <= 25 && s_.open.kind == Kind::Digit && inst &&
        unnumbered && !p_.list_stop.test(t)) {
      const uint32_t key = s_.open.key + 1;
      s_.digits.try_emplace(key, t);
      // It stays provisional until check_provisional sees the next numbered line.
      provisional_.push_back(key);
      native::trace::fire("affiliations.trusted-numbering");
      s_.open = {key, Kind::Digit};
      return;
    }
    close();
  }

  AffiliationEntries finish() {
    for (Entries* m : {&s_.digits, &s_.letters})
      for (auto& [key, text] : *m) text = tidy(text, ";,");
    if (s_.letters.size() >= 2 && s_.digits.size() < 2) {
      native::trace::fire("affiliations.letter-list");
      return {std::move(s_.letters), true};
    }
    return {std::move(s_.digits), false};
  }

  // Holds the reference patterns() returns for the parser's whole life.
  const Patterns& p_;
  ListState s_;
  // Set from the seed; only seeded_letter_continuation reads it.
  bool letter_seed_ = false;
  // Keys guessed by closed_entry, in ascending order, that the next numbered line confirms or
  // erases.
  std::vector<uint32_t> provisional_;
};

}  // namespace

AffiliationEntries parse_affiliation_entries_seeded(std::string_view text, std::optional<AffiliationSeed> seed) {
  // Each call builds a fresh parser, so no state carries over between texts.
  return Parser(text, seed).run();
}

}  // namespace vantorel::authors
