#pragma once
// Helpers of the OCR table reader on the words of a stitched crop and on cell texts: the
// character folding, the float median, lines of word indices and the segments of a note.
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tables/table_lines.h"
#include "tables/table_llm.h"

namespace vantorel::table_read {

using Line = std::vector<size_t>;  // indices into the crop's words, ascending by x0

// Superscript and subscript digits, the superscript signs, the micro sign, ideographic
// space and full stop, the f-ligatures and the full-width forms as their plain text.
std::string fold(char32_t c);
// Element n/2 after sorting (the upper middle); 0 for an empty list.
float median(std::vector<float> values);
// The words grouped into lines top to bottom, each tried against the line opened last.
std::vector<Line> text_lines(std::span<const table_locate::Word> words, std::span<const size_t> indices);
// The words of one note line, (text, superscript) from left to right, as styled runs.
std::vector<table_llm::Seg> note_segments(std::span<const std::pair<std::string, bool>> words);

}  // namespace vantorel::table_read
