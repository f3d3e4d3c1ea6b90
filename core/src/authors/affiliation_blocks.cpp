#include "authors/affiliation_blocks.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "authors/authors.h"
#include "native/trace.h"
#include "util/unicode.h"

namespace vantorel::authors::affiliation {
namespace {

using util::Match;

bool few_words(std::string_view line) { return util::word_count(line) < 2; }

// Adds the lines from the cursor on to `block`, each trimmed after one space, until an
// empty line, a list stop, a numbered entry or the reader's own stop. Returns where it
// stopped: the stop line is read again by the parser.
template <class Stop>
size_t gather(const ListState& s, std::string& block, Stop&& stop) {
  const Patterns& p = patterns();
  size_t at = s.cursor;
  for (; at < s.lines.size(); ++at) {
    std::string_view line = util::trim(s.lines[at]);
    if (line.empty() || p.list_stop.test(line) || p.numbered_entry.test(line) || stop(at, line, block)) break;
    block += ' ';
    block += line;
  }
  return at;
}

auto stop_at_few_words = [](size_t, std::string_view line, const std::string&) { return few_words(line); };

void take(ListState& s, size_t end) {
  s.cursor = end;
  s.open = {};
}

// Keys numbered from 1 in the order the pieces come, whatever the maps hold.
Entries initials_split(std::string_view text) {
  Entries out;
  uint32_t n = 0;
  for (const Match& m : patterns().initials_entry.find_all(text)) {
    std::string_view piece = util::trim(m.str(text, 1));
    while (!piece.empty() && (piece.front() == ';' || piece.front() == ',' || piece.front() == '.')) piece.remove_prefix(1);
    piece = util::trim(piece);
    if (piece.size() >= 12 && entry_like(piece)) out.emplace(++n, piece);
  }
  return out;
}

void store_initials(ListState& s, Entries& split) {
  for (auto& [key, text] : split) {
    s.digits[key] = std::move(text);
    native::trace::fire("affiliations.initials-keyed-entries");
  }
}

// A numeric or superscript key of a run, kept when it is in range and its text an entry.
void keep_key(ListState& s, uint32_t key, std::string text) {
  if (key >= 1 && key <= kHighestKey && entry_like(text)) s.digits.try_emplace(key, std::move(text));
}

struct Candidate {
  uint32_t letter;
  size_t key;   // where the letter stands
  size_t text;  // where its text begins
};

std::vector<Candidate> letter_candidates(std::string_view block) {
  std::vector<Candidate> out;
  for (const Match& m : patterns().inline_letter_key.find_all(block))
    out.push_back({static_cast<uint32_t>(block[m.groups[1].first] - 'a') + 1, m.groups[1].first, m.groups[2].first});
  return out;
}

// Of the candidates from `k` on carrying k's letter, the first whose own text (up to the
// next candidate of another letter) names an institution in its first 60 characters.
size_t chosen_candidate(std::string_view block, const std::vector<Candidate>& cs, size_t k) {
  const uint32_t letter = cs[k].letter;
  for (size_t j = k; j < cs.size(); ++j) {
    if (cs[j].letter != letter) continue;
    auto other = std::find_if(cs.begin() + static_cast<std::ptrdiff_t>(j) + 1, cs.end(),
                              [&](const Candidate& c) { return c.letter != letter; });
    const size_t end = other == cs.end() ? block.size() : other->key;
    std::string_view own = util::first_chars(util::trim(block.substr(cs[j].text, end - cs[j].text)), 60);
    if (patterns().institution_word.test(own)) return j;
  }
  return k;
}

// Letters in order a, b, c …: each entry runs to the next letter's key, so a stray glued
// letter of another value inside it neither starts an entry nor ends one.
Entries assign_letters(std::string_view block, const std::vector<Candidate>& cs) {
  Entries found;
  uint32_t expected = 1;
  size_t bound = 0;
  size_t scan = 0;
  while (true) {
    auto first = std::find_if(cs.begin() + static_cast<std::ptrdiff_t>(std::min(std::max(scan, bound), cs.size())),
                              cs.end(), [&](const Candidate& c) { return c.letter == expected; });
    if (first == cs.end()) return found;
    const size_t k = static_cast<size_t>(first - cs.begin());
    scan = k + 1;
    const size_t chosen = chosen_candidate(block, cs, k);
    auto next = std::find_if(cs.begin() + static_cast<std::ptrdiff_t>(chosen) + 1, cs.end(),
                             [&](const Candidate& c) { return c.letter == expected + 1; });
    const size_t stop = next == cs.end() ? block.size() : next->key;
    std::string text = tidy(block.substr(cs[chosen].text, stop - cs[chosen].text), ";,.");
    bound = chosen + 1;
    if (text.size() <= 5) continue;
    if (patterns().institution_word.test(text) || std::ranges::count(text, ',') >= 2) {
      found[expected] = std::move(text);
      native::trace::fire("affiliations.glued-letters");
      ++expected;
    }
  }
}

}  // namespace

bool glued_letters(ListState& s, std::string_view rest) {
  std::string block(rest);
  const size_t end = gather(s, block, stop_at_few_words);
  Entries found = assign_letters(block, letter_candidates(block));
  if (found.size() < 2) return false;
  for (auto& [key, text] : found) s.letters[key] = std::move(text);
  take(s, end);
  return true;
}

void labelled_block(ListState& s, std::string_view rest) {
  const Patterns& p = patterns();
  std::string block(rest);
  const size_t end = gather(s, block, stop_at_few_words);
  if (p.name_group.find_all(block).size() + p.initials_group.find_all(block).size() >= 2) {
    if (Entries split = initials_split(block); split.size() >= 2) {
      store_initials(s, split);
      take(s, end);
      return;
    }
  }
  // One entry; the gathered lines are read again and continue it.
  if (rest.size() < 8 || !entry_like(rest)) return;
  s.digits.try_emplace(1, rest);
  s.open = {1, Kind::Digit};
}

bool unlabelled_initials(ListState& s, std::string_view line) {
  std::string block(line);
  const size_t end = gather(s, block, [](size_t, std::string_view l, const std::string&) {
    return few_words(l) && l.find('(') == std::string_view::npos && l.find(')') == std::string_view::npos;
  });
  Entries split = initials_split(patterns().institutional_label.replace_first(block, ""));
  if (split.empty()) return false;
  store_initials(s, split);
  take(s, end);
  return true;
}

bool semicolon_letters(ListState& s, std::string_view line) {
  const Patterns& p = patterns();
  std::string block(line);
  const size_t end = gather(s, block, [&](size_t at, std::string_view l, const std::string& b) {
    if (few_words(l)) return true;
    const std::string lower = util::to_lower(l);
    if (lower.starts_with("article info") || lower.starts_with("abstract")) return true;
    // A sentence's end after two semicolons closes the list.
    if (at == s.cursor) return false;
    std::string_view before = util::trim(s.lines[at - 1]);
    return before.ends_with('.') && before.find(';') == std::string_view::npos && std::ranges::count(b, ';') >= 2;
  });
  uint32_t expected = last_key(s.letters) + 1;
  Entries found;
  size_t counted = 0;
  for (const Match& m : p.semicolon_letter_key.find_all(block)) {
    if (letter_value(util::trim(m.str(block, 1))) != expected) continue;
    std::string text = tidy(m.str(block, 2), ";,.");
    const bool fits = text.size() >= 6 && (text.find(',') != std::string::npos || p.institution_word.test(text) ||
                                           util::word_count(text) >= 2);
    if (!fits) continue;
    if (!s.letters.contains(expected)) found.emplace(expected, std::move(text));
    ++counted;
    ++expected;
  }
  if (counted < 2) return false;
  s.letters.merge(found);
  take(s, end);
  return true;
}

void glued_numbers(ListState& s, std::string_view line) {
  std::string block(line);
  const size_t end = gather(s, block, stop_at_few_words);
  const std::vector<Match> ms = patterns().glued_number_key.find_all(block);
  for (size_t i = 0; i < ms.size(); ++i) {
    const size_t from = ms[i].groups[2].first;
    const size_t to = i + 1 < ms.size() ? ms[i + 1].groups[1].first : block.size();
    keep_key(s, key_value(ms[i].str(block, 1)), tidy(std::string_view(block).substr(from, to - from), ";,"));
  }
  take(s, end);
}

void superscript_run(ListState& s, std::string_view line) {
  std::string block(line);
  const size_t end = gather(s, block, [](size_t, std::string_view l, const std::string&) {
    bool raised = false;
    util::for_each_char(l, [&](char32_t c, size_t, size_t) { raised = raised || kSuperscriptDigits.contains(c); });
    return few_words(l) || raised;
  });
  for (const Match& m : patterns().inline_superscript_key.find_all(block))
    keep_key(s, superscript_value(m.str(block, 1)), tidy(m.str(block, 2), ";,"));
  take(s, end);
}

bool initials_keyed(std::string_view window) {
  const Patterns& p = patterns();
  if (p.name_group.find_all(window).size() >= 2) return true;
  auto degrees = [](std::string_view group) {
    bool credential = false;
    size_t start = 0;
    for (size_t i = 0; i <= group.size(); ++i) {
      if (i < group.size() && group[i] != '(' && group[i] != ',' && group[i] != ')' && group[i] != ' ') continue;
      if (i > start) credential = credential || is_credential(group.substr(start, i - start));
      start = i + 1;
    }
    return credential;
  };
  return std::ranges::any_of(p.initials_group.find_all(window),
                             [&](const Match& m) { return !degrees(m.str(window)); });
}

}  // namespace vantorel::authors::affiliation
