#pragma once
// The abstract and keywords scan over the first pages' texts: where the abstract opens (an
// abstract heading, an unlabelled structured opening, a summary heading, or the block above
// a keywords line) and the line before which it stops. With TEXT_DEBUG set the scan writes
// its decisions to standard error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/pages.h"

namespace vantorel::structure {

// A detected body heading of a page; borrowed for the call.
struct PageHeading {
  uint32_t page = 0;
  std::string_view text;
};

struct ScannedAbstract {
  std::string text;   // words separated by single spaces
  uint32_t page = 0;  // where it opens; for the keywords fallback, the keywords line's page
};

// `funding`: an inline funding label inside a structured abstract continues it.
std::optional<ScannedAbstract> abstract_scan(const pages::Texts& pages, const std::vector<PageHeading>& headings,
                                             bool funding);
// The same scan over one block of lines (a side column), however few its words.
std::optional<ScannedAbstract> abstract_scan_block(const pages::Text& block, const std::vector<PageHeading>& headings,
                                                   bool funding);

// The abstract has reached its length: over 425 words, or over 400 ending in . ? or !
bool abstract_full(std::string_view text);
// A short line in capitals (at least 4 letters, at most 6 words, 90 % of its letters capitals).
// Not the text classifiers' body-heading test.
bool is_body_heading(std::string_view line);
// The lower-case leading word of a label with every trailing "s" removed ("Results:" -> "result").
std::string head_word(std::string_view line);
// A structured-abstract label followed by a colon ("Main outcome measures:").
bool vocab_head(std::string_view line);
bool keywords_line(std::string_view line);
// An editorial-system stamp ("Click here to ...", "Powered by Editorial Manager", "Manuscript ...").
bool is_em_artifact(std::string_view line);

}  // namespace vantorel::structure
