#pragma once
// The reading view assembled from the native reading and the pages.
#include "article/article.h"  // the core record, not this file
#include "native/pages.h"
#include "native/structure.h"

namespace vantorel::native::article {

// Never fails; the citations are left for the citation stage.
vantorel::article::Article build_inner(const vantorel::structure::StructureInput& input, const pages::Texts& texts,
                                       const pages::Runs& runs);

}  // namespace vantorel::native::article
