#include "toc_vision.h"

#include <algorithm>

namespace vantorel::toc_vision {

// Stand-in until the vision re-reading lands: nothing is recovered.
std::vector<types::Section> recover(const llm::VlmConfig&, pdf::ByteView, const std::vector<types::Section>&,
                                    const std::vector<pdf::PageImage>&, analysis::Observer&) {
  return {};
}

void merge(std::vector<types::Section>& sections, std::vector<types::Section> recovered) {
  for (auto& r : recovered) {
    auto at = std::ranges::find_if(sections, [&](const types::Section& s) { return s.page > r.page; });
    sections.insert(at, std::move(r));
  }
}

}  // namespace vantorel::toc_vision
