#pragma once
// Text runs of one page from its text layer: the engine's text rectangles with their
// texts, and its characters with both boxes. The records are plain data so that the
// rules can be exercised on made-up pages.
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/page.h"

namespace vantorel::pdf {

// A box in unrotated page space: points, y upward, left <= right and bottom <= top.
struct PageBox {
  double left = 0, right = 0, bottom = 0, top = 0;
  // Orders each pair, whichever way round the engine gave it.
  static PageBox normalised(double x0, double x1, double y0, double y1);
};

struct LayerRect {
  std::string text;
  PageBox box;
};

struct LayerChar {
  uint32_t code = 0;
  PageBox tight;  // the glyph's own box
  PageBox loose;  // spanning the font's ascent to descent
};

struct TextLayer {
  std::vector<LayerRect> rects;  // in the engine's rectangle order
  std::vector<LayerChar> chars;  // in the engine's character order
};

// The runs of a page in output order. `width` and `height` are the displayed page's size in
// points (rotation applied); `rotation` is in quarter turns, 0 to 3. Asks
// `native::lines::undouble` whether the page's text is drawn twice.
std::vector<TextRun> runs_of_layer(const TextLayer& layer, uint8_t rotation, float width, float height);
// The same with that answer given.
std::vector<TextRun> runs_of_layer(const TextLayer& layer, uint8_t rotation, float width, float height, bool doubled);

}  // namespace vantorel::pdf
