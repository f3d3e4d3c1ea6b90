#pragma once
// Tables located on their pages with the vision model, snapped to the PDF text, marked
// absent when not found and followed onto later pages.
#include <span>
#include <vector>

#include "article/article.h"
#include "models/llm.h"
#include "native/pages.h"
#include "pdf/page.h"
#include "tables/table_llm.h"
#include "tables/table_snap.h"
#include "util/json.h"

namespace vantorel::table_locate {

// Sends a "tableSeat" event for each item whose box, absent flag or continued pieces change.
// The pages are drawn by `render`.
void apply(const llm::VlmConfig& cfg, std::vector<article::ArticleDisplayItem>& items, const pdf::PageRender& render,
           const table_llm::PageWordRuns& words, const pages::Runs& runs, analysis::Observer& observer);

// The model's {"present", "box_2d": [ymin, xmin, ymax, xmax]} on the 0-1000 scale.
ModelAnswer read(const Json& answer);
// Snaps a NotPresent or Box answer to the page's runs and writes the outcome into the item;
// true when the item changed.
bool settle(article::ArticleDisplayItem& item, const ModelAnswer& answer, std::span<const pdf::TextRun> runs);

}  // namespace vantorel::table_locate
