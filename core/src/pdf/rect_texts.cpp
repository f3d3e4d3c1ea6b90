#include "pdf/rect_texts.h"

#include <algorithm>
#include <cmath>

#include "util/unicode.h"

namespace vantorel::pdf {
namespace {

constexpr int kBands = 64;

struct Span {
  float low = 0, high = 0;
};

// The engine compares single-precision boxes.
Span xs(const PageBox& b) { return {static_cast<float>(std::min(b.left, b.right)), static_cast<float>(std::max(b.left, b.right))}; }
Span ys(const PageBox& b) { return {static_cast<float>(std::min(b.bottom, b.top)), static_cast<float>(std::max(b.bottom, b.top))}; }

bool overlap(Span a, Span b) { return std::max(a.low, b.low) < std::min(a.high, b.high); }

// One rectangle's text as the engine builds it, character by character; the characters
// outside it are applied in bulk when the next one inside comes.
struct Reader {
  std::u16string text;
  float posy = 0;
  bool inside_before = false;  // the previous character was inside (or a space kept after it)
  bool line_feed = false;      // a character outside (not a space) came since
  int last = -1;               // the last character applied

  void append(uint32_t c) {
    if (c > 0xFFFF) {
      c -= 0x10000;
      text += static_cast<char16_t>(0xD800 + (c >> 10));
      text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      text += static_cast<char16_t>(c);
    }
  }

  // Characters [from, to) all outside; `non_spaces` counts the characters that are not spaces.
  void skip(std::span<const RectChar> chars, const std::vector<int>& non_spaces, int from, int to) {
    if (from >= to) return;
    if (inside_before) {
      if (chars[static_cast<size_t>(from)].code == u' ') {
        text += u' ';
      } else {
        line_feed = true;
      }
      inside_before = false;
      ++from;
    }
    if (non_spaces[static_cast<size_t>(to)] - non_spaces[static_cast<size_t>(from)] > 0) line_feed = true;
  }

  void hit(const RectChar& c, int index) {
    if (std::fabs(posy - c.origin_y) > 0 && !inside_before && line_feed) {
      posy = c.origin_y;
      if (!text.empty()) text += u"\r\n";
    }
    inside_before = true;
    line_feed = false;
    if (c.code) append(c.code);
    last = index;
  }
};

}  // namespace

std::vector<std::string> rect_texts(std::span<const PageBox> rects, std::span<const RectChar> chars) {
  std::vector<std::string> out(rects.size());
  if (rects.empty()) return out;
  const int n = static_cast<int>(chars.size());
  std::vector<int> non_spaces(chars.size() + 1, 0);
  for (size_t i = 0; i < chars.size(); ++i) non_spaces[i + 1] = non_spaces[i] + (chars[i].code != u' ');

  // Rectangles filed by horizontal bands, so each character meets only those near it.
  float low = ys(rects[0]).low, high = ys(rects[0]).high;
  for (const auto& r : rects) low = std::min(low, ys(r).low), high = std::max(high, ys(r).high);
  const float extent = high > low ? high - low : 1.f;
  auto band = [&](float y) { return std::clamp(static_cast<int>((y - low) / extent * kBands), 0, kBands - 1); };
  std::vector<std::vector<uint32_t>> bands(kBands);
  for (uint32_t r = 0; r < rects.size(); ++r) {
    const Span y = ys(rects[r]);
    if (!(y.low < y.high)) continue;  // an empty rectangle holds nothing
    for (int b = band(y.low); b <= band(y.high); ++b) bands[static_cast<size_t>(b)].push_back(r);
  }

  std::vector<Reader> readers(rects.size());
  for (int i = 0; i < n; ++i) {
    const RectChar& c = chars[static_cast<size_t>(i)];
    const Span cx = xs(c.box), cy = ys(c.box);
    if (!(cx.low < cx.high) || !(cy.low < cy.high)) continue;
    for (int b = band(cy.low); b <= band(cy.high); ++b) {
      for (uint32_t r : bands[static_cast<size_t>(b)]) {
        Reader& reader = readers[r];
        if (reader.last == i || !overlap(cx, xs(rects[r])) || !overlap(cy, ys(rects[r]))) continue;
        reader.skip(chars, non_spaces, reader.last + 1, i);
        reader.hit(c, i);
      }
    }
  }
  for (size_t r = 0; r < rects.size(); ++r) {
    readers[r].skip(chars, non_spaces, readers[r].last + 1, n);
    out[r] = util::utf16_to_utf8(readers[r].text);
  }
  return out;
}

}  // namespace vantorel::pdf
