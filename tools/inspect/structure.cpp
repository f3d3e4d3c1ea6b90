// vt-inspect input FILE: the native reading of a manuscript (the structure input),
// vt-inspect structure FILE [--before-final]: the structure record built from it, its
// sections finalized as the run sends them when no model changes them (the record as
// first built with --before-final), and
// vt-inspect article FILE: the reading view assembled from it, with the citations the run
// locates in it (aspects still in page fractions); each as one line of JSON, read from the pages as the
// analysis run receives them. ARTICLE_DEBUG=PAGE shows the reading view's line decisions.
#include <algorithm>
#include <cstdio>
#include <functional>

#include "article/article.h"
#include "inspect.h"
#include "native/article/article.h"
#include "native/pages.h"
#include "native/structure.h"
#include "page_images.h"
#include "pdf/signals.h"
#include "run/analysis_steps.h"
#include "structure/structure.h"
#include "util/json.h"

namespace vantorel::inspect {
namespace {

using Print = std::function<Json(const structure::StructureInput&, const pages::Texts&, const pages::Runs&)>;

int print_reading(const std::vector<std::string>& args, const char* command, const Print& print) {
  auto bytes = file_only(args, command);
  if (!bytes) return bytes.error();
  const pdf::HeadingSignals signals = pdf::heading_signals(*bytes);
  auto images = page_images(args, command);
  if (!images) return images.error();
  const pages::Texts texts = pages::texts_of(*images);
  const pages::Runs runs = pages::runs_of(*images);
  const auto input = native::structure::read_with(texts, runs, &signals, std::nullopt);
  if (!input.text_layer) std::fputs("vt-inspect: no text layer (the run reads this PDF from its images)\n", stderr);
  std::puts(util::dump(print(input, texts, runs)).c_str());
  return 0;
}

int input_main(const std::vector<std::string>& args) {
  return print_reading(args, "input", [](const auto& input, const auto&, const auto&) { return structure::to_json(input); });
}

int structure_main(std::vector<std::string> args) {
  const auto flag = std::ranges::find(args, "--before-final");
  const bool before_final = flag != args.end();
  if (before_final) args.erase(flag);
  return print_reading(args, "structure", [&](const auto& input, const auto& texts, const auto& runs) {
    auto doc = structure::build_from(input, texts, runs);
    if (!before_final) structure::finalize(doc.sections, texts, doc.title);
    return structure::to_json(doc);
  });
}

int article_main(const std::vector<std::string>& args) {
  return print_reading(args, "article", [](const auto& input, const auto& texts, const auto& runs) {
    auto article = native::article::build_inner(input, texts, runs);
    const auto doc = structure::build_from(input, texts, runs);
    article.citations = article_citations::locate(article, input.parsed,
                                                  analysis::reference_numbers(doc.crosscheck.references), runs);
    return article::to_json(article);
  });
}

const Registrar input_reg("input", "FILE", &input_main);
const Registrar structure_reg("structure", "FILE [--before-final]", &structure_main);
const Registrar article_reg("article", "FILE", &article_main);

}  // namespace
}  // namespace vantorel::inspect
