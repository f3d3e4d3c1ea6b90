#pragma once
// Tables located on their pages with the vision model, snapped to the PDF text, marked
// absent when not found and followed onto later pages.
#include <vector>

#include "article/article.h"
#include "models/llm.h"
#include "native/pages.h"
#include "pdf/page.h"
#include "tables/table_llm.h"

namespace vantorel::table_locate {

// Sends a "tableSeat" event for each change.
void apply(const llm::VlmConfig& cfg, std::vector<article::ArticleDisplayItem>& items, pdf::ByteView pdf,
           const table_llm::PageWordRuns& words, const pages::Runs& runs, analysis::Observer& observer);

}  // namespace vantorel::table_locate
