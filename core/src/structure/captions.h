#pragma once
// Figure and table sections from the captions printed in the page texts, and the
// sections of the supplementary captions.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/pages.h"
#include "native/types.h"
#include "pdf/signals.h"
#include "structure/structure.h"

namespace vantorel::structure {

// One figure or table as the caption scan found it.
struct DisplayEntry {
  std::string label;    // "Figure 3", "Table 1"
  std::string caption;  // the chosen caption
  std::vector<std::pair<uint32_t, std::string>> others;  // (page, caption), in page order
  uint32_t page = 0;    // page of the chosen caption
};

// The captioned figures, then the tables, each in ascending number. A display captioned
// more than once is placed by the caption on an artwork page, else by the last one
// outside a list of figure legends.
std::vector<DisplayEntry> display_entries(const pages::Texts& texts,
                                          const std::vector<std::pair<uint32_t, pdf::Artwork>>& artwork);

// Adds a section for every captioned display (with the other places of its caption)
// and for every supplementary caption (with its box).
void add_caption_sections(std::vector<types::Section>& sections, std::set<std::string>& keys,
                          const StructureInput& input, const pages::Texts& texts);

// Two caption texts are the same caption: their first sentences, label and number
// aside, agree.
bool same_caption(std::string_view a, std::string_view b);

}  // namespace vantorel::structure
