// vt-inspect lines FILE PAGE: the reading-order lines of one page (from 1), built
// from the repaired runs the rasteriser hands to the analysis, columns assigned;
// one line each: column, top, left and right edges, and text.
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "inspect.h"
#include "native/lines/columns.h"
#include "native/lines/lines.h"
#include "pdf/intake.h"
#include "util/numbers.h"

namespace vantorel::inspect {
namespace {

[[nodiscard]] Result<std::vector<pdf::TextRun>> page_runs(pdf::Bytes bytes, uint32_t page) {
  std::vector<pdf::TextRun> runs;
  bool seen = false;
  auto pages = pdf::rasterize_bytes_streaming(std::move(bytes), page, 0.5f, [&](const pdf::PageImage& image, uint32_t) {
    if (image.page != page) return;
    runs = image.runs;
    seen = true;
  });
  if (!pages) return fail(pages.error());
  if (!seen) return fail(fmt::format("page {} out of range ({} pages)", page, pages->size()));
  return runs;
}

int lines_main(const std::vector<std::string>& args) {
  auto page = args.size() == 2 ? util::parse_u32(args[1]) : std::nullopt;
  if (!page || *page == 0) {
    std::fputs("usage: vt-inspect lines FILE PAGE\n", stderr);
    return 2;
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vt-inspect: cannot read %s\n", args[0].c_str());
    return 1;
  }
  pdf::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto runs = page_runs(std::move(bytes), *page);
  if (!runs) {
    std::fprintf(stderr, "vt-inspect: %s\n", runs.error().c_str());
    return 1;
  }
  auto lines = native::lines::lines_of_page(*page, *runs);
  native::lines::assign_columns(lines);
  for (const auto& l : lines) std::fputs(fmt::format("{}\t{:.4f}\t{:.4f}\t{:.4f}\t{}\n", l.column, l.y, l.x0, l.x1, l.text).c_str(), stdout);
  return 0;
}

const Registrar reg("lines", "FILE PAGE", &lines_main);

}  // namespace
}  // namespace vantorel::inspect
