// vt-inspect runs FILE PAGE: the text runs of one page (from 1) as JSON, as the engine's
// text layer gives them, before any text repair.
#include <cstdio>

#include "inspect.h"
#include "pdf/text.h"
#include "util/json.h"

namespace vantorel::inspect {
namespace {

[[nodiscard]] Result<Json> page_runs(pdf::ByteView bytes, uint32_t page) {
  auto binding = pdf::bind();
  if (!binding) return fail(binding.error());
  auto doc = pdf::Document::open(*binding, bytes);
  if (!doc) return fail("load PDF bytes failed: " + doc.error());
  if (page == 0 || page - 1 > 0xFFFF) return fail("page out of range");
  auto opened = pdf::Page::open(*doc, static_cast<uint16_t>(page - 1));
  if (!opened) return fail("get page " + std::to_string(page) + ": " + opened.error());
  auto text = pdf::TextPage::open(*opened);
  if (!text) return Json::array();
  return pdf::to_json(pdf::extract_runs(binding->api(), *text, opened->rotation(), opened->width(), opened->height()));
}

int runs_main(const std::vector<std::string>& args) {
  auto input = file_and_page(args, "runs");
  if (!input) return input.error();
  auto runs = page_runs(input->bytes, input->page);
  if (!runs) {
    std::fprintf(stderr, "vt-inspect: %s\n", runs.error().c_str());
    return 1;
  }
  std::puts(util::dump_pretty(*runs).c_str());
  return 0;
}

const Registrar reg("runs", "FILE PAGE", &runs_main);

}  // namespace
}  // namespace vantorel::inspect
