#pragma once
// The name tools every registry module shares: a printed author name cleaned into
// a query, the comparable form of names, whether a printed and a registry name are
// the same person, and whether a registry institution is named in an affiliation.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::openalex {

// The printed name without markers, titles, degrees and stray punctuation; may be empty.
std::string lookup_name(std::string_view printed);

// Lower case, diacritics folded, words of letters and digits joined by single spaces.
std::string normalize_name(std::string_view text);

// First and last words equal (the first not a lone initial) and the middle initials
// of one name found in order in the other's.
bool names_agree(std::string_view printed, std::string_view registry_name);

// The first registry name all of whose significant words are in the affiliation.
std::optional<std::string> institution_named(std::string_view affiliation, const std::vector<std::string>& names);

}  // namespace vantorel::openalex
