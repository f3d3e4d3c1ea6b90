#pragma once
// Keyed affiliation lists: under the author block (running on to the next pages), under
// an affiliations label on a later page, or unlabelled at the end of the document.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "authors/affiliation_parser.h"
#include "native/lines/lines.h"
#include "native/pages.h"

namespace vantorel::native::byline::affiliations {

using KeyedList = authors::AffiliationEntries;

// The list of the author block's page (its lines with furniture removed), continued on
// the next two pages; the page text or a labelled list when the lines hold none.
KeyedList affiliation_list(const std::vector<lines::Line>& page_lines, const pages::Runs& runs, uint32_t page,
                           std::string_view page_text);
// Fills a single missing number key from the text the list was read from.
void fill_gaps(std::map<uint32_t, std::string>& list, bool letters, std::string_view text);
// A list starting at key 1 under an affiliations label on a page after `base`.
KeyedList labelled_list(const pages::Runs& runs, uint32_t base);
// An institution list keyed exactly 1 ... n on the last two pages, never the first three.
std::map<uint32_t, std::string> unlabelled_list(const pages::Runs& runs, uint32_t base);

}  // namespace vantorel::native::byline::affiliations
