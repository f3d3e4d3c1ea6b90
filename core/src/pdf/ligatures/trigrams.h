#pragma once
// The character-trigram model of a document's own words, which scores how much a
// candidate spelling looks like the document's language.
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace vantorel::ligatures {

struct Trigrams {
  // Keyed by the three characters packed 21 bits each.
  std::unordered_map<uint64_t, uint32_t> trigram_counts;
  double trigram_total = 0;

  // Counts every trigram of the word's padded form: ^, the lower-cased word, $.
  void train(std::u32string_view word);
  // Mean log-probability of the padded form's trigrams; 0 for the empty word.
  double mean(std::u32string_view word) const;
  uint32_t count(char32_t a, char32_t b, char32_t c) const;
};

}  // namespace vantorel::ligatures
