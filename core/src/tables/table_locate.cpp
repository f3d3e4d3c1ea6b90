// Stand-in until the table locator lands: no table is moved.
#include "tables/table_locate.h"

namespace vantorel::table_locate {

void apply(const llm::VlmConfig&, std::vector<article::ArticleDisplayItem>&, pdf::ByteView,
           const table_llm::PageWordRuns&, const pages::Runs&, analysis::Observer&) {}

}  // namespace vantorel::table_locate
