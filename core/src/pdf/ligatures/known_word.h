#pragma once
// The built-in list of words that hold ligature letter groups; it lets the judge
// recognise a repaired word that the document itself spells nowhere intact.
#include <string>
#include <string_view>
#include <unordered_set>

namespace vantorel::ligatures::known_word {

// Lowercase words separated by white space.
extern const std::string_view kText;

// The set of words of kText, built once on first use (safe from any thread).
const std::unordered_set<std::u32string>& WORDS();

}  // namespace vantorel::ligatures::known_word
