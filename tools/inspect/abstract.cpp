// vt-inspect abstract FILE: the abstract scanned from the page texts (no detected headings),
// as "page N" and the text; "no abstract" when none is found. TEXT_DEBUG shows the decisions.
#include <cstdio>

#include <fmt/format.h>

#include "inspect.h"
#include "native/abstract_scan.h"
#include "native/pages.h"
#include "page_images.h"

namespace vantorel::inspect {
namespace {

int abstract_main(const std::vector<std::string>& args) {
  auto images = page_images(args, "abstract");
  if (!images) return images.error();
  const auto found = structure::abstract_scan(pages::texts_of(*images), {}, false);
  if (!found) {
    std::puts("no abstract");
    return 0;
  }
  std::fputs(fmt::format("page {}\n{}\n", found->page, found->text).c_str(), stdout);
  return 0;
}

const Registrar reg("abstract", "FILE", &abstract_main);

}  // namespace
}  // namespace vantorel::inspect
