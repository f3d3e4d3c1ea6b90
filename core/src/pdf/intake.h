#pragma once
// The only door to PDFium: page count, early texts, single-page renders and the
// streaming rasteriser. Every entry point binds the library anew and holds the
// process-wide PDF lock until it returns.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vantorel::pdf {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// One run of text with its box in fractions of the displayed page (top-left origin).
struct TextRun {
  std::string text;
  float l = 0, t = 0, w = 0, h = 0;
};
Json to_json(const TextRun& run);
Json to_json(const std::vector<TextRun>& runs);

// One rendered page.
struct PageImage {
  Bytes png;                  // 8-bit RGBA PNG, width x height
  std::string text;           // repaired plain text
  std::vector<TextRun> runs;  // repaired like text
  uint32_t page = 0;          // from 1
  uint32_t width = 0;
  uint32_t height = 0;
};

// Called once per page, in order, with the page and the number of pages this run renders.
// It runs under the PDF lock: it must never call a PDF entry point.
using PageSink = std::function<void(const PageImage& page, uint32_t total)>;

Result<uint16_t> page_count(ByteView pdf);
// One repaired text per page of the first min(limit, count) pages.
Result<std::vector<std::string>> extract_texts(ByteView pdf, uint32_t limit);
// Page numbers count from 1; page 0 renders the first page too.
Result<Bytes> render_page_png(ByteView pdf, uint32_t page, float scale);
Result<std::vector<PageImage>> rasterize_bytes_streaming(Bytes pdf, uint32_t limit, float scale,
                                                         const PageSink& sink);
// The words of one page (from 1; 0 is page 1), one run each, with the document's ligature
// repair applied; line-end hyphen markers are left for the caller to settle.
Result<std::vector<TextRun>> word_runs(ByteView pdf, uint32_t page);

}  // namespace vantorel::pdf
