// vt-inspect raised FILE: the raised digit groups of a manuscript, one line each: page,
// digits, the text of the run they follow and the context, separated by tabs. The body
// start comes from the native reading, as in the analysis run.
#include <cstdio>

#include "crosscheck/raised_digits.h"
#include "inspect.h"
#include "native/pages.h"
#include "native/structure.h"
#include "page_images.h"
#include "pdf/signals.h"

namespace vantorel::inspect {
namespace {

int raised_main(const std::vector<std::string>& args) {
  auto bytes = file_only(args, "raised");
  if (!bytes) return bytes.error();
  const pdf::HeadingSignals signals = pdf::heading_signals(*bytes);
  auto images = page_images(args, "raised");
  if (!images) return images.error();
  const pages::Texts texts = pages::texts_of(*images);
  const pages::Runs runs = pages::runs_of(*images);
  const auto input = native::structure::read_with(texts, runs, &signals, std::nullopt);
  for (const auto& g : crosscheck::raised_digit_groups(runs, input.parsed.bibliography.body_start))
    std::printf("%u\t%s\t%s\t%s\n", g.page, g.digits.c_str(), g.before.c_str(), g.context.c_str());
  return 0;
}

const Registrar reg("raised", "FILE", &raised_main);

}  // namespace
}  // namespace vantorel::inspect
