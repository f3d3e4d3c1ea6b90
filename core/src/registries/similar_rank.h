#pragma once
// Ranking similar publications: a bag-of-words cosine between texts, the registries'
// lists joined into one, the manuscript itself dropped, the best twelve kept.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "registries/similar.h"

namespace vantorel::similar {

inline constexpr size_t kMostPublications = 12;
inline constexpr size_t kClipChars = 1500;

// White space collapsed; beyond 1500 characters, the first 1500 and "…".
std::string clip(std::string_view text);

// Word counts of a text's normalised words, leaving out short words, stop words and numbers.
using Terms = std::unordered_map<std::string, float>;
Terms terms(std::string_view text);

// The cosine of the two texts' term counts; 0 when either has none.
float similarity(std::string_view a, std::string_view b);

// A registry's work by the common rules: the first three of the names listed (etAl
// beyond), the abstract clipped, that registry its only source.
Publication publication(Source source, std::string title, std::vector<std::string> authors,
                        std::string_view abstract_text);

// The registries' lists joined (the same DOI or normalised title once), the manuscript's
// own record dropped, scored against its title and abstract, the best twelve first.
std::vector<Publication> merge(std::string_view title, std::string_view abstract_text,
                               std::vector<std::vector<Publication>> lists);

}  // namespace vantorel::similar
