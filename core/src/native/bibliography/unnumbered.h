#pragma once
// Entry starts of a reference list without usable printed numbers: hanging indents,
// first-line indents, a first entry under the heading, and author-year heads.
#include <span>
#include <string_view>
#include <vector>

#include "native/bibliography/bibliography.h"
#include "native/lines/lines.h"

namespace vantorel::native::bibliography {

// The starts of the list lines (at least two); none carries a number. `headed` tells
// that a references heading stands right above the list.
std::vector<Start> unnumbered_starts(std::span<const lines::Line> list, bool headed);

// The text after a margin line number ("12 Smith J" gives "Smith J"); a number starting
// with 19 or 20 is kept, as it may be a year.
std::string_view strip_line_number(std::string_view text);
// Whether a line opens an author-year entry ("Adams, R. P. (2007). Identification ...").
bool opens_author_year_entry(std::string_view text);
// Whether a line closes its entry: it ends with a closing mark or a digit, or holds a link.
bool closes_entry(std::string_view text);

}  // namespace vantorel::native::bibliography
