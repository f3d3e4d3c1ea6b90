#include "pdf/open_document.h"

#include <fmt/format.h>

#include "pdf/binding.h"
#include "pdf/open_document_state.h"
#include "pdf/rasterization.h"
#include "pdf/render.h"
#include "pdf/soft_hyphen.h"
#include "pdf/text.h"
#include "pdf/words.h"
#include "util/diag.h"

namespace vantorel::pdf {
namespace {

// The word runs are repaired with the model of the first pages the rasteriser reads.
constexpr uint32_t kRepairPages = 60;

}  // namespace

OpenDocument::OpenDocument(std::unique_ptr<State> state) : state_(std::move(state)) {}
OpenDocument::OpenDocument(OpenDocument&&) noexcept = default;
OpenDocument::~OpenDocument() = default;

Result<OpenDocument> OpenDocument::open(Bytes pdf, const char* load_prefix) {
  auto binding = bind();
  if (!binding) return fail(binding.error());
  // The document points into the bytes' buffer and the binding's table, which moving keeps.
  auto doc = Document::open(*binding, pdf);
  if (!doc) return fail(load_prefix + doc.error());
  auto state = std::unique_ptr<State>(new State{std::move(pdf), std::move(*binding), std::move(*doc), {}, {}, {}, {}, {}, {}, {}, false});
  const auto count = state->doc.page_count();
  state->raw.resize(count);
  state->links.resize(count);
  state->words.resize(count);
  state->held.resize(count);
  state->binding.release();
  return OpenDocument(std::move(state));
}

uint16_t OpenDocument::page_count() const { return static_cast<uint16_t>(state_->raw.size()); }

ByteView OpenDocument::bytes() const { return state_->bytes; }

uint32_t OpenDocument::in_reach(uint32_t limit) const { return std::min<uint32_t>(limit, page_count()); }

// The page held for the caller, or opened now; its plain text is read on the way. A page or
// text layer that cannot be loaded gives an empty text.
Result<OpenDocument::OpenPage> OpenDocument::take_page(uint32_t i) {
  if (auto& held = state_->held[i]) return *std::exchange(held, std::nullopt);
  auto page = Page::open(state_->doc, static_cast<uint16_t>(i));
  if (!page) {
    if (!state_->raw[i]) state_->raw[i].emplace();
    return fail(fmt::format("get page {}: {}", i + 1, page.error()));
  }
  auto text = TextPage::open(*page);
  if (!state_->raw[i]) state_->raw[i] = text ? page_text(*page, *text) : std::string();
  return OpenPage{std::move(*page), std::move(text)};
}

std::vector<std::string> OpenDocument::raw_texts(uint32_t n) {
  n = in_reach(n);
  std::vector<std::string> out(n);
  for (uint32_t i = 0; i < n; ++i) {
    if (!state_->raw[i]) {
      auto page = take_page(i);
      if (page && !state_->rasterized) state_->held[i].emplace(std::move(*page));
    }
    out[i] = *state_->raw[i];
  }
  return out;
}

const ligatures::Repair& OpenDocument::repair(uint32_t n) {
  n = in_reach(n);
  auto it = state_->repairs.find(n);
  if (it == state_->repairs.end()) it = state_->repairs.emplace(n, ligatures::Repair::learn(raw_texts(n))).first;
  return it->second;
}

std::vector<std::string> OpenDocument::texts(uint32_t limit) {
  Binding::Use use(state_->binding);
  std::vector<std::string> texts = raw_texts(limit);
  const auto& fix = repair(limit);
  for (auto& t : texts) t = fix.apply(t);
  std::vector<std::vector<TextRun>> no_runs(texts.size());
  std::vector<soft_hyphen::PageText> pages;
  pages.reserve(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) pages.push_back({&texts[i], &no_runs[i]});
  soft_hyphen::settle_pages(pages);
  return texts;
}

Result<std::vector<PageImage>> OpenDocument::rasterize(uint32_t limit, float scale, const PageSink& sink,
                                                       const Cancelled& cancelled) {
  Rasterization pages(*this, limit, scale, sink, cancelled);
  pages.read();
  return std::move(pages.images());
}

void OpenDocument::read_beside(uint32_t index, const Page& page, const TextPage* text) {
  if (state_->scan) state_->scan->add(page, text);
  state_->links[index] = page_orcid_links(state_->doc, page, index);
  if (text) state_->words[index] = words_of_glyphs(read_glyphs(page.api(), *text), page.rotation(), page.width(), page.height());
}

HeadingSignals OpenDocument::heading_signals() {
  Binding::Use use(state_->binding);
  if (!state_->signals) {
    const uint32_t all = page_count();
    auto& scan = state_->scan ? *state_->scan : state_->scan.emplace(state_->doc);
    for (uint32_t i = scan.pages(); i < all && !scan.stopped(); ++i) {
      auto page = take_page(i);
      if (!page) break;
      scan.add(page->page, page->text ? &*page->text : nullptr);
    }
    state_->signals = scan.finish(raw_texts(all), repair(all));
    state_->scan.reset();
  }
  return *state_->signals;
}

std::vector<OrcidLink> OpenDocument::orcid_links(uint32_t limit) {
  Binding::Use use(state_->binding);
  std::vector<OrcidLink> out;
  for (uint32_t i = 0; i < in_reach(limit); ++i) {
    if (!state_->links[i]) {
      auto page = Page::open(state_->doc, static_cast<uint16_t>(i));
      if (!page) break;
      state_->links[i] = page_orcid_links(state_->doc, *page, i);
    }
    out.insert(out.end(), state_->links[i]->begin(), state_->links[i]->end());
  }
  return out;
}

Result<Bytes> OpenDocument::render_page(uint32_t page, float scale) {
  Binding::Use use(state_->binding);
  return render_numbered(state_->doc, page, scale);
}

Result<std::vector<TextRun>> OpenDocument::word_runs(uint32_t page) {
  Binding::Use use(state_->binding);
  const uint32_t index = page == 0 ? 0 : page - 1;
  auto words = index < state_->words.size() && state_->words[index]
                   ? Result<std::vector<TextRun>>(*state_->words[index])
                   : page_words(state_->doc, page);
  if (!words) return words;
  const auto& fix = repair(kRepairPages);
  for (auto& w : *words) w.text = fix.apply(w.text);
  return words;
}

Readings OpenDocument::readings(uint32_t orcid_pages, uint32_t word_pages) {
  Binding::Use use(state_->binding);
  Readings out{heading_signals(), orcid_links(orcid_pages), {}};
  const uint32_t n = in_reach(word_pages);
  out.words.reserve(n);
  for (uint32_t page = 1; page <= n; ++page) out.words.push_back(word_runs(page).value_or(std::vector<TextRun>{}));
  return out;
}

}  // namespace vantorel::pdf
