/*
 * Turns one line of an author byline into a flat token stream. tokenise_line rewrites the line
 * first: normalise folds variant characters and echoed keys, then e-mail addresses and short
 * parenthetical asides are blanked, bracketed keys are unwrapped, and " and " or " & " become
 * separators. It then splits the line into words and hands them to a single LineTokens pass. That
 * pass appends to the caller's vector, so tokens from earlier lines stay visible through last().
 * Each word goes through lead_keys, whole_body_keys, name_word, glued_letter_keys and kind_of in
 * that order, and the line closes with a LineEnd token.
 */
#include "native/byline/tokens.h"

#include <algorithm>
#include <optional>

#include "native/byline/pieces.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::native::byline_tokens {
namespace {

using util::Regex;
using Kind = Tok::Kind;

// is_particle matches these against lower-cased text, so a lower-case word such as "van" still
// counts as part of a name in kind_of.
constexpr std::string_view kParticles[] = {
    "da", "de",   "del", "della", "di",    "do",   "dos", "das", "du",    "la",     "le",    "van",
    "von", "der",  "den", "ter",   "ten",   "bin",  "al",  "el",  "y",     "e",      "af",    "av",
    "zu", "op",   "'t",  "d'",    "van't", "op't", "wa",  "ibn", "abu",   "ben",    "bint",  "ap",
    "mac", "mc",  "dela", "vander", "vande", "tor", "bar", "ould", "ul", "ur"};

// kind_of compares these with only the word's letters lower-cased, so "Dr." and "PROF" both read
// as titles.
constexpr std::string_view kTitles[] = {"dr",   "mr",   "ms",   "mrs",   "sir",
                                        "prof", "miss", "asst", "assoc", "professor"};

// A stem in this list lets glued_letter_keys split "Groupb" into "Group" and the letter b; the
// comparison is on lower-cased text.
constexpr std::string_view kGroupWords[] = {
    "team",      "group",      "trial",      "study",        "biobank",       "network",
    "program",   "alliance",   "committee",  "programme",    "consortium",    "initiative",
    "collaborative", "collaboration", "collaborators", "investigators"};

bool is_group_word(std::string_view word) { return byline::listed(kGroupWords, util::to_lower(word)); }

bool is_loose_accent(char32_t c) {
  switch (c) {
    case 0x00A8: case 0x00B4: case 0x00B8: case 0x0060: case 0x02C6: case 0x02DA:
    case 0x02DC: case 0x0300: case 0x0301: case 0x0302: case 0x0303: case 0x0308: return true;
    default: return false;
  }
}

bool is_separator(char c) { return c == ',' || c == ';'; }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool starts_upper(std::string_view s) { return !s.empty() && util::is_uppercase(util::first_char(s)); }

// Strips every trailing ',' and ';', so "1,2,;" becomes "1,2".
std::string_view without_trailing_separators(std::string_view s) {
  while (!s.empty() && is_separator(s.back())) s.remove_suffix(1);
  return s;
}

// The start of the character that ends at byte `end`.
size_t char_before(std::string_view s, size_t end) {
  // Requires end > 0. Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte and
  // stops at byte 0.
  size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

char32_t char_at(std::string_view s, size_t i) { return util::next_char(s, i); }

// Splits the note symbols off the end of a text: (rest, symbols in printed order).
std::pair<std::string_view, std::string_view> trailing_symbols(std::string_view s) {
  size_t end = s.size();
  // Walks back one whole character at a time, so multibyte symbols stay intact. "Berg*†" gives
  // ("Berg", "*†"), and a text made only of symbols gives an empty rest.
  while (end > 0) {
    size_t at = char_before(s, end);
    if (!is_note_symbol(char_at(s, at))) break;
    end = at;
  }
  return {s.substr(0, end), s.substr(end)};
}

std::string replace_plain(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t at = s.find(from, start);
    if (at == std::string_view::npos) break;
    out.append(s.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  out.append(s.substr(start));
  return out;
}

// Folds the listed code points onto ASCII digits, space, comma, dash, star, ampersand, colon and
// semicolon, so the ASCII-only patterns later in this file match them.
char32_t map_char(char32_t c) {
  switch (c) {
    case 0x2070: return '0';
    case 0x00B9: return '1';
    case 0x00B2: return '2';
    case 0x00B3: return '3';
    case 0x00A0: case 0x2009: case 0x202F: return ' ';
    case 0x02D2: case 0xFF0C: return ',';
    case 0x2013: case 0x2014: case 0x2212: return '-';
    case 0x204E: case 0x2217: return '*';
    case 0xFF06: return '&';
    case 0xFF1A: return ':';
    case 0xFF1B: return ';';
    default: break;
  }
  // This contiguous block maps by offset: 0x2076 gives '4' + 2 = '6'.
  if (c >= 0x2074 && c <= 0x2079) return '4' + (c - 0x2074);
  return c;
}

// A name word taken apart from its end: the word, its keys and its symbols.
struct Word {
  std::string text;
  KeyList keys;
  std::string symbols;
};

class LineTokens {
 public:
  LineTokens(const Ctx& ctx, bool glued_letters, bool continues, std::vector<Tok>& out)
      : ctx_(ctx), glued_letters_(glued_letters), continues_(continues), out_(out) {}

  // Each word is handed its successor, because whether a name ends and whether leading keys stand
  // depend on the next word. The last word gets none.
  void run(const std::vector<std::string_view>& pieces) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      std::optional<std::string_view> next;
      if (i + 1 < pieces.size()) next = pieces[i + 1];
      piece(pieces[i], i, pieces.size(), next);
    }
    out_.push_back(Tok{.kind = Kind::LineEnd});
  }

 private:
  // out_ also holds earlier lines, so at the start of a line last() is the previous LineEnd and
  // last_is(Kind::Name) is false.
  const Tok* last() const { return out_.empty() ? nullptr : &out_.back(); }
  bool last_is(Kind k) const { return last() && last()->kind == k; }

  void piece(std::string_view p, size_t pos, size_t count, std::optional<std::string_view> next) {
    const bool next_upper = next && starts_upper(*next);
    // A first word followed by a capitalised word may be a bare key list printed before the name.
    // For example, "1,2, Anna" strips to "1,2" and becomes LeadKeys.
    if (pos == 0 && count >= 2 && next_upper) {
      if (auto keys = parse_digit_keys(without_trailing_separators(p), ctx_.max_digit_key)) {
        out_.push_back(Tok{.kind = Kind::LeadKeys, .keys = *keys});
        return;
      }
    }
    // A lone lower-case letter that is not a valid letter key, sitting between a Name and a
    // capitalised word, is dropped and produces no token.
    if (util::char_count(p) == 1 && util::is_lowercase(util::first_char(p)) &&
        util::is_alphabetic(util::first_char(p)) && !parse_letter_keys(p, ctx_.max_letter_key) &&
        last_is(Kind::Name) && next_upper)
      return;
    // A word ends a name when it has a trailing separator, or when the next word is not
    // capitalised or is a credential. On the last word, it ends a name when the line does not
    // continue onto the next.
    bool ends_name;
    if (!p.empty() && is_separator(p.back()))
      ends_name = true;
    else if (next)
      ends_name = !next_upper || is_credential(without_trailing_separators(*next));
    else
      ends_name = !continues_;
    // Once a dash has been seen, every later word on the line is ignored.
    if (dashed_) return;
    if (p == "-" || p == "--") {
      out_.push_back(Tok{.kind = Kind::Dash});
      dashed_ = true;
      return;
    }
    // A loose accent printed as its own word is folded into the previous name: its other
    // characters are appended to that Name's text and the accent code points are dropped.
    if (is_loose_accent(util::first_char(p)) && last_is(Kind::Name)) {
      util::for_each_char(p, [&](char32_t c, size_t, size_t) {
        if (!is_loose_accent(c)) util::append_utf8(out_.back().text, c);
      });
      return;
    }
    std::string lead;
    size_t at = 0;
    // Moves leading note symbols into lead and emits a Separator for each leading ',' or ';'. It
    // stops at the first other character.
    while (at < p.size()) {
      size_t i = at;
      char32_t c = util::next_char(p, i);
      if (is_note_symbol(c))
        util::append_utf8(lead, c);
      else if (c == ',' || c == ';')
        out_.push_back(Tok{.kind = Kind::Separator});
      else
        break;
      at = i;
    }
    std::string_view rest = p.substr(at);
    if (rest.empty()) {
      if (!lead.empty()) out_.push_back(Tok{.kind = Kind::Keys, .symbols = lead});
      return;
    }
    size_t separators = 0;
    // Trailing separators are counted here and emitted after the word's token, so the token order
    // follows the printed order.
    while (!rest.empty() && is_separator(rest.back())) {
      rest.remove_suffix(1);
      ++separators;
    }
    std::string_view body = lead_keys(rest);
    std::optional<Tok> keys_only = whole_body_keys(body);
    Tok final_tok = keys_only ? std::move(*keys_only) : kind_of(name_word(body, ends_name), ends_name, lead);
    // A Name carries the leading symbols in its lead field. Any other kind gets them as a separate
    // Keys token placed before it.
    if (!lead.empty() && final_tok.kind != Kind::Name) out_.push_back(Tok{.kind = Kind::Keys, .symbols = lead});
    out_.push_back(std::move(final_tok));
    for (size_t i = 0; i < separators; ++i) out_.push_back(Tok{.kind = Kind::Separator});
  }

  // Keys glued before a name ("1*Anna"): appends the LeadKeys and returns the name part.
  std::string_view lead_keys(std::string_view body) {
    // Group 1 is comma-joined 1–2 digit keys or single lower-case letters. Group 2 is note symbols
    // with optional commas. Group 3 is the name, which must start with a capital followed by a
    // letter or a dot.
    static const Regex glued(R"(^(\d{1,2}(?:,\d{1,2})*|[a-z](?:,[a-z])*)((?:,?[*†‡§¶#^])*),?(\p{Lu}(?:\p{L}|\.).*)$)");
    auto m = glued.search(body);
    if (!m) return body;
    std::string_view keys_text = m->str(body, 1);
    KeyList keys;
    // Digit keys are tried when the run starts with a digit. Letter keys are tried only in a
    // letter_keyed context; otherwise the body stays whole.
    if (util::digit_value(util::first_char(keys_text)) >= 0)
      keys = parse_digit_keys(keys_text, ctx_.max_digit_key);
    else if (ctx_.letter_keyed)
      keys = parse_letter_keys(keys_text, ctx_.max_letter_key);
    // When the keys don't parse, the body is returned untouched and no token is emitted. For
    // example, "1*Anna" emits LeadKeys [1] with symbols "*" and returns "Anna".
    if (!keys) return body;
    std::string symbols;
    for (char c : m->str(body, 2))
      if (c != ',') symbols += c;
    out_.push_back(Tok{.kind = Kind::LeadKeys, .keys = *keys, .symbols = symbols});
    return m->str(body, 3);
  }

  // A body that is only keys (and note symbols): its Keys token.
  std::optional<Tok> whole_body_keys(std::string_view body) const {
    auto [before, trail] = trailing_symbols(body);
    std::string_view stem = without_trailing_separators(before);
    KeyList keys = parse_digit_keys(stem, ctx_.max_digit_key);
    if (!keys) keys = parse_letter_keys(stem, ctx_.max_letter_key);
    if (keys) return Tok{.kind = Kind::Keys, .keys = *keys, .symbols = std::string(trail)};
    // Otherwise, if key note letters are configured, comma parts that are one such letter are
    // removed. The remaining parts must still parse as letter keys; an empty remainder gives an
    // empty key list. The symbols then gain kNoteLetterMark in front.
    if (ctx_.key_note_letters.empty()) return std::nullopt;
    auto note_part = [&](std::string_view part) {
      return util::char_count(part) == 1 && std::ranges::count(ctx_.key_note_letters, util::first_char(part)) > 0;
    };
    std::vector<std::string_view> parts = byline::split_any(stem, ",");
    if (std::ranges::none_of(parts, note_part)) return std::nullopt;
    std::erase_if(parts, note_part);
    std::string remainder = byline::join(parts, ",");
    keys = remainder.empty() ? KeyList(std::vector<uint32_t>{}) : parse_letter_keys(remainder, ctx_.max_letter_key);
    if (!keys) return std::nullopt;
    return Tok{.kind = Kind::Keys, .keys = *keys, .symbols = std::string(kNoteLetterMark) + std::string(trail)};
  }

  Word name_word(std::string_view b, bool ends_name) const {
    // The loops below never consume the first character, so a word always keeps at least one
    // character of text.
    const size_t first_end = util::utf8_char_len(b, 0);
    // A final dot after a digit or note symbol is dropped, so "Berg1." is read as "Berg1".
    if (util::char_count(b) > 1 && b.back() == '.') {
      char32_t before = char_at(b, char_before(b, b.size() - 1));
      if (is_ascii_digit(before) || is_note_symbol(before)) b.remove_suffix(1);
    }
    // Trailing note symbols, with "&" and "," between them where they stand among keys.
    std::string after;
    size_t p = b.size();
    // Collects trailing note symbols into after in printed order. An '&' after a digit, symbol or
    // comma is kept. A ',' between keys and symbols is skipped, but only once a symbol has been
    // collected.
    while (p > first_end) {
      size_t q = char_before(b, p);
      if (q < first_end) break;
      char32_t c = char_at(b, q);
      char32_t d = char_at(b, char_before(b, q));
      if (is_note_symbol(c)) {
        after.insert(0, b.substr(q, p - q));
      } else if (c == '&' && (is_ascii_digit(d) || is_note_symbol(d) || d == ',')) {
        after.insert(0, "&");
      } else if (c == ',' && !after.empty() && (is_ascii_digit(d) || is_note_symbol(d) || d == '&')) {
      } else {
        break;
      }
      p = q;
    }
    // The key run before them: digits, "," and "-".
    size_t r = p;
    // r walks left over digits, ',' and '-' before the symbols. The keys text starts at the run's
    // first digit and loses any trailing ',' or '-'.
    while (r > first_end) {
      char c = b[r - 1];
      if (!is_ascii_digit(static_cast<unsigned char>(c)) && c != ',' && c != '-') break;
      --r;
    }
    Word w;
    size_t word_end = p;
    std::string before_run;
    std::string_view run = b.substr(r, p - r);
    size_t digit = run.find_first_of("0123456789");
    if (digit != std::string_view::npos) {
      std::string_view keys_text = run.substr(digit);
      while (!keys_text.empty() && (keys_text.back() == ',' || keys_text.back() == '-')) keys_text.remove_suffix(1);
      // Worked example: "Berg*1,2†" puts "†" into after, the run "1,2" parses to keys, and the "*"
      // before the run moves into before_run. The result is text "Berg" and symbols "*†".
      w.keys = parse_digit_keys(keys_text, ctx_.max_digit_key);
      if (w.keys) {
        word_end = r;
        while (word_end > first_end) {
          size_t q = char_before(b, word_end);
          if (q < first_end || !is_note_symbol(char_at(b, q))) break;
          word_end = q;
        }
        before_run = std::string(b.substr(word_end, r - word_end));
      }
    }
    w.text = std::string(without_trailing_separators(b.substr(0, word_end)));
    w.symbols = before_run + after;
    // Only a word without digit keys is tried for glued letter keys.
    if (!w.keys) glued_letter_keys(w, ends_name);
    return w;
  }

  // "Berg,a,b" and letters glued to a name or degree ("Smitha", "MDa", "Groupb").
  void glued_letter_keys(Word& w, bool ends_name) const {
    static const Regex comma_letters(R"(^(.+?),([a-z]{1,2}(?:,[a-z]{1,2})*)$)");
    // kept restores the whole word, undoing any comma split, when no letter keys stand.
    const Word kept = w;
    std::vector<std::string> list;
    if (auto m = comma_letters.search(w.text)) {
      for (std::string_view l : byline::split_any(m->str(w.text, 2), ",")) list.emplace_back(l);
      w.text = std::string(m->str(w.text, 1));
    }
    bool split = false, group_stem = false, from_note = false;
    std::string letter_symbols;
    auto [word, after_c] = trailing_symbols(w.text);
    // Only a final ASCII lower-case letter is considered for splitting off.
    if (!word.empty() && word.back() >= 'a' && word.back() <= 'z') {
      const char c = word.back();
      auto [stem, before_c] = trailing_symbols(word.substr(0, word.size() - 1));
      const size_t n = letters(stem);
      const bool name_stem = starts_upper(stem) && !stem.ends_with('-') && !stem.ends_with('.');
      group_stem = is_group_word(stem);
      from_note = ends_name && std::ranges::count(ctx_.note_letters, char32_t(c)) > 0 && n >= 4 && name_stem;
      // The letter is split off in five cases. The stem is a credential but the whole word isn't
      // ("MDa"). A capitalised name stem with letters() of at least 4 ends a name while glued
      // letters are on ("Smitha"). The stem is a group word. Note symbols sit between stem and
      // letter. Or the letter is a configured note letter.
      split = (n >= 2 && is_credential(stem) && !is_credential(w.text)) ||
              (n >= 4 && glued_letters_ && ends_name && name_stem) || group_stem || !before_c.empty() || from_note;
      if (split) {
        // The split letter goes in front of any comma-listed ones, so "Smitha,b" yields keys
        // parsed from "a,b".
        list.insert(list.begin(), std::string(1, c));
        letter_symbols = std::string(before_c) + std::string(after_c);
        w.text = std::string(stem);
      }
    }
    KeyList keys;
    if (!list.empty() && !w.text.empty()) keys = parse_letter_keys(byline::join(list, ","), ctx_.max_letter_key);
    // The split stands if the letters parse as keys. Without keys, it still stands for a
    // group-word letter outside a letter_keyed context, or for a note letter.
    const bool stands = keys || (split && ((group_stem && !ctx_.letter_keyed) || from_note));
    if (!stands) {
      w = kept;
      return;
    }
    w.keys = keys;
    w.symbols = letter_symbols + w.symbols;
    if (split && group_stem) w.symbols += kGroupLetterMark;
  }

  // Skips separators backwards to the nearest other token, which may lie on an earlier line.
  bool after_name_or_credential() const {
    for (auto it = out_.rbegin(); it != out_.rend(); ++it) {
      if (it->kind == Kind::Separator) continue;
      return it->kind == Kind::Name || it->kind == Kind::Credential;
    }
    return false;
  }

  // Strips trailing dots, then needs two or more dot-separated single capitals. "M.D." gives true;
  // "M." and "" give false.
  static bool degree_initials(std::string_view word) {
    while (word.ends_with('.')) word.remove_suffix(1);
    size_t parts = 0;
    size_t start = 0;
    while (true) {
      size_t at = word.find('.', start);
      std::string_view part = word.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
      if (part.size() != 1 || part[0] < 'A' || part[0] > 'Z') return false;
      ++parts;
      if (at == std::string_view::npos) return parts >= 2;
      start = at + 1;
    }
  }

  Tok kind_of(Word w, bool ends_name, const std::string& lead) const {
    std::vector<uint32_t> keys = w.keys.value_or(std::vector<uint32_t>{});
    // A word that name_word reduced to nothing is just keys.
    if (w.text.empty()) return Tok{.kind = Kind::Keys, .keys = keys, .symbols = w.symbols};
    // Dotted initials count as a degree only after a name or credential and only when they carry
    // keys or end the name.
    if (is_credential(w.text) ||
        (degree_initials(w.text) && after_name_or_credential() && (w.keys || ends_name)))
      return Tok{.kind = Kind::Credential, .keys = keys, .symbols = w.symbols};
    std::string lower_letters;
    char32_t first_letter = 0;
    util::for_each_char(w.text, [&](char32_t c, size_t, size_t) {
      if (!util::is_alphabetic(c)) return;
      if (first_letter == 0) first_letter = c;
      lower_letters += util::lower_char(c);
    });
    // Titles keep no text, keys or symbols.
    if (byline::listed(kTitles, lower_letters)) return Tok{.kind = Kind::Title};
    const Tok name{.kind = Kind::Name, .text = w.text, .keys = keys, .symbols = w.symbols, .lead = lead};
    // The word is a Name in three cases: the first letter is upper-case; a lower-case word is a
    // particle; or a keyed word with letters() of at least 3 follows a Name without keys. Anything
    // else becomes a Word and loses its keys and symbols.
    if (first_letter != 0 && util::is_uppercase(first_letter)) return name;
    if (first_letter != 0 && util::is_lowercase(first_letter) && is_particle(util::to_lower(w.text))) return name;
    if (w.keys && letters(w.text) >= 3 && last_is(Kind::Name) && last()->keys.empty()) return name;
    return Tok{.kind = Kind::Word, .text = w.text};
  }

  const Ctx& ctx_;
  bool glued_letters_;
  bool continues_;
  std::vector<Tok>& out_;
  // Set by the first Dash and never cleared within this pass.
  bool dashed_ = false;
};

}  // namespace

bool is_note_symbol(char32_t c) {
  switch (c) {
    case '#': case '*': case '^': case 0x00A4: case 0x00A7: case 0x00B6: case 0x2020: case 0x2021: case 0x21E4:
      return true;
    default: return false;
  }
}

bool is_particle(std::string_view lower_word) { return byline::listed(kParticles, lower_word); }

// Applies these steps in order. A doubled closing bracket "(x)a)" collapses to "(x)". A comma
// glued to a capital gets a space. A key echoed after a letter loses its echo. Finally, each
// character passes through map_char.
std::string normalise(std::string_view line) {
  static const Regex double_close(R"(\(([^()]{0,60})\)[A-Za-z]?\))");
  static const Regex comma_capital(R"(,(\p{Lu}))");
  static const Regex echoed_key(R"((\p{L})(\d{1,2})[a-z](\d{1,2})\b)");
  std::string s = comma_capital.replace_all(double_close.replace_all(line, "($1)"), ", $1");
  std::string cut;
  size_t pos = 0;
  for (const util::Match& m : echoed_key.find_all(s)) {
    cut.append(s, pos, m.start() - pos);
    // Only equal numbers collapse: "Berg1a1" becomes "Berg1", while "Berg1a2" is copied unchanged.
    if (m.str(s, 2) == m.str(s, 3))
      cut.append(m.str(s, 1)).append(m.str(s, 2));
    else
      cut.append(m.str(s, 0));
    pos = m.end();
  }
  cut.append(s, pos);
  std::string out;
  util::for_each_char(cut, [&](char32_t c, size_t, size_t) { util::append_utf8(out, map_char(c)); });
  return out;
}

void tokenise_line(std::string_view line, const Ctx& ctx, bool glued_letters, bool continues, std::vector<Tok>& out) {
  static const Regex email(R"([\w.+\-]+@[\w.\-]+\.\w+)");
  static const Regex bracket_pair(R"(\]\s*\[)");
  static const Regex bracket_keys(R"([\[(](\d{1,2}(?:\s*[,\-]\s*\d{1,2})*|[a-m](?:\s*,\s*[a-m])*)[\])])");
  static const Regex aside(R"(\([^()]{0,60}\))");
  std::string t = email.replace_all(normalise(line), " ");
  // Order matters here. "] [" becomes ",", so "[1] [2]" reads as "[1,2]" and then unwraps to " 1,2
  // ". Bracketed keys are unwrapped before the remaining asides of up to 60 characters are
  // blanked.
  t = aside.replace_all(bracket_keys.replace_all(bracket_pair.replace_all(t, ","), " $1 "), " ");
  t = replace_plain(replace_plain(t, " and ", " , "), " & ", " , ");
  LineTokens(ctx, glued_letters, continues, out).run(util::words(t));
}

}  // namespace vantorel::native::byline_tokens
