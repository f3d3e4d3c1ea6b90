#include "authors/affiliation_parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "authors/authors.h"
#include "native/furniture.h"
#include "native/trace.h"
#include "util/debug_form.h"
#include "util/diag.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::authors {
namespace {

using util::Match;
using util::Regex;
using Entries = std::map<uint32_t, std::string>;

constexpr size_t kMaxLines = 260;
constexpr uint32_t kHighestKey = 60;

struct Patterns {
  Regex numbered_entry{
      R"(^\s*(\d{1,2})\*?(?:(?:\s*[.):,\-–]\s*|\s+)([\p{L}\x22\x{201c}'(].{7,})|(\p{Lu}.{7,})|(\p{Ll}[^\s,]{2,},.{4,}))$)"};
  Regex subsection_number{R"(^\s*(\d{1,2})\.\d+\s)"};
  Regex parenthesised_number_entry{R"(^\s*\((\d{1,2})\)\s+([\p{L}\x22\x{201c}'].{7,})$)"};
  Regex number_dash{R"(^\s*\d{1,2}\*?\s*[\-–])"};
  Regex split_two_digit_key{R"(^\s*(\d)\s(\d)(\p{Lu}.*)$)"};
  Regex letter_entry{R"(^\s*([a-z])(?:[.)]?\s+([A-Z].{7,})|([A-Z](?:[a-z]{2,}|[A-Z]+\s).{5,}))$)"};
  Regex superscript_entry{R"(^\s*([⁰¹²³⁴⁵⁶⁷⁸⁹]{1,2})\s*(\S.{7,})$)"};
  Regex inline_number_key{R"((?:^|[\s,;(])(\d{1,2})\s?([A-Z][^,;]{2,}))"};
  Regex institution_word{
      R"((?i)universi|hospital|department|institut|college|school|centre|center|clinic|trust|faculty|division|laborator|\blabs?\b|\bunit\b|\bnhs\b|\bdept\b|foundation|academ|ministry|directorate|\binc\b|\bltd\b|research|consortium|network|observatory|programme|program\b|group|agency|council|\.org\b|\.com\b|\.edu\b|\.ac\.)"};
  Regex note_line{
      R"((?i)^\s*(?:\d{1,2}|[a-z]|[*†‡§¶#^]+)\s*(?:these\s+authors|equal(?:ly)?\b|joint(?:ly)?\b|co-?\s?(?:first|last|senior|corresponding)|contributed|present\s+address|current\s+address|deceased|corresponding|senior\s+author|lead\s+contact|first\s+author|last\s+author))"};
  Regex body_heading{R"((?i)^\s*[\[【(]?\s*(?:abstract|summary|introduction|background)\b)"};
  Regex list_stop{
      R"((?i)^\s*(?:\*|†|‡|correspon\p{L}*|e-?mail|address|keywords?|key words|abstract|article\s+(?:info|history)|a\s?r\s?t\s?i\s?c\s?l\s?e\s+i\s?n\s?f\s?o|running|short title|word count|orcid|funding|conflict|competing|contribut|acknowledg|trial registration|data availability|introduction|background|note:|author'?s?\s+notes?\b|title \(|manuscript \(|table of contents|contents\s*$))"};
  Regex unnumbered_entry{R"(^\p{Lu}[^:@]{10,}$)"};
  Regex letter_paren_prefix{R"(^[A-Za-z]\)\s*([⁰¹²³⁴⁵⁶⁷⁸⁹\d].*)$)"};
  Regex bullet{R"(^\s*[•·▪‣◦]\s*)"};
  Regex contents_line{R"((?i)^\s*(?:table\s+of\s+)?contents\s*$)"};
  Regex colon_key_separator{R"(;\s*\d{1,2}:\s*)"};
  Regex colon_key_entry{R"((?:^|;)\s*(\d{1,2}):\s*([^;]+))"};
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

// A key of other scripts' digits reads as 0, which every range test refuses.
uint32_t key_value(std::string_view digits) { return util::parse_u32(digits).value_or(0); }

uint32_t superscript_value(std::string_view s) {
  static constexpr std::u32string_view kSuperscripts = U"⁰¹²³⁴⁵⁶⁷⁸⁹";
  uint32_t v = 0;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) {
    if (size_t d = kSuperscripts.find(c); d != std::u32string_view::npos) v = v * 10 + static_cast<uint32_t>(d);
  });
  return v;
}

// The last characters removed while they are among `marks`, then trimmed.
std::string_view strip_marks(std::string_view s, std::string_view marks) {
  while (!s.empty() && marks.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return util::trim(s);
}

// Trimmed, then stripped of the marks.
std::string tidy(std::string_view s, std::string_view marks) { return std::string(strip_marks(util::trim(s), marks)); }

bool all_ascii_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

void debug(const std::string& text) {
  if (diag::enabled("AFFIL_DEBUG")) diag::raw(text);
}

enum class Kind { None, Digit, Letter };

class Parser {
 public:
  Parser(std::string_view text, const std::optional<AffiliationSeed>& seed) : p_(patterns()) {
    lines_ = util::lines(text);
    if (!lines_.empty() && text.ends_with('\n')) lines_.pop_back();
    if (lines_.size() > kMaxLines) lines_.resize(kMaxLines);
    if (!seed) return;
    (seed->letters ? letters_ : digits_)[seed->key] = "";
    if (seed->open) open_ = {seed->key, seed->letters ? Kind::Letter : Kind::Digit};
  }

  AffiliationEntries run() {
    while (cursor_ < lines_.size()) {
      std::string_view line = lines_[cursor_++];
      if (!read_line(line)) break;
    }
    return finish();
  }

 private:
  struct Open {
    uint32_t key = 0;
    Kind kind = Kind::None;
  };

  static uint32_t last_key(const Entries& m) { return m.empty() ? 0 : m.rbegin()->first; }
  bool next_in_sequence(uint32_t n) const { return !digits_.empty() && n == last_key(digits_) + 1; }
  bool entry_like(std::string_view s) const { return s.find(',') != std::string_view::npos || p_.institution_word.test(s); }
  Entries& map_of(Kind k) { return k == Kind::Letter ? letters_ : digits_; }
  void close() { open_ = {}; }

  // False when the list ends here.
  bool read_line(std::string_view raw) {
    std::string t = p_.letter_paren_prefix.replace_first(util::trim(raw), "$1");
    t = std::string(util::trim(p_.bullet.replace_first(t, "")));
    if (t.empty()) return true;
    check_provisional(t);
    if (p_.body_heading.test(t) && !(digits_.empty() && letters_.empty())) return false;
    if (p_.contents_line.test(t)) return false;
    if (p_.note_line.test(t)) {
      close();
      return true;
    }
    const std::string t2 = rewritten(t);
    if (auto m = p_.numbered_entry.search(t2); m && numbered_entry(t2, *m)) return true;
    if (auto m = p_.superscript_entry.search(t2); m && superscript_entry(t2, *m)) return true;
    if (auto m = p_.letter_entry.search(t2); m && letter_entry(t2, *m)) return true;
    unkeyed(t2);
    return true;
  }

  // Entries made from unnumbered lines stand when the next numbered line follows them.
  void check_provisional(const std::string& t) {
    if (provisional_.empty()) return;
    auto m = p_.numbered_entry.search(t);
    if (!m) return;
    if (key_value(m->str(t, 1)) != provisional_.back() + 1)
      for (uint32_t k : provisional_) digits_.erase(k);
    provisional_.clear();
  }

  // "1 2Institute ..." after key 11, and "(1) Department ...".
  std::string rewritten(const std::string& t) const {
    std::string t1 = t;
    if (auto m = p_.split_two_digit_key.search(t)) {
      uint32_t n = key_value(fmt::format("{}{}", m->str(t, 1), m->str(t, 2)));
      if (next_in_sequence(n)) t1 = fmt::format("{}{}", n, m->str(t, 3));
    }
    if (auto m = p_.parenthesised_number_entry.search(t1)) {
      std::string_view text = m->str(t1, 2);
      if (p_.institution_word.test(text) || next_in_sequence(key_value(m->str(t1, 1))))
        return fmt::format("{} {}", m->str(t1, 1), text);
    }
    return t1;
  }

  // False when the line is declined and goes on to the next rule.
  bool numbered_entry(const std::string& t, const Match& m) {
    const uint32_t n = key_value(m.str(t, 1));
    const size_t g = m.has(2) ? 2 : m.has(3) ? 3 : 4;
    std::string text(util::trim(m.str(t, g)));
    if (p_.number_dash.test(t) && !p_.institution_word.test(text)) return false;
    const std::string lower = util::to_lower(text);
    if (furniture::is_page_furniture(text) || lower.starts_with("note:") || lower.find("orcid") != std::string::npos) {
      close();
      return true;
    }
    if (t.find(':') != std::string::npos && p_.colon_key_separator.test(text)) {
      colon_keys_in_entry(n, text);
      return true;
    }
    if (!(n >= 1 && n <= kHighestKey && (digits_.empty() || n <= last_key(digits_) + 4))) return false;
    if (!strong(n, text) && !entry_like(text)) return false;
    if (n == 1 && !digits_.empty() && digits_.size() <= 6 && p_.institution_word.test(text) &&
        std::ranges::none_of(digits_, [&](const auto& e) { return p_.institution_word.test(e.second); }))
      digits_.clear();  // what came before was no affiliation list
    const uint32_t current = split_glued_sub_keys(n, text);
    digits_.try_emplace(n, std::move(text));
    open_ = {current, Kind::Digit};
    return true;
  }

  bool strong(uint32_t n, std::string_view text) const {
    if (!next_in_sequence(n) || util::word_count(text) > 6 || !util::is_uppercase(util::first_char(text))) return false;
    if (cursor_ >= lines_.size()) return true;
    std::string_view next = lines_[cursor_];
    auto sub = p_.subsection_number.search(next);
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
    uint32_t next = n;
    for (size_t i = 0; i < pieces.size(); ++i) {
      std::string piece = tidy(pieces[i], ";,.");
      if (piece.size() < 6) continue;
      digits_.try_emplace(next, std::move(piece));
      next = n + static_cast<uint32_t>(i) + 1;
    }
    open_ = {std::max(n, next - 1), Kind::Digit};
  }

  // "Dept of A, Univ X 2Dept of B, Univ Y": the later keys become entries of their own and
  // `text` keeps what stands before the first. Returns the last key stored.
  uint32_t split_glued_sub_keys(uint32_t n, std::string& text) {
    const std::vector<Match> ms = p_.inline_number_key.find_all(text);
    uint32_t current = n;
    std::optional<size_t> cut;
    for (size_t i = 0; i < ms.size(); ++i) {
      const size_t key_start = ms[i].groups[1].first;
      if (key_value(ms[i].str(text, 1)) != current + 1 || key_start == 0) continue;
      const size_t end = i + 1 < ms.size() ? ms[i + 1].groups[1].first : text.size();
      const size_t body = ms[i].groups[2].first;
      std::string sub = tidy(std::string_view(text).substr(body, end - body), ",;.");
      if (sub.empty()) continue;
      digits_.try_emplace(current + 1, std::move(sub));
      ++current;
      if (!cut) cut = key_start;
    }
    if (cut) text = std::string(strip_marks(util::trim(std::string_view(text).substr(0, *cut)), ",;"));
    return current;
  }

  bool superscript_entry(const std::string& t, const Match& m) {
    const uint32_t key = superscript_value(m.str(t, 1));
    std::string text = tidy(m.str(t, 2), ",");
    if (key < 1 || key > kHighestKey || !entry_like(text)) return false;
    digits_.try_emplace(key, std::move(text));
    open_ = {key, Kind::Digit};
    return true;
  }

  bool letter_entry(const std::string& t, const Match& m) {
    const uint32_t key = static_cast<uint32_t>(m.str(t, 1)[0] - 'a') + 1;
    const bool glued = !m.has(2);
    std::string text = tidy(m.str(t, glued ? 3 : 2), ",");
    const bool sequential = letters_.empty() || key == last_key(letters_) + 1;
    const bool glued_ok = !(glued && letters_.empty()) || (key == 1 && p_.institution_word.test(text));
    const bool ok = entry_like(text);
    debug(fmt::format("  [affil] letter {} glued={} ok={} sequential={} glued_ok={} :: {}", key, glued, ok, sequential,
                      glued_ok, util::debug_quoted(util::first_chars(text, 50))));
    if (!(ok && sequential && glued_ok)) return false;
    letters_.try_emplace(key, std::move(text));
    open_ = {key, Kind::Letter};
    return true;
  }

  void unkeyed(const std::string& t) {
    switch (open_.kind) {
      case Kind::None: return;
      case Kind::Letter: continuation(t); return;
      case Kind::Digit:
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
    auto it = digits_.find(open_.key);
    if (it != digits_.end()) it->second += fmt::format(" {}", head);
  }

  // "... university; 3: Department of ...; 4: ..."
  void colon_keys(const std::string& t) {
    uint32_t last = open_.key;
    const std::vector<Match> ms = p_.colon_key_entry.find_all(t);
    for (const Match& m : ms) {
      const uint32_t n = key_value(m.str(t, 1));
      std::string text = tidy(m.str(t, 2), ";,.");
      if (n != last + 1 || text.size() <= 5) continue;
      digits_.try_emplace(n, std::move(text));
      last = n;
    }
    append_to_open(tidy(std::string_view(t).substr(0, ms.empty() ? t.size() : ms[0].start()), ";,"));
    open_ = {last, Kind::Digit};
  }

  struct Candidate {
    uint32_t key;
    const Match* m;
  };

  // Keys printed inside a line that goes on from the open entry ("..., Oslo 3Department of ...").
  void inline_keys(const std::string& t) {
    const std::vector<Match> ms = p_.inline_number_key.find_all(t);
    std::vector<Candidate> cands;
    uint32_t last = open_.key;
    for (const Match& m : ms) {
      uint32_t n = key_value(m.str(t, 1));
      const uint32_t expected = last + 1;
      const bool glued = m.groups[2].first == m.groups[1].second;
      if (n != expected && glued && n > 10 && n == 11 * expected) n = expected;  // a key printed twice
      if (n != expected && !glued && !(t[m.start()] == ';' && n == last + 2)) continue;
      if (n == expected || n == last + 2) last = n;
      cands.push_back({n, &m});
    }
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
      const bool fits = n >= 1 && n <= kHighestKey && open_.key < n && n <= open_.key + 4;
      if (!fits || !(entry_like(text) || util::word_count(text) >= 2 || (last_one && !text.empty()))) continue;
      digits_.try_emplace(n, std::move(text));
      open_.key = n;
    }
    open_.kind = Kind::Digit;
  }

  void continuation(const std::string& t) {
    if (p_.list_stop.test(t) || t.find('@') != std::string::npos || all_ascii_digits(t) || has_name_markers(t)) {
      close();
      return;
    }
    Entries& map = map_of(open_.kind);
    auto it = map.find(open_.key);
    if (it == map.end() || finished(it->second)) {
      closed_entry(t);
      return;
    }
    it->second += fmt::format(" {}", t);
  }

  static bool finished(std::string_view text) {
    static constexpr std::string_view kAbbreviations[] = {"No.",  "St.",  "Rd.",  "Co.",   "Mt.",   "Ave.",
                                                          "Inc.", "Ltd.", "Blvd.", "Dept.", "Univ.", "Bldg."};
    if (!text.ends_with('.') || text.size() < 40) return false;
    const size_t space = text.rfind(' ');
    const std::string_view last = space == std::string_view::npos ? text : text.substr(space + 1);
    return std::ranges::find(kAbbreviations, last) == std::end(kAbbreviations);
  }

  // A line after a finished entry may be the next entry printed without its number.
  void closed_entry(const std::string& t) {
    const bool inst = p_.institution_word.test(t);
    const bool unnumbered = p_.unnumbered_entry.test(t);
    debug(fmt::format("  [affil] after {}: closed entry, line {} inst={} unnumbered={}", open_.key,
                      util::debug_quoted(util::first_chars(t, 50)), inst, unnumbered));
    if (std::ranges::count(t, ',') >= 2 && util::word_count(t) <= 25 && open_.kind == Kind::Digit && inst &&
        unnumbered && !p_.list_stop.test(t)) {
      const uint32_t key = open_.key + 1;
      digits_.try_emplace(key, t);
      provisional_.push_back(key);
      native::trace::fire("affiliations.trusted-numbering");
      open_ = {key, Kind::Digit};
      return;
    }
    close();
  }

  AffiliationEntries finish() {
    for (Entries* m : {&digits_, &letters_})
      for (auto& [key, text] : *m) text = tidy(text, ";,");
    if (letters_.size() >= 2 && digits_.size() < 2) {
      native::trace::fire("affiliations.letter-list");
      return {std::move(letters_), true};
    }
    return {std::move(digits_), false};
  }

  const Patterns& p_;
  std::vector<std::string_view> lines_;
  size_t cursor_ = 0;
  Entries digits_;
  Entries letters_;
  Open open_;
  std::vector<uint32_t> provisional_;
};

}  // namespace

AffiliationEntries parse_affiliation_entries_seeded(std::string_view text, std::optional<AffiliationSeed> seed) {
  return Parser(text, seed).run();
}

}  // namespace vantorel::authors
