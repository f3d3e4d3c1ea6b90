#pragma once
// Figure and table usage: which numbers carry a caption, which the text mentions, and
// where the page lines mention them.
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "crosscheck/crosscheck.h"
#include "native/pages.h"

namespace vantorel::crosscheck {

// The figure and table usage (in that order) from the mentions in a whole text, on top of
// the caption numbers given; both come back with empty mentions and supplementary items.
std::pair<DisplayUsage, DisplayUsage> display_from_text(std::string_view text, const std::vector<uint32_t>& figures,
                                                        const std::vector<uint32_t>& tables);

// Adds the numbers a list such as "–3, 5 and 7" names after `first` (already in `set`).
void expand_list(std::string_view rest, uint32_t first, std::set<uint32_t>& set);

// The usage of a defined and a referenced set, with empty mentions and supplementary items.
DisplayUsage finish(std::set<uint32_t> defined, std::set<uint32_t> referenced);

// Gives every defined or referenced number that has no mention list yet the mentions the
// page lines hold (page and snippet, no box).
void page_line_mentions(const pages::Texts& texts, DisplayUsage& figures, DisplayUsage& tables);

}  // namespace vantorel::crosscheck
