#pragma once
// Headings the text-layer reader missed, recovered from the page images of the few
// pages where one is most likely missing.
#include <vector>

#include "llm.h"
#include "pdf.h"
#include "types.h"

namespace vantorel::analysis {
class Observer;
}

namespace vantorel::toc_vision {

// Reports "Double-checking section headings ({} of {})…" per page re-read.
std::vector<types::Section> recover(const llm::VlmConfig& cfg, pdf::ByteView pdf,
                                    const std::vector<types::Section>& sections,
                                    const std::vector<pdf::PageImage>& pages, analysis::Observer& observer);
// Inserts each recovered section after every section of its own and earlier pages.
void merge(std::vector<types::Section>& sections, std::vector<types::Section> recovered);

}  // namespace vantorel::toc_vision
