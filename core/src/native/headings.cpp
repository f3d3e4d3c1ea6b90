// Stand-ins until the region reader lands: no region, so no text is label text.
#include "native/headings.h"

namespace vantorel::native::headings {

FigureLabels FigureLabels::build(const pages::Runs&, const std::vector<uint32_t>&) { return {}; }

bool FigureLabels::is_label_text(const pages::Runs&, uint32_t, std::string_view) const { return false; }

}  // namespace vantorel::native::headings
