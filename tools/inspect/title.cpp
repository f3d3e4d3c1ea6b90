// vt-inspect title FILE: the title read from the largest type of page 1, one line
// (empty when none is credible).
#include <cstdio>

#include "inspect.h"
#include "native/pages.h"
#include "native/title_scan.h"
#include "page_images.h"
#include "pdf/signals.h"

namespace vantorel::inspect {
namespace {

int title_main(const std::vector<std::string>& args) {
  auto bytes = file_only(args, "title");
  if (!bytes) return bytes.error();
  const pdf::HeadingSignals signals = pdf::heading_signals(*bytes);
  auto images = page_images(args, "title");
  if (!images) return images.error();
  std::puts(structure::title_from_runs(pages::runs_of(*images), signals.line_fonts).c_str());
  return 0;
}

const Registrar reg("title", "FILE", &title_main);

}  // namespace
}  // namespace vantorel::inspect
