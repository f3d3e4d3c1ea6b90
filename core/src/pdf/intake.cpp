// The intake entry points. Each binds the engine, loads the document from the caller's
// bytes, works, and releases everything before it returns.
#include "pdf/intake.h"

#include <fmt/format.h>

#include "pdf/binding.h"
#include "pdf/ligatures/ligatures.h"
#include "pdf/render.h"
#include "pdf/soft_hyphen.h"
#include "pdf/text.h"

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

// The page's text and runs, both empty when its text layer cannot be loaded.
void read_page_text(const Page& page, PageImage& image) {
  auto text = TextPage::open(page);
  if (!text) return;
  image.text = page_text(page, *text);
  image.runs = extract_runs(page.api(), *text, page.rotation(), page.width(), page.height());
}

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
  std::vector<std::string> texts(n);
  for (uint32_t i = 0; i < n; ++i) {
    auto page = Page::open(*doc, static_cast<uint16_t>(i));
    if (!page) return fail(fmt::format("get page {}: {}", i, page.error()));
    if (auto text = TextPage::open(*page)) texts[i] = page_text(*page, *text);
  }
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
  if (!opened) return fail(fmt::format("get page {}: {}", page, opened.error()));
  auto rendered = render_png(*doc, *opened, scale, page);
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

  for (uint32_t i = 0; i < n; ++i) {
    auto page = Page::open(*doc, static_cast<uint16_t>(i));
    if (!page) return fail(fmt::format("get page {}: {}", i, page.error()));
    auto rendered = render_png(*doc, *page, scale, i);
    if (!rendered) return fail(rendered.error());
    PageImage image;
    image.png = std::move(rendered->png);
    image.page = i + 1;
    image.width = rendered->width;
    image.height = rendered->height;
    read_page_text(*page, image);
    repair.apply_page(image.text, image.runs);
    if (sink) sink(image, n);
    images.push_back(std::move(image));
  }

  std::vector<soft_hyphen::PageText> pages;
  pages.reserve(images.size());
  for (auto& im : images) pages.push_back({&im.text, &im.runs});
  soft_hyphen::settle_pages(pages);
  return images;
}

}  // namespace vantorel::pdf
