// Stand-in until the lexicon rules land: nothing is settled.
#include "soft_hyphen.h"

namespace vantorel::soft_hyphen {

Lexicon Lexicon::from_texts(const std::vector<std::string>&) { return Lexicon{}; }

Lexicon settle_pages(std::vector<PageText>&) { return Lexicon{}; }

void settle_words(const Lexicon&, std::vector<pdf::TextRun>&) {}

std::string heal_joined(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\x02') out.push_back(c);
  return out;
}

}  // namespace vantorel::soft_hyphen
