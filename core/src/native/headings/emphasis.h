#pragma once
// Which lines stand out typographically: the PDF's bold lines, and lines set in a
// font or size other than the body type of their page and of the document.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/signals.h"

namespace vantorel::native::headings {

using BoldLines = std::vector<std::pair<uint32_t, std::string>>;
using LineFonts = std::vector<std::pair<uint32_t, pdf::LineFont>>;

// (page, alnum key) of every emphasised line; a leading line number is left out of the key.
std::vector<std::pair<uint32_t, std::string>> bold_keys(const BoldLines& bold_lines, const LineFonts& line_fonts);

// The alnum key of a line with a leading line or section number of 1 to 3 digits left out.
std::string emphasis_key(std::string_view text);

// The emphasised keys by page.
using EmphasisedKeys = std::map<uint32_t, std::vector<std::string>>;
EmphasisedKeys keys_by_page(const BoldLines& bold_lines, const LineFonts& line_fonts);

}  // namespace vantorel::native::headings
