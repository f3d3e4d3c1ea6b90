#include "pdf/soft_hyphen.h"

#include <algorithm>
#include <unordered_set>

#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::soft_hyphen {
namespace {

namespace u = util;
constexpr char kMark = '\x02';
constexpr auto npos = std::string_view::npos;

using util::first_char;

bool starts_with_white_space(std::string_view s) { return !s.empty() && u::is_white_space(first_char(s)); }
bool is_letter(char32_t c) { return u::is_alphabetic(c); }
bool is_not_alphanumeric(char32_t c) { return !u::is_alphanumeric(c); }
bool is_not_white_space(char32_t c) { return !u::is_white_space(c); }

template <class Pred>
std::string_view leading(std::string_view s, Pred keep) {
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    if (!keep(u::next_char(s, j))) break;
    i = j;
  }
  return s.substr(0, i);
}

template <class Pred>
bool all_chars(std::string_view s, Pred pred) {
  return leading(s, pred).size() == s.size();
}

// The part after the last whitespace character (empty when the text ends with one).
std::string_view last_word(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    size_t start = u::floor_char_boundary(s, end - 1);
    size_t j = start;
    if (u::is_white_space(u::next_char(s, j))) break;
    end = start;
  }
  return s.substr(end);
}

// The text just after a marker that the rules look at: all of it when it starts with
// whitespace (so the rules see that), else its first word.
std::string_view right_text(std::string_view rest) {
  return starts_with_white_space(rest) ? rest : leading(rest, is_not_white_space);
}

// The last piece of a left half after "-" and "/", without its leading punctuation.
std::string_view left_segment(std::string_view left) {
  size_t cut = left.find_last_of("-/");
  std::string_view piece = cut == npos ? left : left.substr(cut + 1);
  return piece.substr(leading(piece, is_not_alphanumeric).size());
}

bool looks_like_address(std::string_view s) {
  for (std::string_view mark : {"://", "www.", "http", "doi", "@"})
    if (s.find(mark) != npos) return true;
  return s.find('/') != npos && s.find('.') != npos;
}

std::string lower_joined(std::string_view l, std::string_view sep, std::string_view r) {
  return u::to_lower(l) + std::string(sep) + u::to_lower(r);
}

std::string_view trim_non_alphanumeric(std::string_view s) {
  size_t first = npos, last = 0;
  u::for_each_char(s, [&](char32_t c, size_t a, size_t b) {
    if (!u::is_alphanumeric(c)) return;
    if (first == npos) first = a;
    last = b;
  });
  return first == npos ? std::string_view{} : s.substr(first, last - first);
}

void add_token(Lexicon& lexicon, std::string_view token) {
  if (token.find(kMark) != npos) return;
  std::string t = u::to_lower(trim_non_alphanumeric(token));
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t dash = t.find('-', start);
    parts.push_back(std::string_view(t).substr(start, dash == npos ? npos : dash - start));
    if (dash == npos) break;
    start = dash + 1;
  }
  auto all_parts = [&](auto pred) {
    return std::ranges::all_of(parts, [&](std::string_view p) { return !p.empty() && all_chars(p, pred); });
  };
  if (parts.size() >= 2 && all_parts(u::is_alphanumeric)) lexicon.known_compounds.insert(t);
  if (all_parts(is_letter))
    for (auto p : parts) lexicon.known_words.emplace(p);
}

void add_text(Lexicon& lexicon, std::string_view text) {
  for (auto token : u::words(text)) add_token(lexicon, token);
}

// Values of the short numeric tokens of a text: the numbering a margin number may belong to.
std::unordered_set<uint32_t> numbering(std::string_view text) {
  std::unordered_set<uint32_t> out;
  for (auto token : u::words(text))
    if (token.size() <= 4)
      if (auto v = u::parse_u32(token)) out.insert(*v);
  return out;
}

// "... treat" + 12 gives "... 12 treat": the number moves in front of the word it split.
void put_number_before_last_word(std::string& out, std::string_view digits) {
  std::string word(last_word(out));
  out.resize(out.size() - word.size());
  out.append(digits).append(" ").append(word);
}

// The decision for a margin number between the halves, or nothing when it is not taken for one.
std::optional<Decision> margin_decision(const Lexicon& lexicon, std::string_view left, const MarginNumber& number,
                                        std::string_view continuation,
                                        const std::unordered_set<uint32_t>& numbers) {
  if (lexicon.compound(left, number.digits)) return std::nullopt;  // covid-19
  std::string_view l = left_segment(left), r = leading(continuation, is_letter);
  if (!l.empty() && !r.empty() && lexicon.known_words.contains(lower_joined(l, "", r))) return kJoin;
  if (lexicon.compound(left, continuation)) return kKeep;
  uint32_t g = u::parse_u32(number.digits).value_or(0);
  if (g != 0 && (numbers.contains(g - 1) || numbers.contains(g + 1))) return lexicon.settle(left, continuation);
  return std::nullopt;
}

// One run's text rebuilt marker by marker. `replay` holds the page's decisions when
// they line up one to one with the run markers; `next` counts the markers used.
std::string settle_run(const Lexicon& lexicon, std::string_view text, const std::vector<Decision>* replay,
                       size_t& next) {
  std::string out;
  out.reserve(text.size() + 4);
  for (size_t m; (m = text.find(kMark)) != npos;) {
    out.append(text.substr(0, m));
    std::string_view rest = text.substr(m + 1);
    bool at_end = u::trim_start(rest).empty();
    Decision d = replay ? (*replay)[next++] : at_end ? kNone : lexicon.settle(last_word(out), right_text(rest));
    if (d == kKeep) out.push_back('-');
    if (at_end) out.push_back(kMark);  // kept for the reader that joins this run to the next
    text = rest;
  }
  out.append(text);
  return out;
}

// One signal line settled; `next` is the first word of the next line on its page, if any.
std::string heal_line(const Lexicon& lexicon, std::string_view text, std::string_view next) {
  std::string_view core = u::trim_end(text);
  while (core.ends_with(kMark)) core.remove_suffix(1);
  std::string settled = settle_text(lexicon, core).text;
  if (core.size() == text.size()) return settled;
  if (!next.empty() && lexicon.settle(last_word(settled), next) == kKeep) settled.push_back('-');
  return settled;
}

// Heals every entry of one list of (page, line) whose text `text_of` gives.
template <class Entry, class TextOf>
void heal_list(const Lexicon& lexicon, std::vector<std::pair<uint32_t, Entry>>& list, TextOf text_of) {
  for (size_t i = 0; i < list.size(); ++i) {
    std::string& text = text_of(list[i].second);
    if (text.find(kMark) == npos) continue;
    std::string_view next;
    if (i + 1 < list.size() && list[i + 1].first == list[i].first)
      next = leading(u::trim_start(text_of(list[i + 1].second)), is_not_white_space);
    text = heal_line(lexicon, text, next);
  }
}

}  // namespace

Lexicon Lexicon::from_texts(const std::vector<std::string>& texts) {
  Lexicon lexicon;
  for (const auto& text : texts) add_text(lexicon, text);
  return lexicon;
}

Decision Lexicon::settle(std::string_view left, std::string_view right) const {
  if (right.empty() || starts_with_white_space(right)) return kNone;
  if (looks_like_address(left) || looks_like_address(right)) return kKeep;
  char32_t r0 = first_char(right);
  if (u::is_ascii_digit(r0) || u::is_uppercase(r0)) return kKeep;
  std::string_view l = left_segment(left), r = leading(right, is_letter);
  if (l.empty() || r.empty()) return kKeep;
  if (!all_chars(l, is_letter)) return kKeep;
  if (u::char_count(l) >= 2 && all_chars(l, u::is_uppercase)) return kKeep;  // an acronym: HIV-positive
  if (known_words.contains(lower_joined(l, "", r))) return kJoin;
  if (known_compounds.contains(lower_joined(l, "-", r))) return kKeep;
  std::string ll = u::to_lower(l), lr = u::to_lower(r);
  if (u::char_count(ll) >= 2 && u::char_count(lr) >= 3 && known_words.contains(ll) && known_words.contains(lr))
    return kKeep;
  return kJoin;
}

bool Lexicon::compound(std::string_view left, std::string_view right) const {
  std::string_view l = left_segment(left), r = leading(right, u::is_alphanumeric);
  return !l.empty() && !r.empty() && known_compounds.contains(lower_joined(l, "-", r));
}

std::optional<MarginNumber> margin_number(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0 || n > 4) return std::nullopt;
  std::string_view after = u::trim_start(text.substr(n));
  size_t letter = text.size() - after.size();
  if (letter == n || after.empty() || !u::is_alphabetic(first_char(after))) return std::nullopt;
  return MarginNumber{text.substr(0, n), letter};
}

SettledText settle_text(const Lexicon& lexicon, std::string_view text) {
  SettledText out;
  if (text.find(kMark) == npos) {
    out.text = text;
    return out;
  }
  const auto numbers = numbering(text);
  out.text.reserve(text.size() + 8);
  for (size_t m; (m = text.find(kMark)) != npos;) {
    out.text.append(text.substr(0, m));
    std::string_view rest = text.substr(m + 1);
    std::string left(last_word(out.text));
    if (auto number = margin_number(rest)) {
      std::string_view continuation = rest.substr(number->letter);
      if (auto d = margin_decision(lexicon, left, *number, continuation, numbers)) {
        put_number_before_last_word(out.text, number->digits);
        if (*d == kKeep) out.text.push_back('-');
        out.decisions.push_back(*d);
        text = continuation;
        continue;
      }
    }
    Decision d = lexicon.settle(left, right_text(rest));
    if (d == kKeep) out.text.push_back('-');
    out.decisions.push_back(d);
    text = rest;
  }
  out.text.append(text);
  return out;
}

void settle_page(const Lexicon& lexicon, std::string& text, std::vector<pdf::TextRun>& runs) {
  SettledText settled = settle_text(lexicon, text);
  text = std::move(settled.text);
  size_t run_markers = 0;
  for (const auto& run : runs) run_markers += static_cast<size_t>(std::ranges::count(run.text, kMark));
  if (run_markers == 0) return;
  // The page text and its runs usually hold the same markers in the same order; only then
  // do the page's decisions (which saw whole lines and margin numbers) apply to the runs.
  const std::vector<Decision>* replay = run_markers == settled.decisions.size() ? &settled.decisions : nullptr;
  size_t next = 0;
  for (auto& run : runs)
    if (run.text.find(kMark) != npos) run.text = settle_run(lexicon, run.text, replay, next);
}

Lexicon settle_pages(std::vector<PageText>& pages) {
  Lexicon lexicon;
  for (const auto& page : pages) add_text(lexicon, *page.text);
  for (auto& page : pages) settle_page(lexicon, *page.text, *page.runs);
  return lexicon;
}

void settle_words(const Lexicon& lexicon, std::vector<pdf::TextRun>& words) {
  if (std::ranges::none_of(words, [](const pdf::TextRun& w) { return w.text.find(kMark) != npos; })) return;
  std::string joined;
  for (const auto& w : words) {
    joined += w.text;
    if (!w.text.ends_with(kMark)) joined += ' ';
  }
  settle_page(lexicon, joined, words);
}

void heal_signals(const Lexicon& lexicon, pdf::HeadingSignals& signals) {
  auto text = [](std::string& text) -> std::string& { return text; };
  heal_list(lexicon, signals.bold_lines, text);
  heal_list(lexicon, signals.bold_starts, text);
  heal_list(lexicon, signals.line_fonts, [](pdf::LineFont& font) -> std::string& { return font.text; });
}

std::string heal_joined(std::string_view text) {
  if (text.find(kMark) == npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t m; (m = text.find(kMark)) != npos;) {
    out.append(text.substr(0, m));
    std::string_view rest = text.substr(m + 1);
    std::string_view c = u::trim_start(rest);
    if (!out.ends_with('-')) {
      if (auto number = margin_number(c)) {
        put_number_before_last_word(out, number->digits);
        text = c.substr(number->letter);
        continue;
      }
    }
    text = !c.empty() && u::is_alphanumeric(first_char(c)) ? c : rest;
  }
  out.append(text);
  return out;
}

}  // namespace vantorel::soft_hyphen
