// vt-inspect body FILE: the native reader's abstract and body text, with the body's
// anchors and the lines set aside: "abstract p<page>", the abstract, "body from ...",
// the body on one line, then the display and number-heavy line counts. TEXT_DEBUG shows
// the decisions.
#include <fmt/format.h>

#include <cstdio>

#include "inspect.h"
#include "native/bibliography/bibliography.h"
#include "native/headings/find.h"
#include "native/pages.h"
#include "native/text/body_text.h"
#include "page_images.h"
#include "pdf/signals.h"

namespace vantorel::inspect {
namespace {

std::string place(std::optional<pages::PageTop> p) {
  return p ? fmt::format("p{} t={:.3f}", p->page, p->top) : std::string("none");
}

int body_main(const std::vector<std::string>& args) {
  auto bytes = file_only(args, "body");
  if (!bytes) return bytes.error();
  const pdf::HeadingSignals signals = pdf::heading_signals(*bytes);
  auto images = page_images(args, "body");
  if (!images) return images.error();
  const pages::Runs runs = pages::runs_of(*images);
  const auto entries = native::bibliography::from_pages(runs);
  const auto start = native::headings::reference_start_of(entries);
  std::vector<native::bibliography::LinePlace> reference_lines;
  for (const auto& e : entries) reference_lines.insert(reference_lines.end(), e.line_places.begin(), e.line_places.end());
  const auto artwork = pdf::artwork_pages(signals.artwork);
  const auto headings = native::headings::find(runs, start, signals);
  const auto x = native::text::extract_with(runs, pages::texts_of(*images), headings, start, reference_lines, artwork,
                                            std::nullopt);
  std::fputs(fmt::format("abstract p{} at {}\n{}\nbody from {}\n{}\ndisplay lines {}, number-heavy lines {}\n",
                         x.abstract_page, place(x.abstract_at), x.abstract_text, place(x.body_start), x.body,
                         x.display_lines.size(), x.number_heavy_lines.size())
                 .c_str(),
             stdout);
  return 0;
}

const Registrar reg("body", "FILE", &body_main);

}  // namespace
}  // namespace vantorel::inspect
