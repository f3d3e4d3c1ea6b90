// Stand-in until the vision reading lands: an empty map.
#include "models/docmap.h"

namespace vantorel::docmap {

Result<DocMap> build(const std::vector<pdf::PageImage>&, const llm::VlmConfig&, analysis::Observer&) {
  return DocMap{};
}

}  // namespace vantorel::docmap
