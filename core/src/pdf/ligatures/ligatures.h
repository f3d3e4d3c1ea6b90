#pragma once
// Repair of lost ligatures, detached diacritics and symbol-font characters,
// learned once per document from its own page texts.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/page.h"

namespace vantorel::ligatures {

class Repair {
 public:
  static Repair learn(const std::vector<std::string>& page_texts);
  std::string apply(std::string_view text) const;
  // Replaces the page text and every run's text; boxes are untouched.
  void apply_page(std::string& text, std::vector<pdf::TextRun>& runs) const;

  // (character, replacement text), sorted by character then text.
  std::vector<std::pair<char32_t, std::string>> ligature_pairs;
  bool compose_diacritics = false;

 private:
  const std::string* ligature_for(char32_t c) const;
};

}  // namespace vantorel::ligatures
