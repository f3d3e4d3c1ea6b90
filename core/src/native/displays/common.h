#pragma once
// What the display readers share: a page's lines and the kind of a label word.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/lines/lines.h"

namespace vantorel::native::displays {

constexpr float kRightHandSide = 0.48f;

inline bool right_hand(float left) { return left >= kRightHandSide; }

// The page's lines, with columns assigned when asked; none without runs.
std::vector<lines::Line> lines_of(const lines::PageRuns& page, bool columns);
// "table" for a label word starting with "tab", "figure" otherwise.
std::string kind_of(std::string_view label_word);

}  // namespace vantorel::native::displays
