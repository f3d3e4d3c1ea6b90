#pragma once
// The author block of a manuscript as printed on its title page: authors, their
// affiliations and the keys that pair them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/lines/lines.h"
#include "native/pages.h"
#include "native/parsed.h"

namespace vantorel::native::byline {

// A name and the institution texts printed with it.
using NamePair = std::pair<std::string, std::vector<std::string>>;

// The author block of the title page, or of a letter's signature, with the keyed
// affiliation list; an empty byline when none is found. Never fails.
parsed::Byline read(const pages::Texts& texts, const pages::Runs& runs);
// The author block found on the first pages (or a layout, or a cover sheet's author order).
parsed::Byline read_byline(const pages::Texts& texts, const pages::Runs& runs);
// Reads the lines at the positions `block` of a page's lines as an author block with the
// affiliation list printed near it.
parsed::Byline read_block(const pages::Texts& texts, const pages::Runs& runs, uint32_t page, std::string_view page_text,
                          std::vector<lines::Line> lines, std::vector<size_t> block);

// The byline of name pairs: institutions that differ only in case, punctuation and
// one-letter pieces enter `affiliations` once; a name without words gives no author.
parsed::Byline assemble(std::vector<NamePair> pairs);

}  // namespace vantorel::native::byline
