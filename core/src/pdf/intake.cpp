// The intake entry points. Each binds the engine, loads the document from the caller's
// bytes, works, and releases everything before it returns; a run that needs more than
// one of them holds an `OpenDocument` instead.
#include "pdf/intake.h"

#include "pdf/binding.h"
#include "pdf/open_document.h"
#include "pdf/render.h"

namespace vantorel::pdf {

Json to_json(const TextRun& r) {
  return Json{
      {"l", util::f32(r.l)}, {"t", util::f32(r.t)}, {"w", util::f32(r.w)}, {"h", util::f32(r.h)}, {"text", r.text}};
}

Json to_json(const std::vector<TextRun>& runs) {
  Json a = Json::array();
  for (const auto& r : runs) a.push_back(to_json(r));
  return a;
}

Result<uint16_t> page_count(ByteView pdf) {
  auto doc = OpenDocument::open(Bytes(pdf.begin(), pdf.end()));
  if (!doc) return fail(doc.error());
  return doc->page_count();
}

Result<std::vector<std::string>> extract_texts(ByteView pdf, uint32_t limit) {
  auto doc = OpenDocument::open(Bytes(pdf.begin(), pdf.end()));
  if (!doc) return fail(doc.error());
  return doc->texts(limit);
}

Result<Bytes> render_page_png(ByteView pdf, uint32_t page, float scale) {
  auto binding = bind();
  if (!binding) return fail(binding.error());
  auto doc = Document::open(*binding, pdf);
  if (!doc) return fail("load pdf: " + doc.error());
  return render_numbered(*doc, page, scale);
}

Result<std::vector<PageImage>> rasterize_bytes_streaming(Bytes pdf, uint32_t limit, float scale, const PageSink& sink,
                                                         const Cancelled& cancelled) {
  auto doc = OpenDocument::open(std::move(pdf));
  if (!doc) return fail(doc.error());
  return doc->rasterize(limit, scale, sink, cancelled);
}

}  // namespace vantorel::pdf
