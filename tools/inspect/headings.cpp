// vt-inspect headings FILE: the headings the native reader detects, one line each:
// "p<page> <confidence> <label>". HEADINGS_DEBUG shows the decisions.
#include <fmt/format.h>

#include <cstdio>

#include "inspect.h"
#include "native/bibliography/bibliography.h"
#include "native/headings/find.h"
#include "native/pages.h"
#include "page_images.h"
#include "pdf/signals.h"

namespace vantorel::inspect {
namespace {

int headings_main(const std::vector<std::string>& args) {
  auto bytes = file_only(args, "headings");
  if (!bytes) return bytes.error();
  const pdf::HeadingSignals signals = pdf::heading_signals(*bytes);
  auto images = page_images(args, "headings");
  if (!images) return images.error();
  const pages::Runs runs = pages::runs_of(*images);
  const auto start = native::headings::reference_start_of(native::bibliography::from_pages(runs));
  for (const auto& s : native::headings::find(runs, start, signals))
    std::fputs(fmt::format("p{} {} {}\n", s.page, s.confidence, s.label).c_str(), stdout);
  return 0;
}

const Registrar reg("headings", "FILE", &headings_main);

}  // namespace
}  // namespace vantorel::inspect
