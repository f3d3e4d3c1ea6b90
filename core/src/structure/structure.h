#pragma once
// The document structure the run reports from: the record (`DocStructure`) built from
// the native reading of a manuscript (`StructureInput`, native/structure.h).
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crosscheck/crosscheck.h"
#include "native/pages.h"
#include "native/structure.h"
#include "native/types.h"

namespace vantorel::structure {

struct DocStructure {
  std::string title;
  std::string abstract_text;
  std::string body;
  std::vector<types::Section> sections;
  crosscheck::CrossCheck crosscheck;
  Counts counts;
};

Json to_json(const Counts& c);
Json to_json(const StructureInput& input);
Json to_json(const DocStructure& doc);

DocStructure build_from(const StructureInput& input, const pages::Texts& texts, const pages::Runs& runs);
// Appends a section unless its key (the lower-cased label, with the page for a label that
// may repeat) was seen.
void add_located(std::vector<types::Section>& sections, std::set<std::string>& keys, std::string_view label,
                 uint32_t page, std::string locate);
// The first 10 words of a text, joined by single spaces.
std::string snippet_words(std::string_view text);
// The first page whose text holds the text's first 40 letters and digits.
std::optional<uint32_t> find_caption_page(const pages::Texts& pages, std::string_view text);
// The page nearest `near` whose text holds the start of the text's heading key.
std::optional<uint32_t> find_heading_page(const pages::Texts& pages, std::string_view text, uint32_t near);
// Removes heads that are not headings; the list is changed in place.
void finalize(std::vector<types::Section>& sections, const pages::Texts& texts, std::string_view title);

}  // namespace vantorel::structure
