#pragma once
// The only door to PDFium: page count, early texts, single-page renders and the
// streaming rasteriser. Every entry point binds the library anew and holds the
// process-wide PDF lock until it returns.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdf/page.h"
#include "util/result.h"

namespace vantorel::pdf {

[[nodiscard]] Result<uint16_t> page_count(ByteView pdf);
// One repaired text per page of the first min(limit, count) pages.
[[nodiscard]] Result<std::vector<std::string>> extract_texts(ByteView pdf, uint32_t limit);
// Page numbers count from 1; page 0 renders the first page too.
[[nodiscard]] Result<Bytes> render_page_png(ByteView pdf, uint32_t page, float scale);
// Renders the first min(limit, count) pages, in a pool of render processes when the machine
// has the cores for it, and calls the sink with each page in page order. A run whose
// `cancelled` turns true ends at once (its workers with it) with the error kCancelled.
using Cancelled = std::function<bool()>;
inline constexpr const char* kCancelled = "the run was cancelled";
[[nodiscard]] Result<std::vector<PageImage>> rasterize_bytes_streaming(Bytes pdf, uint32_t limit, float scale,
                                                                       const PageSink& sink,
                                                                       const Cancelled& cancelled = {});
// The words of one page (from 1; 0 is page 1), one run each, with the document's ligature
// repair applied; line-end hyphen markers are left for the caller to settle.
[[nodiscard]] Result<std::vector<TextRun>> word_runs(ByteView pdf, uint32_t page);

}  // namespace vantorel::pdf
