#pragma once
// The texts of a page's text rectangles as the engine's bounded-text call gives them, for
// every rectangle in one pass over the characters (that call scans the whole page for each).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pdf/runs.h"

namespace vantorel::pdf {

struct RectChar {
  uint32_t code = 0;  // 0: the engine has no text for it
  PageBox box;        // the character box the engine intersects with
  float origin_y = 0;
};

// A character belongs to a rectangle when their boxes overlap with a positive area. A run of
// characters outside it ends the text's line: a space right after the rectangle's last
// character is kept, and the next character inside starts with "\r\n" when its baseline moved.
std::vector<std::string> rect_texts(std::span<const PageBox> rects, std::span<const RectChar> chars);

}  // namespace vantorel::pdf
