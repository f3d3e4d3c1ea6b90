#pragma once
// The small measures, selections and orders the reading-view builder takes from the
// page lines and display items: body measures, section filters, caption blocks and
// crop boxes. Each is a pure function; positions index the list they were taken from.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "article/article.h"  // the core record, not this file
#include "native/displays/displays.h"
#include "native/lines/lines.h"
#include "native/measures.h"
#include "native/pages.h"
#include "native/types.h"
#include "pdf/signals.h"
#include "util/regex.h"

namespace vantorel::native::article {

using vantorel::article::ArticleDisplayItem;
using vantorel::article::ArticleSection;

struct PageLines {
  uint32_t page = 0;
  std::vector<lines::Line> lines;
};

// Page lines and body measures.

// The pages up to `last_page`, columns assigned and furniture removed; counts the
// removed lines and the pages with a right-hand column into the log.
std::vector<PageLines> view_page_lines(const pages::Runs& pages, uint32_t last_page,
                                       vantorel::article::TypesettingLog& log);
std::vector<std::vector<lines::Line>> running_line_input(std::span<const PageLines> pages);
std::vector<lines::Line> drop_running_lines(std::span<const lines::Line> lines,
                                            std::span<const std::string> running_keys);
std::vector<float> long_line_heights(const pages::Runs& pages);
// `pitch_of` of each page with more than three prose lines.
std::vector<float> page_pitches(std::span<const PageLines> pages);
// The lines of more than seven words.
std::vector<lines::Line> prose_lines(std::span<const lines::Line> lines);
// Gaps between consecutive tops strictly between 0.004 and 0.06.
std::vector<float> line_gaps(std::span<const lines::Line> lines);
// (left, right) of a column from the tenth and ninetieth percentile edges; (0, 1) when empty.
std::pair<float, float> column_bounds(std::span<const lines::Line> lines, uint8_t column);
// The lines wider than 0.6.
std::vector<lines::Line> wide_lines(std::span<const lines::Line> lines);
// Counts of the wide lines' left edges in buckets of 1/200 (the edge times 200, truncated).
std::map<int32_t, uint32_t> left_edge_counts(std::span<const lines::Line> lines);
// The bucket with the highest count, the later one on ties; none when there is none.
std::optional<int32_t> dominant_left_edge(const std::map<int32_t, uint32_t>& counts);

// Sections and paragraphs.

struct LocatedHead {
  uint32_t page = 0;
  float top = 0;
  std::string head;
};
using HeadLocator = std::function<std::optional<LocatedHead>(const types::Section&)>;

std::vector<LocatedHead> located_heads(std::span<const types::Section> headings, const HeadLocator& locate);
std::vector<ArticleSection> sections_from_heads(std::span<const LocatedHead> heads);
// An abstract heading, or "Summary" with or without colons.
bool abstract_or_summary_head(std::string_view head);
// False only for a section without paragraphs headed as an abstract or "Summary".
bool keep_section(const ArticleSection& section);
// The alnum keys of the words, empty keys left out.
std::vector<std::string> paragraph_words(std::string_view text);
// The abstract's word keys joined by spaces, padded with one space on each side.
std::string abstract_key(std::string_view abstract_text);
// The paragraphs whose first and last eight words are not both in the abstract key.
std::vector<std::string> drop_abstract_paragraphs(std::span<const std::string> paragraphs,
                                                  std::string_view abstract_key);

// Display items.

std::vector<size_t> figures_by_number(std::span<const ArticleDisplayItem> items);
std::vector<size_t> figures_without_artwork(std::span<const ArticleDisplayItem> items,
                                            std::span<const std::pair<uint32_t, pdf::Artwork>> artwork);
// None when there is no figure item.
std::optional<uint32_t> last_figure_page(std::span<const ArticleDisplayItem> items);
std::vector<uint32_t> rotated_figure_numbers(std::span<const displays::Rotated> rotated);
std::vector<uint32_t> rotated_table_numbers(std::span<const displays::Rotated> rotated);
std::vector<ArticleDisplayItem> drop_appendix_items(std::span<const ArticleDisplayItem> items,
                                                    std::span<const displays::AppendixItem> appendix);
// By kind, then number, stable: an unnumbered item comes first in its kind.
std::vector<ArticleDisplayItem> display_item_order(std::span<const ArticleDisplayItem> items);

// Captions, crops and extents.

struct CaptionBlock {
  float top = 0, bottom = 0;
  bool operator==(const CaptionBlock&) const = default;
};

// Half-open range of line indices a caption search passes over.
struct IndexRange {
  size_t begin = 0, end = 0;
  bool contains(size_t i) const { return begin <= i && i < end; }
};

std::vector<CaptionBlock> caption_blocks(std::span<const lines::Line> lines, IndexRange skip);
std::vector<float> caption_line_tops(std::span<const lines::Line> lines, IndexRange skip);
// The artwork boxes that can belong to the item whose caption spans caption_top to
// caption_bottom, trimmed clear of the page's other caption blocks.
std::vector<Box> crop_boxes(std::span<const Box> artwork, float caption_top, float caption_bottom,
                            std::span<const CaptionBlock> other_captions);
// The lines whose vertical centre lies within the item's top and bottom.
std::vector<lines::Line> lines_in_item_span(std::span<const lines::Line> lines, const ArticleDisplayItem& item);
// Trimmed texts of the lines after a caption line, up to a cell-like line, a line the
// caption pattern matches or a blank line.
std::vector<std::string> caption_follow_lines(std::span<const lines::Line> after, size_t max_count,
                                              const util::Regex& caption_re);
std::vector<std::string> caption_lines_to_end(std::optional<std::string> first, std::span<const lines::Line> after);
std::vector<float> prose_line_heights(std::span<const lines::Line> lines);
std::vector<float> group_line_gaps(std::span<const lines::Line> lines, std::span<const size_t> group);

namespace continued {
// A caption line that marks a continued display: "(continued)", "(cont'd)", "continued".
const util::Regex& re();
}  // namespace continued

}  // namespace vantorel::native::article
