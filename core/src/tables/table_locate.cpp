#include "tables/table_locate.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "pdf/page.h"
#include "tables/table_pages.h"
#include "util/png.h"

namespace vantorel::table_locate {
namespace {

constexpr float kScale = 5.0f / 3.0f;  // 120 dots per inch
constexpr size_t kMostPieces = 3;

std::string locate_prompt(uint32_t number) {
  const std::string n = std::to_string(number);
  return "This is one page of a scientific manuscript. Where is the body of Table " + n +
         " on this page: its rows and column headings, without the caption title and without notes, page headers or "
         "footers? Answer with JSON only: {\"present\": true or false, \"box_2d\": [ymin, xmin, ymax, xmax]} with "
         "coordinates normalised to 0-1000. If only the caption of Table " +
         n + " is on this page and not the table itself, answer {\"present\": false}.";
}

const char* const kSameTablePrompt =
    "This image shows two pieces of a scientific manuscript, one above the other, split by a grey bar: above it, the "
    "bottom of a table at the end of one page; below it, the top of the next page. Is the part below the bar more "
    "rows of the same table (its rows going on, perhaps under its column headings printed again)? Answer with JSON "
    "only: {\"same_table\": true or false}. Answer false if the part below is ordinary text, notes, references, a "
    "figure, or a different table.";

// One page as the locator sees it: its image and its word runs.
struct PageView {
  uint32_t page = 0;
  pdf::Bytes png;
  std::vector<pdf::TextRun> runs;
};

// Nothing when the page cannot be rendered or has no runs.
std::optional<PageView> view(const pdf::PageRender& render, const table_llm::PageWordRuns& words,
                             const pages::Runs& runs, uint32_t page) {
  if (!render) return std::nullopt;
  auto png = render(page, kScale);
  if (!png) return std::nullopt;
  auto found = words(runs, page);
  if (!found || found->empty()) return std::nullopt;
  return PageView{page, std::move(*png), std::move(*found)};
}

Box box_of(const article::ArticleDisplayItem& d) { return {d.l, d.t, d.l + d.w, d.t + d.h}; }

bool handled(const article::ArticleDisplayItem& d) {
  return d.kind == "table" && d.number != 0 && d.rotate == 0 && d.w > 0 && d.h > 0;
}

float page_aspect(const pdf::Bytes& png) {
  const auto image = util::png_decode_rgba(png);
  if (!image) return table_llm::kLetterAspect;
  return static_cast<float>(image->width) / static_cast<float>(std::max(image->height, 1u));
}

bool same_table(const llm::VlmConfig& cfg, const pdf::Bytes& image) {
  const auto answer = llm::vision_json(cfg, image, kSameTablePrompt);
  if (!answer || !answer->is_object()) return false;
  const auto it = answer->find("same_table");
  return it != answer->end() && it->is_boolean() && it->get<bool>();
}

// Appends the table's pieces on the following pages while it runs on; true when one was added.
bool follow(const llm::VlmConfig& cfg, article::ArticleDisplayItem& item, PageView current, Box box,
            const pdf::PageRender& render, const table_llm::PageWordRuns& words, const pages::Runs& runs) {
  bool added = false;
  while (item.continued.size() < kMostPieces) {
    if (!ends_page(current.runs, box, item.number)) break;
    auto next = view(render, words, runs, current.page + 1);
    if (!next) break;
    const auto rows = continuation(next->runs, item.number, current.runs, box);
    if (!rows) break;
    const auto image = same_table_image(current.png, box, next->png, *rows);
    if (!image || !same_table(cfg, *image)) break;
    const float w = rows->x1 - rows->x0;
    const float h = rows->y1 - rows->y0;
    item.continued.push_back({next->page, rows->x0, rows->y0, w, h, w * page_aspect(next->png) / h});
    added = true;
    current = std::move(*next);
    box = *rows;
  }
  return added;
}

}  // namespace

ModelAnswer read(const Json& answer) {
  if (!answer.is_object()) return {};
  if (const auto p = answer.find("present"); p != answer.end() && p->is_boolean() && !p->get<bool>())
    return {ModelAnswer::Kind::NotPresent, {}};
  const auto b = answer.find("box_2d");
  if (b == answer.end() || !b->is_array()) return {};
  std::vector<float> v;
  for (const auto& e : *b)
    if (e.is_number()) v.push_back(std::clamp(static_cast<float>(e.get<double>()) / 1000.0f, 0.0f, 1.0f));
  if (v.size() != 4 || !(v[2] > v[0]) || !(v[3] > v[1])) return {};
  return {ModelAnswer::Kind::Box, {v[1], v[0], v[3], v[2]}};
}

bool settle(article::ArticleDisplayItem& item, const ModelAnswer& answer, std::span<const pdf::TextRun> runs) {
  const float aspect = table_llm::page_aspect(item);
  const auto out = snap(answer, runs, item.number, box_of(item));
  switch (out.kind) {
    case SnapOutcome::Kind::NotFound:
      return false;
    case SnapOutcome::Kind::Absent:
      item.absent = true;
      return true;
    case SnapOutcome::Kind::Box:
      break;
  }
  const Box& b = out.box;
  const bool within = std::fabs(b.x0 - item.l) < 0.003f && std::fabs(b.y0 - item.t) < 0.003f &&
                      std::fabs((b.x1 - item.l) - item.w) < 0.003f && std::fabs((b.y1 - item.t) - item.h) < 0.003f;
  if (within) return false;
  item.l = b.x0;
  item.t = b.y0;
  item.w = b.x1 - b.x0;
  item.h = b.y1 - b.y0;
  item.aspect = aspect * item.w / item.h;
  return true;
}

void apply(const llm::VlmConfig& cfg, std::vector<article::ArticleDisplayItem>& items, const pdf::PageRender& render,
           const table_llm::PageWordRuns& words, const pages::Runs& runs, analysis::Observer& observer) {
  // With no server every question fails: no page is drawn for nothing.
  if (!std::ranges::any_of(items, handled) || !llm::server_reachable(cfg.url)) return;
  llm::VlmConfig at_zero = cfg;
  at_zero.temperature = 0.0f;
  for (auto& item : items) {
    if (!handled(item)) continue;
    auto page = view(render, words, runs, item.page);
    if (!page) continue;
    const auto reply = llm::vision_json(at_zero, page->png, locate_prompt(item.number));
    if (!reply) continue;
    const auto answer = read(*reply);
    if (answer.kind == ModelAnswer::Kind::Unreadable) continue;
    bool changed = settle(item, answer, page->runs);
    if (!item.absent) {
      const Box box = box_of(item);
      changed = follow(at_zero, item, std::move(*page), box, render, words, runs) || changed;
    }
    if (changed) observer.table_seat(item);
  }
}

}  // namespace vantorel::table_locate
