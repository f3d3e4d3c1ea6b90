#pragma once
// The native reading of one manuscript: its page texts and runs, with the PDF's heading
// signals, become the structure input every later step reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authors/em_cover.h"
#include "native/displays/displays.h"
#include "native/pages.h"
#include "native/parsed.h"
#include "native/text/body_text.h"
#include "native/types.h"
#include "pdf/signals.h"

namespace vantorel::structure {

// The seven counts of a manuscript, in the order the counts payload copies them.
struct Counts {
  uint32_t abstract_words = 0;
  uint32_t body_words = 0;
  uint32_t references = 0;
  uint32_t display_items = 0;
  uint32_t tables = 0;
  uint32_t figures = 0;
  uint32_t authors = 0;
};

// The native reading of one manuscript.
struct StructureInput {
  std::string title;
  std::string abstract_text;
  std::string body;
  std::vector<types::Section> headings;
  native::displays::CaptionNumbers captions;
  std::vector<crosscheck::SupplementaryItem> supplementary;  // their mention lists empty
  parsed::Parsed parsed;
  std::vector<std::pair<uint32_t, pdf::Artwork>> artwork;  // a copy of the signals' list
  std::vector<native::text::Place> display_lines;       // set aside as display text
  std::vector<native::text::Place> number_heavy_lines;  // cell-like but kept as prose
  std::string source = "native";
  uint32_t abstract_words = 0;
  uint32_t body_words = 0;
  bool abstract_override = false;
  bool text_layer = false;  // the page texts hold 200 words or more
};

}  // namespace vantorel::structure

namespace vantorel::native::structure {

// Reads a submission-system cover sheet from the text of page 1.
using CoverReader = std::optional<em_cover::EmCover> (*)(std::string_view page_text);

// `signals` may be null; `abstract_override` is an abstract settled elsewhere. Never fails.
vantorel::structure::StructureInput read_with(const pages::Texts& texts, const pages::Runs& runs,
                                              const pdf::HeadingSignals* signals,
                                              std::optional<std::string_view> abstract_override,
                                              CoverReader cover = &em_cover::parse);

}  // namespace vantorel::native::structure
