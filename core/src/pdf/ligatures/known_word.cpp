#include "pdf/ligatures/known_word.h"

#include "util/unicode.h"

namespace vantorel::ligatures::known_word {

const std::unordered_set<std::u32string>& WORDS() {
  static const std::unordered_set<std::u32string> words = [] {
    std::unordered_set<std::u32string> out;
    for (std::string_view w : util::words(kText)) out.insert(util::to_u32(w));
    return out;
  }();
  return words;
}

}  // namespace vantorel::ligatures::known_word
