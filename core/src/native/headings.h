#pragma once
// Figure and table regions of the document, to tell label text inside a figure or a
// table from a heading.
#include <cstdint>
#include <string_view>
#include <vector>

#include "pages.h"

namespace vantorel::native::headings {

struct LabelRegion {
  float left = 0, top = 0, right = 0, bottom = 0;
  uint32_t page = 0;
  bool table = false;  // a table extent rather than figure artwork
};

struct FigureLabels {
  std::vector<LabelRegion> regions;
  float text_height = 0;  // median body line height, page fraction

  // `artwork_pages` are the pages whose drawing carries artwork.
  static FigureLabels build(const pages::Runs& runs, const std::vector<uint32_t>& artwork_pages);
  // Whether the text stands inside a figure or table region of that page.
  bool is_label_text(const pages::Runs& runs, uint32_t page, std::string_view text) const;
};

}  // namespace vantorel::native::headings
