#pragma once
// Affiliation lists that are not one keyed entry a line: keys glued to institution names
// inside running text, a paragraph under an "Affiliations" label, entries keyed by the
// authors' initials, semicolon-separated letter lists, runs of glued numeric or
// superscript keys. Each reader reads the current line with the lines that follow it.
// A reader that takes the line moves the cursor past the lines it consumed; one that
// declines leaves the cursor and the maps as it found them.
#include <string_view>

#include "authors/affiliation_state.h"

namespace vantorel::authors::affiliation {

// "aDepartment of Surgery, University X, City, bInstitute of …": letter entries.
bool glued_letters(ListState& s, std::string_view rest);
// The text after an "Affiliations" label: an initials-keyed list, else one entry under
// key 1 left open. Always takes the line.
void labelled_block(ListState& s, std::string_view rest);
// "Department of X, University Y (JS, KL); Department of Z (EF)" without a label.
bool unlabelled_initials(ListState& s, std::string_view line);
// "a Department of …, City; b School of …, City; c …".
bool semicolon_letters(ListState& s, std::string_view line);
// "1Department of A, Univ X 2Department of B, Univ Y". Always takes the line.
void glued_numbers(ListState& s, std::string_view line);
// "¹Department of A, University X; ²Institute B, University Y". Always takes the line.
void superscript_run(ListState& s, std::string_view line);

// The window of a line and the six after it holds author initials or surnames in
// parentheses, not just degrees such as "(MD, MPH)".
bool initials_keyed(std::string_view window);

}  // namespace vantorel::authors::affiliation
