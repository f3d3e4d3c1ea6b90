#pragma once
// The table readers' own words and lines, rebuilt from a page's text runs, and the small
// tests on them: column segments, running prose, page furniture, a table's own caption.
// All geometry is in page fractions, y downwards.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/page.h"

namespace vantorel::util {
class Regex;
}

namespace vantorel::table_locate {

struct Word {
  std::string text;  // trimmed, never empty
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;

  float centre() const { return (y0 + y1) * 0.5f; }
  float height() const { return y1 - y0; }
};

// The run as a word; nothing when its text is blank or its box has no width or height.
std::optional<Word> word_of(const pdf::TextRun& run);

using Segment = std::span<const Word>;

struct Ln {
  std::vector<Word> words;  // ascending by x0
  std::string text;         // the words joined by one space
  float y0 = 0, y1 = 0;

  float centre() const { return (y0 + y1) * 0.5f; }
  // Runs of words split where the gap is wider than the line's type allows; borrowed.
  std::vector<Segment> segments() const;
};

// The page's lines in the order they were opened (top to bottom), margin line numbers
// stripped.
std::vector<Ln> lines(std::span<const pdf::TextRun> runs);
bool prose(std::string_view text);
bool furniture(const Ln& line);
// The text opens the caption of table `number` ("12 Table 3: …" for 3, not "Table 31").
bool own_caption(std::string_view text, uint32_t number);
// Element n/2 after sorting (the upper middle); 0 for an empty list.
float median(std::vector<float> values);

const util::Regex& caption_pattern();
const util::Regex& note_pattern();
const util::Regex& notes_heading_pattern();

// A horizontal extent; the span of no words is empty (from +max to -max).
struct Span {
  float x0, x1;
};
Span span_of(std::span<const Word> words);
// Strictly: spans that only touch do not overlap.
bool overlaps(Span a, Span b);
std::string text_of(std::span<const Word> words);
// Median word height.
float type_size(std::span<const Word> words);
// 1 + the gaps between consecutive words wider than 0.015.
size_t column_count(const Ln& line);
// Leading ASCII digits and white space removed, the text opens a caption.
bool caption_like(std::string_view text);
bool note_like(std::string_view text);
// One word of 1-4 ASCII digits.
bool lone_number(std::span<const Word> words);

}  // namespace vantorel::table_locate
