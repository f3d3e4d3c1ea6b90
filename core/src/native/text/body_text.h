#pragma once
// The manuscript's abstract and running body text read from its page lines, with the
// places of the lines set aside as display text or kept as number-heavy prose, and the
// anchors of the abstract and of the body's start. TEXT_DEBUG shows the decisions.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/bibliography/bibliography.h"
#include "native/headings/find.h"
#include "native/lines/lines.h"
#include "native/pages.h"
#include "native/types.h"
#include "util/json.h"

namespace vantorel::native::text {

// A line's place: its page, top and left edge.
struct Place {
  uint32_t page = 0;
  float top = 0;
  float left = 0;
  bool operator==(const Place&) const = default;
};

Json to_json(const Place& p);

struct Extraction {
  std::string abstract_text;
  std::string body;
  std::vector<Place> display_lines;
  std::vector<Place> number_heavy_lines;
  std::optional<pages::PageTop> body_start;
  std::optional<pages::PageTop> abstract_at;
  uint32_t abstract_page = 0;  // 0 without an abstract
};

// `model_abstract` is an abstract settled elsewhere (a second reading). Never fails.
Extraction extract_with(const pages::Runs& runs, const pages::Texts& texts, const std::vector<types::Section>& headings,
                        std::optional<headings::ReferenceStart> reference_start,
                        const std::vector<bibliography::LinePlace>& reference_lines,
                        const std::vector<uint32_t>& artwork_pages, std::optional<std::string_view> model_abstract);

// Where a text opens among the pages' lines; with a bound, the last convincing opening
// before it is preferred.
std::optional<pages::PageTop> opening_line(std::span<const std::vector<lines::Line>> pages, std::string_view text,
                                           std::optional<pages::PageTop> bound);

// Every piece between separators is a short term, and the text does not end a sentence.
bool terms_line(std::string_view text, std::string_view separator);
// One to five words starting with a letter, no ";", not ending in punctuation.
bool keyword_term_line(std::string_view text);
// Whether a cell-like text still reads as a sentence (separators, function words).
bool reads_as_sentence(std::string_view text);

}  // namespace vantorel::native::text
