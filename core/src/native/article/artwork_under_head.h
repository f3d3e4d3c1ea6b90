#pragma once
// The picture region under a graphical-abstract head on one of the first pages.
#include <optional>
#include <string_view>

#include "article/article.h"  // the core record, not this file
#include "native/pages.h"

namespace vantorel::native::article {

// The region from just below the head to just above the next front head on the first
// page below 5 that prints the head, as wide as the page's text; none when no front
// head follows it there or the region is under 0.08 of the page high. The aspect is
// width over height in page fractions.
std::optional<vantorel::article::CropPart> artwork_under_head(const pages::Runs& pages, std::string_view head);

}  // namespace vantorel::native::article
