#pragma once
// The author block of a manuscript as printed on its title page: authors, their
// affiliations and the keys that pair them.
#include <string>
#include <utility>
#include <vector>

#include "native/pages.h"
#include "native/parsed.h"

namespace vantorel::native::byline {

// A name and the institution texts printed with it.
using NamePair = std::pair<std::string, std::vector<std::string>>;

// An empty byline when no author block is found. Never fails.
parsed::Byline read(const pages::Texts& texts, const pages::Runs& runs);

// The byline of name pairs: institutions that differ only in case, punctuation and
// one-letter pieces enter `affiliations` once; a name without words gives no author.
parsed::Byline assemble(std::vector<NamePair> pairs);

}  // namespace vantorel::native::byline
