// The intake entry points. Each binds the engine, loads the document from the caller's
// bytes, works, and releases everything before it returns.
#include "pdf/intake.h"

#include <fmt/format.h>

#include "pdf/binding.h"
#include "pdf/ligatures/ligatures.h"
#include "pdf/render.h"
#include "pdf/render_pool.h"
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
  auto rendered = render_page(*doc, static_cast<uint16_t>(index), scale);
  if (!rendered) return fail(rendered.error());
  return std::move(rendered->png);
}

namespace {

std::unique_ptr<render_pool::Pool> start_pool(ByteView pdf, float scale, uint32_t pages) {
  const unsigned workers = render_pool::worker_count(pages);
  auto program = render_pool::worker_program();
  if (workers == 0 || !program) return nullptr;
  render_pool::Options options{.program = std::move(*program),
                               .workers = workers,
                               .memory_limit = render_pool::memory_limit(workers)};
  return render_pool::Pool::start(pdf, scale, pages, std::move(options));
}

}  // namespace

Result<std::vector<PageImage>> rasterize_bytes_streaming(Bytes pdf, uint32_t limit, float scale, const PageSink& sink,
                                                         const Cancelled& cancelled) {
  auto binding = bind();
  if (!binding) return fail(binding.error());
  auto doc = load(*binding, pdf, "load PDF bytes failed: ");
  if (!doc) return fail(doc.error());
  const uint32_t n = pages_in_reach(*doc, limit);
  // The workers render while this process reads the text of every page.
  auto pool = start_pool(pdf, scale, n);

  // Each page and its text layer stay open from the plain-text pass to the page's runs.
  struct OpenPage {
    Page page;
    std::optional<TextPage> text;
  };
  std::vector<std::optional<OpenPage>> open(n);
  std::vector<std::string> texts(n);
  std::vector<std::optional<std::string>> unopened(n);
  for (uint32_t i = 0; i < n; ++i) {
    auto page = Page::open(*doc, static_cast<uint16_t>(i));
    if (!page) {
      unopened[i] = fmt::format("get page {}: {}", i + 1, page.error());
    } else {
      auto text = TextPage::open(*page);
      if (text) texts[i] = page_text(*page, *text);
      open[i].emplace(OpenPage{std::move(*page), std::move(text)});
    }
    if (pool) pool->pump();
  }
  // The model must know every page before the first one is repaired.
  const auto repair = ligatures::Repair::learn(texts);

  // A page that cannot be read costs that page only; the error ends the call only when
  // no page at all could be read.
  std::vector<PageImage> images;
  images.reserve(n);
  std::optional<std::string> first_error;
  for (uint32_t i = 0; i < n; ++i) {
    if (cancelled && cancelled()) return fail(kCancelled);
    std::optional<Result<RenderedPage>> rendered;
    if (unopened[i])
      rendered = fail(*unopened[i]);
    else if (pool)
      rendered = pool->take(i, cancelled);
    if (cancelled && cancelled()) return fail(kCancelled);
    if (!rendered) rendered = render_png(*doc, open[i]->page, scale, i + 1);
    if (!*rendered) {
      diag::line("pdf", fmt::format("page {} left out: {}", i + 1, rendered->error()));
      if (!first_error) first_error = rendered->error();
      continue;
    }
    PageImage image;
    image.png = std::move((*rendered)->png);
    image.page = i + 1;
    image.width = (*rendered)->width;
    image.height = (*rendered)->height;
    if (const auto& p = open[i]->page; open[i]->text) {
      image.text = std::move(texts[i]);
      image.runs = extract_runs(p.api(), *open[i]->text, p.rotation(), p.width(), p.height());
    }
    open[i].reset();
    repair.apply_page(image.text, image.runs);
    if (sink) sink(image, n);
    images.push_back(std::move(image));
  }
  if (images.empty() && first_error) return fail(*first_error);

  std::vector<soft_hyphen::PageText> pages;
  pages.reserve(images.size());
  for (auto& im : images) pages.push_back({&im.text, &im.runs});
  soft_hyphen::settle_pages(pages);
  return images;
}

}  // namespace vantorel::pdf
