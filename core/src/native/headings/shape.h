#pragma once
// The small text tests of the heading detector: section words, numbering, shapes
// that are never headings, structured-abstract subheads and keys of one line.
#include <cstddef>
#include <string_view>

#include "util/unicode.h"

namespace vantorel::native::headings {

// The whole line is a section word (introduction, methods, references ...), optionally numbered.
bool imrad_word(std::string_view text);
// A section number followed by a capitalised word and a second word ("2.1 Study design").
bool numbered(std::string_view text);
// A shape that is never a heading: furniture, captions, label-and-value lines, units,
// affiliations, sentences, trailing punctuation, formulas and number-heavy lines.
bool excluded_shape(std::string_view text);
// The text opens with a structured-abstract subhead (Background:, Methods: ...).
bool abstract_subhead(std::string_view text);
// At least 4 letters, nine in ten of them upper-case.
bool capitals(std::string_view text);
using util::first_char;
using util::last_char;
size_t ascii_digits(std::string_view text);
// Two alnum keys name the same line: equal, or one long enough and sharing most of a prefix.
bool same_line(std::string_view a, std::string_view b);

}  // namespace vantorel::native::headings
