// Stand-in until the PDFium binding lands: every entry point fails.
#include "pdf.h"

namespace vantorel::pdf {

Json to_json(const TextRun& r) {
  return Json{{"l", util::f32(r.l)}, {"t", util::f32(r.t)}, {"w", util::f32(r.w)}, {"h", util::f32(r.h)},
              {"text", r.text}};
}

Json to_json(const std::vector<TextRun>& runs) {
  Json a = Json::array();
  for (const auto& r : runs) a.push_back(to_json(r));
  return a;
}

namespace {
std::string unbound() { return "pdfium bind failed: the PDF engine is not built yet"; }
}  // namespace

Result<uint16_t> page_count(ByteView) { return fail(unbound()); }
Result<std::vector<std::string>> extract_texts(ByteView, uint32_t) { return fail(unbound()); }
Result<Bytes> render_page_png(ByteView, uint32_t, float) { return fail(unbound()); }
Result<std::vector<PageImage>> rasterize_bytes_streaming(Bytes, uint32_t, float, const PageSink&) {
  return fail(unbound());
}

}  // namespace vantorel::pdf
