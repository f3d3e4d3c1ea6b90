#pragma once
// The figures and tables of the reading view: from caption lines, plates, legend and
// attachment pages and sideways captions, with their first crops and placement.
#include <cstdint>
#include <vector>

#include "article/article.h"  // the core record, not this file
#include "native/pages.h"
#include "native/structure.h"

namespace vantorel::native::article {

// The display items in their final order; `reference_page` bounds the body. Never fails.
std::vector<vantorel::article::ArticleDisplayItem> display_items(const vantorel::structure::StructureInput& input,
                                                                 const pages::Texts& texts, const pages::Runs& runs,
                                                                 uint32_t reference_page,
                                                                 vantorel::article::TypesettingLog& log);

}  // namespace vantorel::native::article
