#pragma once
// Shared services of the heading readers: label text inside figures and tables,
// boilerplate pages of a submission system, and heads printed above the abstract.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "native/lines/lines.h"
#include "native/pages.h"
#include "native/types.h"

namespace vantorel::native::headings {

struct LabelRegion {
  float left = 0, top = 0, right = 0, bottom = 0;
  uint32_t page = 0;
  bool table = false;  // a table extent rather than figure artwork
};

// Where the document's figures and tables lie and how tall body text is; tells
// label text inside a figure or table from a heading or body text.
class FigureLabels {
 public:
  // The figure artwork on `artwork_pages`, then every table extent.
  FigureLabels(const pages::Runs& pages, const std::vector<uint32_t>& artwork_pages);
  FigureLabels(std::vector<LabelRegion> regions, float text_height);

  // Whether line i of the page (columns assigned) is label text. `strict` also
  // rejects body-size type inside figure artwork.
  bool label_at(uint32_t page, std::span<const lines::Line> lines, size_t i, bool strict) const;
  // Whether every line of the page that carries the text is label text.
  bool is_label_text(const pages::Runs& pages, uint32_t page, std::string_view text) const;

  const std::vector<LabelRegion>& regions() const { return regions_; }
  float text_height() const { return text_height_; }

 private:
  const LabelRegion* region_of(uint32_t page, const lines::Line& line) const;
  bool continues_prose_above(std::span<const lines::Line> lines, size_t i) const;
  bool leads_into_prose(std::span<const lines::Line> lines, size_t i, const LabelRegion& region) const;

  std::vector<LabelRegion> regions_;
  float text_height_ = 0;  // median body line height; 0 when unknown
};

// Whether the line lies inside one of the table extents.
bool in_table(std::span<const LabelRegion> regions, uint32_t page, const lines::Line& l);

// Whether the page is a submission system's cover sheet, letter or form.
bool em_boilerplate_page(std::span<const lines::Line> lines);

// (page, top) of the abstract's first line.
using AbstractStart = std::pair<uint32_t, float>;

// Drops the heads printed above an abstract on one of the first three pages,
// unless one of them is a body heading.
std::vector<types::Section> without_title_page_heads(std::vector<types::Section> sections,
                                                     std::optional<AbstractStart> abstract_start);

}  // namespace vantorel::native::headings
