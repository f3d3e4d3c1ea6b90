#pragma once
// The rules of the heading signals over records read from the engine, so that they can be
// checked without it: bold names, lines by baseline, bold lines, a line's dominant font,
// drawing boxes on the displayed page, small marks, merged regions, link rectangles.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/signals.h"

namespace vantorel::pdf {

// Lower-cased, the name holds "bold" (semibold too) or "black", or ends with "-b".
bool is_bold_font(std::string_view font);

// One character of a text page as the signals read it.
struct ScanChar {
  char32_t code = U' ';       // a value that is no Unicode scalar value is read as a space
  double baseline = 0;        // y of the glyph origin in points, 0 when unreadable
  double font_size = 0;       // what the bold lines measure by
  double effective_size = 0;  // the font size times d of the text matrix (0 when unreadable): the line fonts'
  std::string font;           // empty when the engine names none
};

// The size a scan breaks its lines by.
enum class SizeOf { font, effective };

// [begin, end) ranges of characters: a line breaks where the baseline moves by more than
// 0.6 × max(size, 1) of the character that moves.
std::vector<std::pair<size_t, size_t>> baseline_lines(std::span<const ScanChar> chars, SizeOf size_of);

// The text of a line of 1 to 10 words with at least 3 non-white-space characters of which
// at least 0.6 are set in a bold font; nothing for any other line.
std::optional<std::string> bold_line(std::span<const ScanChar> line);

// The bold head of a line that runs on in other type ("Cloning of X. A 500 bp amplicon…"):
// 1 to 12 words, at least 3 non-white-space characters, from the line's first character up to
// a full stop, question or exclamation mark that ends it (taken in when set in the other type),
// followed by a letter; nothing for any other line.
std::optional<std::string> bold_start(std::span<const ScanChar> line);

// The line's text with its dominant (typeface, size in tenths) key by character count, ties to the
// greatest key, the typeface being the font name without a subset tag; nothing for a line of white space only.
std::optional<LineFont> line_font(std::span<const ScanChar> line);

// An object's extent in points of the unrotated page, y upward, x0 ≤ x1 and y0 ≤ y1.
struct Extent {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The smallest extent holding the points; nothing when any coordinate is not finite.
std::optional<Extent> extent_of(std::span<const float> xs, std::span<const float> ys);

// The extent as a box on the displayed page of `width` × `height` points turned by `rotation`
// quarter turns; nothing when it has neither width nor height there.
std::optional<Box> displayed_box(const Extent& e, float width, float height, uint8_t rotation);

// A small drawn mark: at most 0.025 wide and 0.015 high, and not a dot below 0.002.
bool is_mark(const Box& b);

// Boxes merged into drawing regions of a useful size, ordered by top edge.
std::vector<Box> merge_regions(std::span<const Box> boxes);

// One page object that draws: its kind and its extent when it could be read.
struct DrawnObject {
  enum class Kind : uint8_t { path, image, form } kind = Kind::path;
  std::optional<Extent> extent;
};

// The page's artwork, or nothing when it holds no path and no image with area. `width`
// and `height` are the displayed page's size in points.
std::optional<Artwork> artwork_of(std::span<const DrawnObject> objects, float width, float height, uint8_t rotation);

// A link rectangle (points, y upward) as fractions of the page: left, top, width, height.
// The top is 1 − top / height; nothing is clamped and the rotation is not applied. The
// rectangle may name its corners in any order, as PDF allows: the edges are sorted first.
struct LinkBox {
  float l, t, w, h;
};
LinkBox link_box(float left, float top, float right, float bottom, float width, float height);

}  // namespace vantorel::pdf
