#pragma once
// Tables read cell by cell with the OCR model, grounded in the PDF words and typeset.
#include <vector>

#include "article/article.h"
#include "models/llm.h"
#include "native/pages.h"
#include "pdf/page.h"
#include "tables/table_llm.h"

namespace vantorel::table_read {

// Only when the OCR model is installed; sends a "table" event per reading.
void apply(const llm::VlmConfig& cfg, std::vector<article::ArticleDisplayItem>& items, pdf::ByteView pdf,
           const table_llm::PageWordRuns& words, const pages::Runs& runs, analysis::Observer& observer);

}  // namespace vantorel::table_read
