/*
 * Reads a page's text layer through the engine binding. bounded_text asks the engine once for a
 * character count, sizes a UTF-16 buffer from it, fills it with a second call and converts the
 * result to UTF-8; page_text applies this to the whole unrotated page. read_text_layer gathers the
 * engine's text rectangles and, for every character, its code, tight and loose boxes and origin,
 * then hands both lists to rect_texts to give each rectangle its text. extract_runs turns that
 * layer into text runs.
 */
#include "pdf/text.h"

#include <algorithm>

#include "pdf/rect_texts.h"
#include "util/unicode.h"

namespace vantorel::pdf {

std::string bounded_text(const Api& api, fpdf::Text text, double left, double top, double right, double bottom) {
  const int count = api.FPDFText_GetBoundedText(text, left, top, right, bottom, nullptr, 0);
  // A count of zero or less means the rectangle holds no text, so the second call is skipped.
  if (count <= 0) return {};
  // The count is in characters: leave room for surrogate pairs and a terminating NUL.
  std::u16string buffer(static_cast<size_t>(count) * 2 + 1, u'\0');
  const int got =
      api.FPDFText_GetBoundedText(text, left, top, right, bottom, buffer.data(), static_cast<int>(buffer.size()));
  // The reported length is clamped to the buffer, so a negative or oversized value cannot resize
  // it past what was filled; the loop below then strips the terminating NUL and any padding.
  buffer.resize(static_cast<size_t>(std::clamp(got, 0, static_cast<int>(buffer.size()))));
  while (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
  return util::utf16_to_utf8(buffer);
}

std::string page_text(const Page& page, const TextPage& text) {
  // Character positions are in unrotated page space, while the page size has /Rotate applied.
  float w = page.width(), h = page.height();
  // Example: a 612 x 792 page turned a quarter reports 792 x 612; the swap restores 612 wide and
  // 792 tall, and the rectangle runs from the top h down to 0.
  if (page.rotation() % 2 == 1) std::swap(w, h);
  return bounded_text(page.api(), text.handle(), 0, h, w, 0);
}

TextLayer read_text_layer(const Api& api, const TextPage& text) {
  TextLayer layer;
  fpdf::Text t = text.handle();
  const int n = api.FPDFText_CountChars(t);
  if (n <= 0) return layer;
  const int count = api.FPDFText_CountRects(t, 0, n);
  std::vector<PageBox> boxes;
  for (int i = 0; i < count; ++i) {
    double left = 0, top = 0, right = 0, bottom = 0;
    // Collection stops at the first rectangle the engine cannot report, so boxes holds only the
    // rectangles before it.
    if (!api.FPDFText_GetRect(t, i, &left, &top, &right, &bottom)) break;
    boxes.push_back(PageBox::normalised(left, right, bottom, top));
  }
  layer.chars.reserve(static_cast<size_t>(n));
  std::vector<RectChar> placed(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    LayerChar c;
    c.code = api.FPDFText_GetUnicode(t, i);
    double left = 0, right = 0, bottom = 0, top = 0;
    // A character whose box cannot be read keeps its default box.
    if (api.FPDFText_GetCharBox(t, i, &left, &right, &bottom, &top))
      c.tight = PageBox::normalised(left, right, bottom, top);
    fpdf::RectF loose{};
    if (api.FPDFText_GetLooseCharBox(t, i, &loose))
      c.loose = PageBox::normalised(loose.left, loose.right, loose.bottom, loose.top);
    double x = 0, y = 0;
    api.FPDFText_GetCharOrigin(t, i, &x, &y);
    // placed mirrors chars index for index and adds the origin's y, which rect_texts receives with
    // each code and tight box.
    placed[static_cast<size_t>(i)] = {c.code, c.tight, static_cast<float>(y)};
    layer.chars.push_back(c);
  }
  auto texts = rect_texts(boxes, placed);
  layer.rects.reserve(boxes.size());
  // texts is read by box index, one text for each rectangle, in the order of boxes.
  for (size_t i = 0; i < boxes.size(); ++i) layer.rects.push_back({std::move(texts[i]), boxes[i]});
  return layer;
}

std::vector<TextRun> extract_runs(const Api& api, const TextPage& text, uint8_t rotation, float width, float height) {
  // The negated comparisons also send a NaN width or height to the empty result.
  if (!(width > 0) || !(height > 0)) return {};
  return runs_of_layer(read_text_layer(api, text), rotation, width, height);
}

}  // namespace vantorel::pdf
