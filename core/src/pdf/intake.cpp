// The intake entry points. Each binds the engine, loads the document from the caller's
// bytes, works, and releases everything before it returns.
#include "pdf/intake.h"

#include <fmt/format.h>

#include "pdf/binding.h"
#include "pdf/ligatures/ligatures.h"
#include "pdf/render.h"
#include "pdf/soft_hyphen.h"
#include "pdf/text.h"
#include "util/diag.h"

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

namespace {

[[nodiscard]] Result<Document> load(const Binding& binding, ByteView pdf, const char* prefix) {
  auto doc = Document::open(binding, pdf);
  if (!doc) return fail(prefix + doc.error());
  return doc;
}

uint32_t pages_in_reach(const Document& doc, uint32_t limit) { return std::min<uint32_t>(limit, doc.page_count()); }

}  // namespace

Result<uint16_t> page_count(ByteView pdf) {
  auto binding = bind();
  if (!binding) return fail(binding.error());
  auto doc = load(*binding, pdf, "load PDF bytes failed: ");
  if (!doc) return fail(doc.error());
  return doc->page_count();
}

Result<std::vector<std::string>> extract_texts(ByteView pdf, uint32_t limit) {
  auto binding = bind();
  if (!binding) return fail(binding.error());
  auto doc = load(*binding, pdf, "load PDF bytes failed: ");
  if (!doc) return fail(doc.error());
  const uint32_t n = pages_in_reach(*doc, limit);
  // A page that cannot be opened gives an empty text, as in the rasteriser's learning pass.
  std::vector<std::string> texts = page_texts(*doc, n);
  const auto repair = ligatures::Repair::learn(texts);
  for (auto& t : texts) t = repair.apply(t);
  std::vector<std::vector<TextRun>> no_runs(n);
  std::vector<soft_hyphen::PageText> pages;
  pages.reserve(n);
  for (uint32_t i = 0; i < n; ++i) pages.push_back({&texts[i], &no_runs[i]});
  soft_hyphen::settle_pages(pages);
  return texts;
}

Result<Bytes> render_page_png(ByteView pdf, uint32_t page, float scale) {
  auto binding = bind();
  if (!binding) return fail(binding.error());
  auto doc = load(*binding, pdf, "load pdf: ");
  if (!doc) return fail(doc.error());
  const uint32_t index = page == 0 ? 0 : page - 1;
  if (index > 0xFFFF) return fail("page out of range");
  auto opened = Page::open(*doc, static_cast<uint16_t>(index));
  if (!opened) return fail(fmt::format("get page {}: {}", index + 1, opened.error()));
  auto rendered = render_png(*doc, *opened, scale, index + 1);
  if (!rendered) return fail(rendered.error());
  return std::move(rendered->png);
}

Result<std::vector<PageImage>> rasterize_bytes_streaming(Bytes pdf, uint32_t limit, float scale, const PageSink& sink) {
  auto binding = bind();
  if (!binding) return fail(binding.error());
  auto doc = load(*binding, pdf, "load PDF bytes failed: ");
  if (!doc) return fail(doc.error());
  const uint32_t n = pages_in_reach(*doc, limit);
  std::vector<PageImage> images;
  images.reserve(n);
  // The model must know every page before the first one is repaired.
  const auto repair = ligatures::Repair::learn(page_texts(*doc, n));

  // A page that cannot be read costs that page only; the error ends the call only when
  // no page at all could be read.
  std::optional<std::string> first_error;
  for (uint32_t i = 0; i < n; ++i) {
    auto image = read_page(*doc, static_cast<uint16_t>(i), scale);
    if (!image) {
      diag::line("pdf", fmt::format("page {} left out: {}", i + 1, image.error()));
      if (!first_error) first_error = image.error();
      continue;
    }
    repair.apply_page(image->text, image->runs);
    if (sink) sink(*image, n);
    images.push_back(std::move(*image));
  }
  if (images.empty() && first_error) return fail(*first_error);

  std::vector<soft_hyphen::PageText> pages;
  pages.reserve(images.size());
  for (auto& im : images) pages.push_back({&im.text, &im.runs});
  soft_hyphen::settle_pages(pages);
  return images;
}

}  // namespace vantorel::pdf
