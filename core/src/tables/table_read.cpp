// Stand-in until the OCR reading lands: no table is read.
#include "tables/table_read.h"

namespace vantorel::table_read {

void apply(const llm::VlmConfig&, std::vector<article::ArticleDisplayItem>&, pdf::ByteView,
           const table_llm::PageWordRuns&, const pages::Runs&, analysis::Observer&) {}

}  // namespace vantorel::table_read
