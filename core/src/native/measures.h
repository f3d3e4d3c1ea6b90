#pragma once
// The line measures shared by the structure readers and the reading-view builder,
// and the corner-form boxes of the display regions.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "native/lines/lines.h"
#include "native/pages.h"

namespace vantorel::native::article {

// Corner form in page fractions, origin top left.
struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct PageBox {
  uint32_t page = 0;
  Box box;
};

// Whether line i continues the sentence of line i - 1 (same column, aligned,
// close below, same type size, and the line above does not end a sentence).
bool continues_sentence(std::span<const lines::Line> lines, size_t i);
// Median height of the lines of more than seven words over all pages; 0 when none.
float text_height(const pages::Runs& pages);
// Median gap between the tops of consecutive lines (of the prose lines when a page
// has enough of them); 0.02 when no gap is plausible.
float pitch_of(std::span<const lines::Line> lines);
// A page number standing alone: "12", "Page 3", "3 of 10".
bool page_footer(std::string_view text);
// At least four words, and at least a third of them hold an ASCII digit.
bool numeric_row(std::string_view text);

}  // namespace vantorel::native::article
