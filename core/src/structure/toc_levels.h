#pragma once
// Heading levels: from the PDF's own outline, then from one text-model reading that may
// also name headings the reader missed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/llm.h"
#include "native/pages.h"
#include "native/types.h"
#include "pdf/signals.h"

namespace vantorel::toc_levels {

// One heading of the model's reply.
struct ReasonHeading {
  std::string text;
  uint8_t level = 0;
  std::string role;
  bool operator==(const ReasonHeading&) const = default;
};

// A heading found in a page text: its page, the byte offset of its start in the
// heading key of that page's text, and the section to insert.
struct Recovered {
  uint32_t page = 0;
  size_t position = 0;
  types::Section section;
};

// Levels from the outline when it names the sections; outline headings the reader
// missed are inserted. Nothing when the outline is empty or does not fit.
void apply_outline(std::vector<types::Section>& sections, const std::vector<pdf::OutlineEntry>& outline,
                   const pages::Texts& texts);
// Levels and roles from the text model; `bold` are the texts of the bold lines.
// A failed model call leaves the sections as they are.
void assign(const llm::VlmConfig& cfg, std::vector<types::Section>& sections, const pages::Texts& texts,
            std::string_view body, const std::vector<std::string>& bold);

std::string reason_prompt(const std::vector<std::string>& labels, std::string_view body,
                          const std::vector<std::string>& bold);
// The headings of a reply; `labels` are the detected labels the prompt numbered.
std::vector<ReasonHeading> parse_reasoning_for(std::string_view reply, const std::vector<std::string>& labels);
void apply_reasoned(std::vector<types::Section>& sections, const std::vector<ReasonHeading>& reply,
                    const pages::Texts& texts);
// Each in turn before the first section printed after it (a later page, or later in
// the same page's text); appended when none is.
void insert_recoveries(std::vector<types::Section>& sections, const std::vector<Recovered>& recovered,
                       const pages::Texts& texts);

// The trimmed text less a leading section number ("2.1 ", "3) ", "IV. ").
std::string strip_numbering(std::string_view text);
// One to ten words, not ending as a sentence does.
bool is_heading_like(std::string_view text);
// Whether the heading key names a printed line that introduces a list ("Inclusion
// criteria:" over numbered items) rather than a heading.
bool list_group_label(std::string_view key, const pages::Texts& texts);

}  // namespace vantorel::toc_levels
