#pragma once
// Page furniture: page numbers, preprint and licence stamps, running citation
// lines and lines without any letter or digit.
#include <string>
#include <string_view>

namespace vantorel::furniture {

bool is_page_furniture(std::string_view text);
// The text without preprint and licence stamps run into it; an exact copy when none is found.
std::string strip_page_stamps(std::string_view text);

}  // namespace vantorel::furniture
