/*
 * Turns the text lines of a byline into names with their affiliation keys. prepare decides how
 * letters glued to words are read. tokenise_line appends each line's tokens, and the Pairing state
 * machine groups the tokens into names. turn_inverted merges "Surname, Given" pairs, and tidy
 * sorts keys and drops or joins stray names. Inside Pairing, the current name, a pending lead-key
 * token and the flags boundary_, separated_ and in_group_ carry state from token to token and
 * decide where a name ends.
 */
#include "native/byline/pairing.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>

#include "native/byline/pieces.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::byline_tokens {
namespace {

using util::Regex;
using Kind = Tok::Kind;

// Lower-case function words. close trims them from a name's end, and Pairing::word lets them open
// or extend group and institution phrases.
constexpr std::string_view kConnectors[] = {"a",   "at",   "of",    "in",    "on",    "to",     "an",    "by",
                                            "as",  "or",   "vs",    "the",   "for",   "and",    "via",   "with",
                                            "from", "using", "after", "among", "under", "during", "versus", "between"};

bool is_connector(std::string_view word) { return std::ranges::find(kConnectors, word) != std::end(kConnectors); }

// True only for a non-empty string of lower-case letters.
bool all_lower_letters(std::string_view s) {
  bool ok = !s.empty();
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { ok = ok && util::is_alphabetic(c) && util::is_lowercase(c); });
  return ok;
}

bool starts_upper(std::string_view s) { return !s.empty() && util::is_uppercase(util::first_char(s)); }

// Removes note symbols one UTF-8 character at a time from the chosen end.
std::string_view strip_note_symbols(std::string_view s, bool front) {
  while (!s.empty()) {
    char32_t c = front ? util::first_char(s) : util::last_char(s);
    if (!is_note_symbol(c)) break;
    size_t n = util::to_utf8(c).size();
    s = front ? s.substr(n) : s.substr(0, s.size() - n);
  }
  return s;
}

// Pieces between any of the given ASCII separators (and, with `spaces`, white space).
std::vector<std::string_view> pieces(std::string_view s, std::string_view seps, bool spaces) {
  std::vector<std::string_view> out;
  size_t start = 0;
  util::for_each_char(s, [&](char32_t c, size_t b, size_t e) {
    bool cut = (c < 0x80 && seps.find(static_cast<char>(c)) != std::string_view::npos) ||
               (spaces && util::is_white_space(c));
    if (!cut) return;
    out.push_back(s.substr(start, b - start));
    start = e;
  });
  out.push_back(s.substr(start));
  return out;
}

// Maps 'a' to 1 through 'z' to 26; any other character gives 0.
uint32_t letter_number(char32_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint32_t>(c - 'a') + 1 : 0; }

// A piece that ends in letters glued to a degree ("MDa"): such a block keys its degrees, not its names.
bool letters_on_degree(std::string_view piece) {
  // For "MDa", the lower-case tail "a" is cut, leaving "MD", which is a credential while "MDa" is
  // not, so the result is true. "PhD" ends in a capital, so nothing is cut and the result is
  // false.
  piece = strip_note_symbols(strip_note_symbols(piece, true), false);
  size_t cut = piece.size();
  while (cut > 0 && piece[cut - 1] >= 'a' && piece[cut - 1] <= 'z') --cut;
  if (cut == piece.size()) return false;
  std::string_view rest = piece.substr(0, cut);
  return letters(rest) >= 2 && is_credential(rest) && !is_credential(piece);
}

// Whether lower-case letter keys are glued to the ends of the block's names.
bool glued_letters_in(const std::vector<std::string>& lines, uint32_t max_letter_key) {
  static const Regex opened(R"([\[(]([a-z](?:\s*,\s*[a-z])*)[\])])");
  static const Regex free_letters(R"(\s[a-z](?:,\s?[a-z])*[*]?(?:[,;\s]|$))");
  static const Regex digits_on_word(R"(\p{L}\d{1,2}(?:[,;\s*]|$))");
  static const Regex glued(R"(\p{Lu}\p{L}{3,}([a-z])(?:[,;*]|\s|$))");
  // The highest glued letter that counts: 'a' when the maximum key is 0, 'z' from 26 up, and for
  // example 'c' for 3.
  const char highest = max_letter_key == 0 ? 'a' : max_letter_key >= 26 ? 'z' : static_cast<char>('a' + max_letter_key - 1);
  size_t count = 0;
  for (const std::string& line : lines) {
    // Bracketed letter lists are opened to plain text first. Free-standing letters, digits glued
    // to words or letters glued to a degree each rule out glued letter keys at once.
    std::string s = normalise(opened.replace_all(line, " $1 "));
    if (free_letters.test(s) || digits_on_word.test(s)) return false;
    for (std::string_view p : pieces(s, ",;", true))
      if (letters_on_degree(p)) return false;
    // Counts in-range lower-case letters glued to capitalised words of four or more letters, as in
    // "Larsena,". Two across all lines are enough.
    for (const util::Match& m : glued.find_all(s))
      if (m.str(s, 1)[0] <= highest) ++count;
  }
  return count >= 2;
}

// The note letters glued to the ends of at least two capitalised words.
std::vector<char32_t> glued_note_letters(const std::vector<std::string>& lines, const std::vector<char32_t>& note_letters) {
  // Collects the last character of each comma/semicolon piece's last word when that word has 5+
  // letters and starts with a capital.
  std::vector<char32_t> ends;
  for (const std::string& line : lines)
    for (std::string_view piece : pieces(line, ",;", false)) {
      auto ws = util::words(piece);
      if (ws.empty()) continue;
      std::string_view w = strip_note_symbols(ws.back(), false);
      if (letters(w) >= 5 && starts_upper(w)) ends.push_back(util::last_char(w));
    }
  std::vector<char32_t> out;
  for (char32_t c : note_letters)
    if (std::ranges::count(ends, c) >= 2) out.push_back(c);
  return out;
}

struct Prepared {
  Ctx ctx;
  bool glued_letters = false;
};

// In a letter-keyed block, ordinary note letters are cleared, and note letters above the highest
// key become key note letters. For example, 'f' with a maximum key of 3 becomes one. Otherwise
// only note letters glued to at least two words survive.
Prepared prepare(const std::vector<std::string>& lines, const Ctx& given) {
  Prepared p{given, false};
  if (given.letter_keyed) {
    p.glued_letters = glued_letters_in(lines, given.max_letter_key);
    p.ctx.note_letters.clear();
    p.ctx.key_note_letters.clear();
    for (char32_t c : given.note_letters)
      if (letter_number(c) > given.max_letter_key) p.ctx.key_note_letters.push_back(c);
  } else {
    p.ctx.key_note_letters.clear();
    p.ctx.note_letters = glued_note_letters(lines, given.note_letters);
  }
  return p;
}

// The next line opens with a marked surname closed by a separator: this line's last name goes on.
bool continues_into(std::string_view line, std::string_view next, const Ctx& ctx) {
  // The next line's first word is a capitalised surname with digit keys, or letter keys when the
  // block is letter-keyed and the keys parse within the maximum. This line must not already end in
  // ',' or ';'. For example, "Ann Marie" followed by "Lee1, Bo Berg2" continues.
  static const Regex marked_start(R"(^\p{Lu}[\p{L}'’\-]{2,}?(\d{1,2}(?:,\d{1,2})*|[a-z](?:,[a-z])*)[*∗†‡§¶]*[,;]$)");
  auto ws = util::words(next);
  if (ws.empty()) return false;
  auto m = marked_start.search(ws.front());
  if (!m) return false;
  std::string_view keys = m->str(ws.front(), 1);
  bool keyed = util::digit_value(util::first_char(keys)) >= 0 ||
               (ctx.letter_keyed && parse_letter_keys(keys, ctx.max_letter_key).has_value());
  std::string_view end = util::trim_end(line);
  return keyed && (end.empty() || (end.back() != ',' && end.back() != ';'));
}

// Groups tokens into names. A name closes at marks, separators, dashes, lead keys or line ends,
// and group or institution phrases are tracked through in_group_.
class Pairing {
 public:
  explicit Pairing(bool line_per_name) : line_per_name_(line_per_name) {}

  // names_ is moved out, so an instance serves one run.
  std::vector<ParsedName> run(const std::vector<Tok>& toks) {
    for (const Tok& t : toks) step(t);
    close();
    return std::move(names_);
  }

 private:
  bool has_words() const { return !cur_.words.empty(); }
  bool group_phrase() const { return is_group(cur_.words) && ends_in_group_word(cur_.words); }
  void add_keys(const std::vector<uint32_t>& keys) { cur_.keys.insert(cur_.keys.end(), keys.begin(), keys.end()); }

  // cur_ is reset even when nothing is pushed, so its flags never carry into the next name.
  void close() {
    while (!cur_.words.empty() && is_connector(cur_.words.back())) cur_.words.pop_back();
    if (!cur_.words.empty()) {
      cur_.group = is_group(cur_.words);
      names_.push_back(std::move(cur_));
    }
    cur_ = ParsedName{};
  }

  void step(const Tok& t) {
    switch (t.kind) {
      case Kind::Name: name(t); break;
      case Kind::Credential:
        if (!has_words()) break;
        // Keys or symbols on a credential end the name: the next name token starts a new name.
        if (!t.keys.empty() || !t.symbols.empty()) boundary_ = cur_.marked = true;
        add_keys(t.keys);
        if (t.symbols.find('*') != std::string::npos) cur_.starred = true;
        break;
      case Kind::Keys: {
        const bool star = t.symbols.find('*') != std::string::npos;
        if (has_words()) {
          cur_.marked = boundary_ = true;
          add_keys(t.keys);
          cur_.starred = cur_.starred || star;
        } else if (star) {
          cur_.starred = cur_.marked = true;  // stays with the next name unless a close clears it
        }
        break;
      }
      // Lead keys close the current name and wait in pending_ for the first word of the next name.
      case Kind::LeadKeys:
        close();
        pending_ = t;
        boundary_ = separated_ = false;
        break;
      // Inside a group, a separator ends the group only once its phrase ends in a group word;
      // otherwise it is ignored.
      case Kind::Separator:
        if (!in_group_) {
          separated_ = true;
        } else if (group_phrase()) {
          close();
          boundary_ = in_group_ = false;
          separated_ = true;
        }
        break;
      case Kind::Dash:
        close();
        boundary_ = separated_ = false;
        break;
      case Kind::Title: break;
      case Kind::Word: word(t.text); break;
      case Kind::LineEnd: line_end(); break;
    }
  }

  void name(const Tok& t) {
    if (!in_group_) {
      // A new name starts after a boundary, a separator, a lead mark, or once the current name
      // exceeds five words.
      if (boundary_ || separated_ || !t.lead.empty() || cur_.words.size() > 5) close();
      boundary_ = separated_ = false;
    }
    // A lone one-letter first word with keys, such as "A" with keys 1 and 2, is kept as the text
    // "A1,2" with no keys or marks.
    if (!has_words() && !t.text.empty() && letters(t.text) == 1 && !t.text.ends_with('.') && !t.keys.empty() &&
        t.symbols.empty() && t.lead.empty()) {
      cur_.words.push_back(fmt::format("{}{}", t.text, fmt::join(t.keys, ",")));
      return;
    }
    // Pending lead keys attach to the first word of the next name.
    if (!has_words() && pending_) {
      add_keys(pending_->keys);
      cur_.marked = true;
      if (pending_->symbols.find('*') != std::string::npos) cur_.starred = true;
      pending_.reset();
    }
    std::string symbols = t.symbols;
    // The group-letter mark is removed from the symbols so it doesn't set boundary_ as well.
    if (size_t at = symbols.find(kGroupLetterMark); at != std::string::npos) {
      cur_.marked = cur_.group_letter = true;
      symbols.erase(at, kGroupLetterMark.size());
    }
    if (!t.lead.empty()) {
      cur_.marked = true;
      if (t.lead.find('*') != std::string::npos) cur_.starred = true;
    }
    cur_.words.push_back(t.text);
    if (!t.keys.empty() || !symbols.empty()) boundary_ = cur_.marked = true;
    add_keys(t.keys);
    if (symbols.find('*') != std::string::npos) cur_.starred = true;
  }

  void word(const std::string& w) {
    const bool connector = is_connector(util::to_lower(w));
    boundary_ = connector;
    if (in_group_) {
      // Inside a group, all-lower-case words extend the current group text; other words are
      // ignored.
      if (((connector && is_group(cur_.words)) || (!connector && has_words())) && all_lower_letters(w)) {
        cur_.words.push_back(w);
        boundary_ = separated_ = false;
      }
      return;
    }
    if (connector && !separated_ && group_phrase() && all_lower_letters(w)) {
      cur_.words.push_back(w);
      boundary_ = separated_ = false;
      in_group_ = true;
    } else if (!cur_.marked && !separated_ && connector) {
      cur_ = ParsedName{};  // the head of an institution phrase ("Department of ...")
      in_group_ = true;
    } else {
      // Any other word ends the current name; a connector leaves the reader in group mode.
      close();
      in_group_ = connector;
    }
  }

  void line_end() {
    if (in_group_) {
      if (!has_words()) {
        // An empty group at a line end stays open only if names already exist.
        in_group_ = !names_.empty();
      } else {
        in_group_ = false;
        cur_.cut_at_line_end = true;
      }
    } else if (!line_per_name_ && !boundary_ && !separated_) {
      return;  // an unmarked name goes on into the next line
    }
    close();
    boundary_ = separated_ = false;
  }

  bool line_per_name_;
  std::vector<ParsedName> names_;
  ParsedName cur_;
  std::optional<Tok> pending_;
  bool boundary_ = false;
  bool separated_ = false;
  bool in_group_ = false;
};

// A word with at least 3 letters, or 4 if it ends in a full stop, so "Ann" passes and "Ann."
// fails.
bool full_word(std::string_view w) { return letters(w) >= (w.ends_with('.') ? 4u : 3u); }
bool long_word(std::string_view w) { return letters(w) >= 3 && !w.ends_with('.'); }

// The first word (or a two-word name's second word) must be full, the first and last words must be
// long, and a longer name must have no keys.
bool full_name(const ParsedName& n) {
  const auto& w = n.words;
  bool a = full_word(w.front()) || (w.size() == 2 && full_word(w[1]));
  bool b = long_word(w.front()) && long_word(w.back());
  bool c = w.size() == 2 || n.keys.empty();
  return a && b && c;
}

// A one-word long surname without keys, followed by a marked or keyed short given part, as in
// "Berg" followed by "A.1".
bool pair_start(const ParsedName& surname, const ParsedName& given) {
  return surname.words.size() == 1 && long_word(surname.words[0]) && surname.keys.empty() && !surname.group &&
         (given.words.size() == 1 || given.words.size() == 2) && !full_name(given) &&
         (given.marked || !given.keys.empty());
}

std::string debug_name(const ParsedName& n) { return fmt::format("{}[{}]", byline::join(n.words, " "), fmt::join(n.keys, ", ")); }

// "Berg, A.1, Lund, K.2" reads as "A. Berg" and "K. Lund".
void turn_inverted(std::vector<ParsedName>& names) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 1 < names.size(); ++i)
    if (pair_start(names[i], names[i + 1])) starts.push_back(i);
  if (diag::enabled("BYLINE_DEBUG")) {
    std::vector<std::string> shown;
    for (const auto& n : names) shown.push_back(debug_name(n));
    diag::raw(fmt::format("  pre-pair names → {}; pairs at [{}]", util::debug_list(shown), fmt::join(starts, ", ")));
  }
  // Needs at least two pairs, and no more than three names per pair; two pairs allow at most six
  // names.
  if (starts.size() < 2 || names.size() > 3 * starts.size()) return;
  std::vector<ParsedName> out;
  for (size_t i = 0; i < names.size(); ++i) {
    // starts is ascending, so binary_search is valid. The given part of each pair is consumed, so
    // a start at i+1 is skipped.
    if (!std::ranges::binary_search(starts, i)) {
      out.push_back(std::move(names[i]));
      continue;
    }
    // Given words come first, then the surname, with keys and flags merged.
    ParsedName merged = std::move(names[i + 1]);
    merged.words.insert(merged.words.end(), names[i].words.begin(), names[i].words.end());
    merged.keys.insert(merged.keys.end(), names[i].keys.begin(), names[i].keys.end());
    merged.starred = merged.starred || names[i].starred;
    merged.marked = merged.marked || names[i].marked;
    out.push_back(std::move(merged));
    ++i;
  }
  names = std::move(out);
}

void tidy(std::vector<ParsedName>& names) {
  // Note phrases such as "Equal contribution" or "Corresponding author" are removed as names.
  static const Regex note(
      R"((?i)^(?:equal|joint|corresponding|these|contributed|senior|first|co-?first|co-?senior|co-?last|shared|authors?)\b)");
  for (auto& n : names) {
    std::ranges::sort(n.keys);
    n.keys.erase(std::unique(n.keys.begin(), n.keys.end()), n.keys.end());
  }
  // Names without a word of two or more letters are dropped.
  std::erase_if(names, [](const ParsedName& n) {
    return std::ranges::none_of(n.words, [](const std::string& w) { return letters(w) >= 2; });
  });
  std::erase_if(names, [](const ParsedName& n) { return note.test(byline::join(n.words, " ")); });
  // With more than two multi-word names, single-word names are dropped as fragments.
  if (std::ranges::count_if(names, [](const ParsedName& n) { return n.words.size() > 1; }) > 2)
    std::erase_if(names, [](const ParsedName& n) { return n.words.size() == 1; });
  // An unkeyed, unmarked name cut at a line end absorbs an unkeyed group name that follows it. i
  // is not advanced, so chains of such names merge.
  for (size_t i = 1; i < names.size();) {
    ParsedName& prev = names[i - 1];
    const ParsedName& n = names[i];
    if (!(prev.cut_at_line_end && prev.keys.empty() && !prev.marked && !ends_in_group_word(prev.words) && n.group &&
          n.keys.empty())) {
      ++i;
      continue;
    }
    prev.words.insert(prev.words.end(), n.words.begin(), n.words.end());
    prev.group = true;
    prev.marked = prev.marked || n.marked;
    prev.starred = prev.starred || n.starred;
    prev.group_letter = prev.group_letter || n.group_letter;
    prev.cut_at_line_end = n.cut_at_line_end;
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace

std::vector<ParsedName> parse_lines(const std::vector<std::string>& lines, const Ctx& ctx) {
  // Only tokenising uses the prepared context; Pairing reads line_per_name from the caller's ctx.
  const Prepared p = prepare(lines, ctx);
  std::vector<Tok> toks;
  for (size_t i = 0; i < lines.size(); ++i) {
    bool continues = i + 1 < lines.size() && continues_into(lines[i], lines[i + 1], ctx);
    tokenise_line(lines[i], p.ctx, p.glued_letters, continues, toks);
  }
  std::vector<ParsedName> names = Pairing(ctx.line_per_name).run(toks);
  turn_inverted(names);
  tidy(names);
  return names;
}

}  // namespace vantorel::native::byline_tokens
