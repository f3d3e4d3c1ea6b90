#pragma once
// Lines that are not headings: a line that carries on the sentence above, a number that
// ends a running sentence, and items of numbered or lettered lists.
#include <cstddef>

#include "native/headings/page.h"

namespace vantorel::native::headings {

// Line i fills its column and its sentence runs on past its end.
bool full_and_open(const PageView& page, size_t i);
// Line i carries on the sentence of line i - 1, which fills its column without ending,
// one line spacing or less above it.
bool continues_full_line(const PageView& page, size_t i);
// Line i's number is the tail of the sentence on line i - 1. The flags are line i's.
bool wrapped_number(const PageView& page, size_t i, bool bold, bool imrad, bool spaced);
// Line i ("2. ...") has a neighbour numbered one less or one more at its left edge,
// within four lines over indented continuation lines.
bool list_item(const PageView& page, size_t i);
// Line i ("S2: ...") has a neighbour with the same letters numbered one less or more.
bool letter_list(const PageView& page, size_t i);

}  // namespace vantorel::native::headings
