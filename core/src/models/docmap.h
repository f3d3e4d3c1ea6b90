#pragma once
// The page map: a manuscript without a text layer read page by page with the vision
// model (title, abstract, headings, body and counts).
#include <string>
#include <vector>

#include "models/llm.h"
#include "native/structure.h"
#include "native/types.h"
#include "pdf/page.h"
#include "run/observer.h"
#include "util/result.h"


namespace vantorel::docmap {

struct DocMap {
  std::string title;
  std::vector<types::Section> headings;
  std::string abstract;
  std::string body;
  structure::Counts counts;
};

// Reports page progress as status lines and each kept heading as a "section".
[[nodiscard]] Result<DocMap> build(const std::vector<pdf::PageImage>& pages, const llm::VlmConfig& cfg,
                     analysis::Observer& observer);

}  // namespace vantorel::docmap
