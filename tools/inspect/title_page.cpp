// vt-inspect title-page FILE: the title-page text the model reads the authors from, and
// the title text model authors are held against, each under its own heading.
#include <cstdio>

#include "authors/author_llm.h"
#include "inspect.h"
#include "native/lines/sized_lines.h"
#include "native/pages.h"
#include "native/structure.h"
#include "page_images.h"
#include "pdf/signals.h"

namespace vantorel::inspect {
namespace {

// Each page's layout lines, one per line, as the authors stage reads them.
std::vector<std::pair<uint32_t, std::string>> reading_order_texts(const pages::Runs& runs) {
  std::vector<std::pair<uint32_t, std::string>> out;
  for (const auto& page : runs) {
    const auto lines = native::lines::sized_lines({&page, 1}, 1);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i].text;
    out.emplace_back(page.page, std::move(text));
  }
  return out;
}

int title_page_main(const std::vector<std::string>& args) {
  auto bytes = file_only(args, "title-page");
  if (!bytes) return bytes.error();
  const pdf::HeadingSignals signals = pdf::heading_signals(*bytes);
  auto images = page_images(args, "title-page");
  if (!images) return images.error();
  const pages::Runs runs = pages::runs_of(*images);
  const auto input = native::structure::read_with(pages::texts_of(*images), runs, &signals, std::nullopt);

  const auto ordered = reading_order_texts(runs);
  pages::Texts texts;
  for (const auto& [page, text] : ordered) texts.push_back({page, text});
  std::printf("[title-page text]\n%s\n[title text]\n%s\n", author_llm::keyed_page_text(texts).c_str(),
              author_llm::title_text(input.title, runs).c_str());
  return 0;
}

const Registrar reg("title-page", "FILE", &title_page_main);

}  // namespace
}  // namespace vantorel::inspect
