#pragma once
// Line-end hyphen markers (U+0002) settled with the document's own lexicon: each
// marker joins its halves (treat|ment), becomes a real hyphen (well-known,
// COVID-19), or just disappears (before a space or at the end).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/page.h"
#include "pdf/signals.h"

namespace vantorel::soft_hyphen {

constexpr std::string_view kMarker = "\x02";

// One decision per marker.
using Decision = uint8_t;
constexpr Decision kJoin = 0;  // the marker disappears and the halves meet
constexpr Decision kKeep = 1;  // the marker becomes "-"
constexpr Decision kNone = 2;  // the marker disappears, nothing else changes

struct Lexicon {
  std::set<std::string> known_words;      // lowercase plain words and parts of hyphenated words
  std::set<std::string> known_compounds;  // lowercase hyphenated words, hyphens kept

  static Lexicon from_texts(const std::vector<std::string>& texts);

  // `left` is the text just before a marker (its last word), `right` the text just after it.
  Decision settle(std::string_view left, std::string_view right) const;
  // Whether the halves form a known compound (digits count in the right half: covid-19).
  bool compound(std::string_view left, std::string_view right) const;
};

// 1 to 4 ASCII digits at the start of a text, whitespace, then a letter: a margin line number.
struct MarginNumber {
  std::string_view digits;
  size_t letter = 0;  // byte offset of the letter after the whitespace
};
std::optional<MarginNumber> margin_number(std::string_view text);

struct SettledText {
  std::string text;
  std::vector<Decision> decisions;  // one per marker, in text order
};
SettledText settle_text(const Lexicon& lexicon, std::string_view text);

// Settles a page text and its runs in place. Markers at the end of a run stay (behind
// "-" when kept) so that readers joining runs later can heal them.
void settle_page(const Lexicon& lexicon, std::string& text, std::vector<pdf::TextRun>& runs);

// A page text with its runs, settled in place.
struct PageText {
  std::string* text;
  std::vector<pdf::TextRun>* runs;
};

// Builds the lexicon from the page texts and settles every text and run text in place.
Lexicon settle_pages(std::vector<PageText>& pages);
// Settles word runs in place; a list without markers is left untouched.
void settle_words(const Lexicon& lexicon, std::vector<pdf::TextRun>& words);
// Settles the bold lines and line fonts of the heading signals in place. A line that ends
// with a marker loses it, and gets a hyphen only when the next line of its list on the same
// page starts with a word that the lexicon keeps apart.
void heal_signals(const Lexicon& lexicon, pdf::HeadingSignals& signals);
// Joins marked halves in any snippet without a lexicon; the result holds no marker.
std::string heal_joined(std::string_view text);

}  // namespace vantorel::soft_hyphen
