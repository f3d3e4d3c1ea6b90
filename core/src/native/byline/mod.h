#pragma once
// The author block of a manuscript as printed on its title page: authors, their
// affiliations and the keys that pair them.
#include "native/pages.h"
#include "native/parsed.h"

namespace vantorel::native::byline {

// An empty byline when no author block is found. Never fails.
parsed::Byline read(const pages::Texts& texts, const pages::Runs& runs);

}  // namespace vantorel::native::byline
