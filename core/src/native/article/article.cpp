#include "native/article/article.h"

namespace vantorel::native::article {

// Stand-in until the assembly lands: an empty reading view.
vantorel::article::Article build_inner(const vantorel::structure::StructureInput&, const pages::Texts&,
                                       const pages::Runs&) {
  return {};
}

}  // namespace vantorel::native::article
