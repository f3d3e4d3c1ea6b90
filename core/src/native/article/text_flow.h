#pragma once
// The text flow of the reading view: the page lines from the start of the body to the
// reference list become the paragraphs of the sections, with captions, table cells,
// headings and line-end hyphens taken out of the way.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "article/article.h"  // the core record, not this file
#include "native/article/view_measures.h"
#include "native/pages.h"
#include "native/text/body_text.h"

namespace vantorel::native::article {

// Positions of lines on a page (page, top, left), looked up within 0.000001.
class PlaceSet {
 public:
  explicit PlaceSet(std::span<const text::Place> places);
  bool contains(uint32_t page, float top, float left) const;

 private:
  std::vector<text::Place> places_;  // by page, then top
};

struct FlowInput {
  std::span<const PageLines> pages;                // up to the end page
  std::span<const LocatedHead> heads;              // section i belongs to head i
  std::span<const pages::PageTop> continuations;   // further lines of wrapped headings
  pages::PageTop end;                              // the lines from here on are not read
  float end_left = 0;                              // left edge of the first reference entry
  pages::PageTop last_body_heading;                // (0, 0) when there is none
  std::optional<uint32_t> late_abstract_bound;     // an "Abstract" line after this page ends the article
  std::string_view abstract_text;
  std::string abstract_head_words;                 // its first six words, lower-cased
  std::optional<size_t> abstract_section;
  float document_pitch = 0.02f;
  const PlaceSet* set_aside = nullptr;             // kept out of the prose as display text
  const PlaceSet* prose = nullptr;                 // cell-like lines kept as prose
  std::optional<uint32_t> debug_page;
};

struct FlowResult {
  std::vector<std::string> pre_section;  // paragraphs before the first heading
  bool abstract_closed = false;
  size_t abstract_paragraphs = 0;        // of the abstract section when it closed
};

// Fills the paragraphs of `sections` (one per head) and counts into `log`.
FlowResult text_flow(const FlowInput& in, std::vector<vantorel::article::ArticleSection>& sections,
                     vantorel::article::TypesettingLog& log);

// The page of ARTICLE_DEBUG's value: decimal digits with an optional leading "+".
std::optional<uint32_t> debug_page_of(std::optional<std::string_view> value);

}  // namespace vantorel::native::article
