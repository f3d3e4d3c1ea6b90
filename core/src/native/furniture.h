#pragma once
// Page furniture: page numbers, preprint and licence stamps, running citation
// lines and lines without any letter or digit.
#include <string>
#include <string_view>
#include <vector>

#include "native/lines/lines.h"

namespace vantorel::furniture {

bool is_page_furniture(std::string_view text);
// The text without preprint and licence stamps run into it; an exact copy when none is found.
std::string strip_page_stamps(std::string_view text);
// Removes every line whose text is page furniture; the others keep their order.
void drop_furniture_lines(std::vector<native::lines::Line>& lines);

}  // namespace vantorel::furniture
