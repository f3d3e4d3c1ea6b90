#pragma once
// The page map: a manuscript without a text layer read page by page with the vision
// model (title, abstract, headings, body and counts).
#include <string>
#include <string_view>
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

// Reports page progress as status lines and each kept heading as a "section". Never
// fails: pages the model could not read only leave their part of the map empty.
[[nodiscard]] Result<DocMap> build(const std::vector<pdf::PageImage>& pages, const llm::VlmConfig& cfg,
                                   analysis::Observer& observer);

// The headings the text model keeps as real; the model's error as it came.
[[nodiscard]] Result<std::vector<types::Section>> verify(const llm::VlmConfig& cfg,
                                                         const std::vector<types::Section>& headings);

struct CountsAndBody {
  structure::Counts counts;
  std::string body;  // trimmed
};

// The counts of the map: words of the abstract and of the body between the abstract and
// the reference list, references (counted from the list when the model read none).
CountsAndBody compute_counts(std::string_view text, std::string_view abstract, uint32_t references,
                             uint32_t figures, uint32_t tables);
// Whitespace-separated pieces holding a letter or digit.
uint32_t word_count(std::string_view text);
// White space collapsed to single spaces, then lower-cased.
std::string norm(std::string_view text);

}  // namespace vantorel::docmap
