#pragma once
// The section headings of a manuscript, read line by line from its pages up to the
// start of the reference list, with their boxes and a confidence of 0.9 or 0.7.
#include <cstdint>
#include <optional>
#include <vector>

#include "native/bibliography/bibliography.h"
#include "native/headings/emphasis.h"
#include "native/pages.h"
#include "native/types.h"

namespace vantorel::native::headings {

// Where the first reference entry stands: its page, top and left edge.
struct ReferenceStart {
  uint32_t page = 0;
  float y = 0;
  float x = 0;
};

// The first entry's place; none for an empty list.
std::optional<ReferenceStart> reference_start_of(const std::vector<bibliography::Entry>& entries);

// In page order and, within a page, reading order. HEADINGS_DEBUG reports the decisions.
std::vector<types::Section> find(const pages::Runs& pages, std::optional<ReferenceStart> reference_start,
                                 const pdf::HeadingSignals& signals);

}  // namespace vantorel::native::headings
