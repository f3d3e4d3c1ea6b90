#include "pipeline.h"

#include <fmt/format.h>

#include "chat.h"
#include "library.h"
#include "pagestore.h"
#include "pdf/open_document.h"
#include "pdf/rasterization.h"
#include "run/deferred.h"
#include "threads.h"
#include "util/diag.h"

namespace vantorel::pipeline {
namespace {

// The texts of the items in order, separated by a blank line.
template <class Items, class Text>
std::string join_blank_line(const Items& items, Text text) {
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += "\n\n";
    out += text(item);
    first = false;
  }
  return out;
}

void send_doctext(const App& app, const std::string& text) { app.emit("doctext", Json{{"text", text}}); }

// Each page is stored and sent as it comes.
pdf::PageSink page_sink(const App& app, uint64_t generation) {
  return [&app, generation](const pdf::PageImage& page, uint32_t total) { emit_page(app, generation, page, total); };
}

// A newer run's generation cancels the rendering.
pdf::Cancelled cancelled_by_newer(uint64_t generation) {
  return [generation] { return pagestore::generation() != generation; };
}

// The pages the rasteriser went through, those it left out included.
uint16_t pages_read(uint16_t page_count, size_t pages) {
  return static_cast<uint16_t>(page_count ? std::min<uint32_t>(kPageLimit, page_count) : pages);
}

// The run's one opening of the PDF, for which the page store starts a new generation.
struct Opened {
  Result<pdf::OpenDocument> doc;
  uint64_t generation;
};

Opened open_for_run(const pdf::Bytes& pdf, float scale) {
  auto doc = pdf::OpenDocument::open(pdf);
  return {std::move(doc), pagestore::begin(pdf, scale)};
}

// The early texts and the pages, from one load of the PDF. The render workers start before
// the early texts are read; no page goes out before those texts.
[[nodiscard]] Result<std::vector<pdf::PageImage>> take_in(const App& app, const pdf::Bytes& pdf, float scale) {
  auto [doc, generation] = open_for_run(pdf, scale);
  if (!doc) return fail(doc.error());
  pdf::Rasterization rendering(*doc, kPageLimit, scale, page_sink(app, generation), cancelled_by_newer(generation));
  emit_texts_early(app, &*doc);
  rendering.read();
  return std::move(rendering.images());
}

}  // namespace

void Window::stage(std::string_view id) { app_.emit("stage", Json{{"id", id}}); }

void Window::status(std::string_view line) { app_.emit("status", Json{{"text", line}}); }

void Window::counts(const payload::CountsPayload& counts) { app_.emit("counts", payload::to_json(counts)); }

void Window::crosscheck(const crosscheck::CrossCheck& check) { app_.emit("crosscheck", crosscheck::to_json(check)); }

void Window::article(const article::Article& article) { app_.emit("article", article::to_json(article)); }

// The event carries the text form (shortest floats); the text always parses.
void Window::section(const types::Section& section) {
  app_.emit("section", util::parse_json(types::json_text(section)).value_or(Json::object()));
}

void Window::sections(const std::vector<types::Section>& sections) {
  app_.emit("sections", Json{{"sections", types::to_json(sections)}});
}

void Window::provenance(const engine::Stamp& stamp, const std::vector<std::string>& ledger) {
  app_.emit("provenance", Json{{"engine", engine::to_json(stamp)}, {"ledger", ledger}});
}

void Window::table(uint32_t number, const table_llm::TypesetTable* typeset) {
  app_.emit("table", Json{{"number", number}, {"typeset", typeset ? table_llm::to_json(*typeset) : Json(nullptr)}});
}

void Window::table_seat(const article::ArticleDisplayItem& item) {
  app_.emit("tableSeat", Json{{"number", item.number},
                              {"l", util::f32(item.l)},
                              {"t", util::f32(item.t)},
                              {"w", util::f32(item.w)},
                              {"h", util::f32(item.h)},
                              {"aspect", util::f32(item.aspect)},
                              {"absent", item.absent},
                              {"continued", article::to_json(item.continued)}});
}

std::string manuscript_key(const std::string& name, size_t length) { return fmt::format("{}:{}", name, length); }

void guarded(const App& app, const std::function<Status()>& work) {
  Status result;
  try {
    result = work();
  } catch (...) {
    std::string message = threads::current_exception_text();
    diag::line("pipeline", "panic while analysing: " + message);
    // What the program met is for the log; the user is told what happened.
    app.emit("error", Json{{"message", kPanicMessage}});
    return;
  }
  if (result)
    app.emit("done", Json::object());
  else
    app.emit("error", Json{{"message", result.error()}});
}

Status analyze(const App& app, pdf::Bytes pdf, const std::string& key, bool outline, float scale) {
  threads::spawn_detached("model warm-up", chat::warm);
  Window window(app);
  window.stage("render");
  window.status("Rendering pages…");
  auto [doc, generation] = open_for_run(pdf, scale);
  if (!doc) return fail(doc.error());
  const auto cancelled = cancelled_by_newer(generation);

  // The reading runs on this thread while the pages render; what it reports goes out after
  // the last page.
  analysis::Deferred reading(window);
  pdf::Rasterization rendering(*doc, kPageLimit, scale, page_sink(app, generation), cancelled,
                               [&](const std::vector<pdf::PageImage>& images) {
                                 emit_doctext(app, images);
                                 reading.open();
                               });
  // The workers render while the early texts are read.
  emit_texts_early(app, &*doc);
  const auto pages = rendering.read();
  const uint16_t read = pages_read(doc->page_count(), pages.size());
  const analysis::RunPages run_pages{pages,
                                     [&]() -> const std::vector<pdf::PageImage>& {
                                       static const std::vector<pdf::PageImage> none;
                                       const auto& images = rendering.images();
                                       return images ? *images : none;
                                     },
                                     [&] { return cancelled() || rendering.left_out(); }};
  const analysis::RunOptions options{.outline = outline, .tables = true, .locate_tables = true, .read_tables = true};
  auto outcome = analysis::run(&*doc, run_pages, read, doc->page_count(), llm::VlmConfig{}, options, reading);
  const auto& images = rendering.images();
  if (!images) {
    reading.drop();
    return fail(images.error());
  }
  if (!rendering.as_read()) {
    // A page could not be rendered: the reading is done again without it.
    reading.drop();
    emit_doctext(app, *images);
    outcome = analysis::run(&*doc, *images, read, doc->page_count(), llm::VlmConfig{}, options, window);
  }
  // A reading cut short by a newer run is no analysis: it must not end in "done".
  if (cancelled()) return fail(pdf::kCancelled);
  if (!outcome) return fail(outcome.error());
  library::hold_pdf(key, std::move(pdf));
  return {};
}

namespace {

// A PDF whose key already names another PDF of that name and size in the library gets
// the key of "{name} (2)", "(3)" …; the front end, which made the plain key itself, hears
// of it before anything else.
std::string new_key(const App& app, const std::string& name, const pdf::Bytes& pdf) {
  const std::string plain = manuscript_key(name, pdf.size());
  std::string key = plain;
  for (unsigned n = 2; !library::claim(key, pdf); ++n) key = manuscript_key(fmt::format("{} ({})", name, n), pdf.size());
  if (key != plain) app.emit("key", Json{{"pdfKey", key}});
  return key;
}

}  // namespace

void run(App app, pdf::Bytes pdf, std::string name, bool toc, float scale) {
  guarded(app, [&]() -> Status {
    std::string key = new_key(app, name, pdf);
    return analyze(app, std::move(pdf), key, toc, scale);
  });
}

void reanalyze(App app, std::string key, float scale) {
  guarded(app, [&]() -> Status {
    auto pdf = library::load_pdf(key);
    if (!pdf) return fail(pdf.error());
    return analyze(app, std::move(*pdf), key, true, scale);
  });
}

void open_library(App app, std::string key, float scale) {
  guarded(app, [&]() -> Status {
    auto pdf = library::load_pdf(key);
    if (!pdf) return fail(pdf.error());
    Window(app).status("Re-opening from your library…");
    auto pages = take_in(app, *pdf, scale);
    if (!pages) return fail(pages.error());
    emit_doctext(app, *pages);
    return {};
  });
}

void emit_texts_early(const App& app, pdf::OpenDocument* doc) {
  if (!doc) return;
  const auto texts = doc->texts(kPageLimit);
  send_doctext(app, join_blank_line(texts, [](const std::string& t) -> const std::string& { return t; }));
}

void emit_doctext(const App& app, const std::vector<pdf::PageImage>& pages) {
  send_doctext(app, join_blank_line(pages, [](const pdf::PageImage& p) -> const std::string& { return p.text; }));
}

void emit_page(const App& app, uint64_t generation, const pdf::PageImage& page, uint32_t total) {
  pagestore::put(generation, page.page, page.png);
  app.emit("page", Json{{"page", page.page},
                        {"total", total},
                        {"url", fmt::format("vtpage://localhost/{}/{}.png", generation, page.page)},
                        {"width", page.width},
                        {"height", page.height},
                        {"runs", pdf::to_json(page.runs)}});
}

}  // namespace vantorel::pipeline
