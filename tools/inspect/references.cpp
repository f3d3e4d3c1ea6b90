// vt-inspect references FILE: the reference entries of a PDF as the native reader splits
// them, one line each: "#<number or -> p<page> <first 60 characters>".
#include <cstdio>

#include <fmt/format.h>

#include "inspect.h"
#include "native/bibliography/bibliography.h"
#include "native/pages.h"
#include "pdf/intake.h"
#include "util/unicode.h"

namespace vantorel::inspect {
namespace {

constexpr uint32_t kPageLimit = 60;  // what the analysis reads
constexpr float kScale = 0.1f;       // the images are not looked at
constexpr size_t kShownChars = 60;

int references_main(const std::vector<std::string>& args) {
  auto bytes = file_only(args, "references");
  if (!bytes) return bytes.error();
  auto images = pdf::rasterize_bytes_streaming(std::move(*bytes), kPageLimit, kScale, {});
  if (!images) {
    std::fprintf(stderr, "vt-inspect: %s\n", images.error().c_str());
    return 1;
  }
  const pages::Runs runs = pages::runs_of(*images);
  for (const auto& e : native::bibliography::from_pages(runs)) {
    const std::string number = e.number ? fmt::format("{}", *e.number) : "-";
    std::fputs(fmt::format("#{} p{} {}\n", number, e.page, util::first_chars(e.text, kShownChars)).c_str(), stdout);
  }
  return 0;
}

const Registrar reg("references", "FILE", &references_main);

}  // namespace
}  // namespace vantorel::inspect
