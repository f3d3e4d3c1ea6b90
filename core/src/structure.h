#pragma once
// The document structure the run reports from: the native reading of a manuscript
// (`StructureInput`) and the record built from it (`DocStructure`).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crosscheck.h"
#include "pages.h"
#include "parsed.h"
#include "pdf_signals.h"
#include "types.h"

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
  parsed::Parsed parsed;
  std::vector<std::pair<uint32_t, pdf::Artwork>> artwork;  // a copy of the signals' list
  std::string source = "native";
  uint32_t abstract_words = 0;
  uint32_t body_words = 0;
  bool abstract_override = false;
  bool text_layer = false;  // the page texts hold 200 words or more
};

struct DocStructure {
  std::string title;
  std::string abstract_text;
  std::string body;
  std::vector<types::Section> sections;
  crosscheck::CrossCheck crosscheck;
  Counts counts;
};

DocStructure build_from(const StructureInput& input, const pages::Texts& texts, const pages::Runs& runs);
// Removes heads that are not headings; the list is changed in place.
void finalize(std::vector<types::Section>& sections, const pages::Texts& texts, std::string_view title);

}  // namespace vantorel::structure
