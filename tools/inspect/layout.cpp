// vt-inspect layout FILE PAGE L T W H ASPECT ROTATE: whether the table in that box (page
// fractions, the crop's aspect, degrees of rotation) would be sent to the text model for its
// layout, or why not, with its phrase count and the prompt, as JSON.
#include <cstdio>
#include <cstdlib>

#include "article/article.h"
#include "inspect.h"
#include "pdf/intake.h"
#include "pdf/signals.h"
#include "tables/table_llm.h"
#include "util/json.h"
#include "util/numbers.h"

namespace vantorel::inspect {
namespace {

std::optional<float> number(const std::string& s) {
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end == s.c_str() || *end) return std::nullopt;
  return v;
}

std::optional<article::ArticleDisplayItem> item_of(const std::vector<std::string>& args) {
  article::ArticleDisplayItem d;
  d.kind = "table";
  const auto page = util::parse_u32(args[1]);
  const auto rotate = util::parse_u16(args[7]);
  std::vector<float> v;
  for (size_t i = 2; i < 7; ++i)
    if (const auto x = number(args[i])) v.push_back(*x);
  if (!page || !rotate || v.size() != 5) return std::nullopt;
  d.page = *page;
  d.l = v[0], d.t = v[1], d.w = v[2], d.h = v[3], d.aspect = v[4];
  d.rotate = *rotate;
  return d;
}

int layout_main(const std::vector<std::string>& args) {
  const auto item = args.size() == 8 ? item_of(args) : std::nullopt;
  if (!item) {
    std::fputs("usage: vt-inspect layout FILE PAGE L T W H ASPECT ROTATE\n", stderr);
    return 2;
  }
  auto bytes = file_only({args[0]}, "layout");
  if (!bytes) return bytes.error();
  auto words = pdf::word_runs(*bytes, item->page);
  const std::optional<std::vector<pdf::TextRun>> runs =
      words ? std::optional(std::move(*words)) : std::nullopt;
  std::vector<pdf::Box> shapes;
  for (const auto& [page, art] : pdf::heading_signals(*bytes).artwork)
    if (page == item->page) {
      shapes = art.marks;
      break;
    }
  const auto phrases = table_llm::phrases(*item, runs.value_or(std::vector<pdf::TextRun>{}),
                                          table_llm::page_aspect(*item));
  const auto sent = table_llm::sendable(*item, runs, shapes);
  Json out{{"phrases", phrases.size()}, {"sent", sent.has_value()}};
  if (sent)
    out["prompt"] = table_llm::prompt(*sent);
  else
    out["why"] = sent.error();
  std::puts(util::dump_pretty(out).c_str());
  return 0;
}

const Registrar reg("layout", "FILE PAGE L T W H ASPECT ROTATE", &layout_main);

}  // namespace
}  // namespace vantorel::inspect
