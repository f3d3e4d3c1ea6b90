#pragma once
// The page box of a figure or table, measured from its caption line: the caption's
// own lines, then the picture above it or the rows below it.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "native/lines/lines.h"
#include "native/measures.h"
#include "native/pages.h"

namespace vantorel::native::article {

// How `extent` reads the block around a caption.
struct ExtentRules {
  // Artwork: the caption ends at a sentence end in its column or at a short line,
  // wide gaps may lie inside the region, rows need no even spacing, and a region
  // above of 0.08 or more is preferred.
  bool figure_rules = false;
  // Table captions: at most five lines, ended only at a sentence end; two adjacent
  // prose lines end a scan; the box holds the caption.
  bool table_rules = false;
  // A bare label line runs on into the next line, and a line over numeric rows is
  // a heading row, not prose.
  bool label_wraps = false;
};

inline constexpr ExtentRules kFigureMode{.figure_rules = true, .table_rules = false, .label_wraps = true};
inline constexpr ExtentRules kTableMode{.figure_rules = false, .table_rules = true, .label_wraps = false};

struct Extent {
  Box box;
  size_t caption_end = 0;  // index of the caption's last line
};

// The box of the display whose caption is line i of one page's lines. An index past
// the list gives an empty box (right and bottom before left and top) ending at i.
Extent extent(std::span<const lines::Line> lines, size_t i, ExtentRules rules, float text_height);
// The crop of one display item: the figure's artwork, or the table's rows without
// its caption, widened by 0.004 and kept on the page.
Extent artwork_extent(std::span<const lines::Line> lines, size_t i, bool is_figure, float text_height);

// The page's lines as the label scans read them: in reading order without columns,
// page furniture and page-number footers dropped, a margin line number before the
// first letter taken off.
std::vector<lines::Line> clean_lines(const lines::PageRuns& page);
// Figure artwork and table regions of the document, in page then line order.
std::vector<PageBox> figure_artwork(const pages::Runs& pages);
std::vector<PageBox> table_extents(const pages::Runs& pages);

// Fewer than two function words ("the", "and", "with" ...): a row of column labels.
bool labels_row(std::string_view text);

}  // namespace vantorel::native::article
