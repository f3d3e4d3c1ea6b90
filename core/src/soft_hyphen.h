#pragma once
// Line-end hyphen markers (U+0002) settled with the document's own lexicon.
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf.h"

namespace vantorel::soft_hyphen {

constexpr std::string_view kMarker = "\x02";

struct Lexicon {
  std::set<std::string> known_words;
  std::set<std::string> known_compounds;

  static Lexicon from_texts(const std::vector<std::string>& texts);
};

// A page text with its runs, settled in place.
struct PageText {
  std::string* text;
  std::vector<pdf::TextRun>* runs;
};

// Builds the lexicon from the page texts and settles every text and run text in place.
Lexicon settle_pages(std::vector<PageText>& pages);
// Settles word runs in place.
void settle_words(const Lexicon& lexicon, std::vector<pdf::TextRun>& words);
// Joins marked halves in any snippet; the result holds no marker.
std::string heal_joined(std::string_view text);

}  // namespace vantorel::soft_hyphen
