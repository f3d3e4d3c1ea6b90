#pragma once
// The walk over every page's lines that decides, line by line, what joins the body
// text: keyword lines, footnotes, panel letters, reference lines, running heads,
// headings, captions, tables and cells, figure labels and run-in back matter.
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "native/bibliography/bibliography.h"
#include "native/displays/displays.h"
#include "native/headings/headings.h"
#include "native/lines/lines.h"
#include "native/pages.h"
#include "native/text/body_measures.h"
#include "native/text/body_text.h"
#include "native/types.h"

namespace vantorel::native::text {

// A line's position: page and index in that page's list (page first when compared).
struct LinePos {
  uint32_t page = 0;
  size_t index = 0;
  auto operator<=>(const LinePos&) const = default;
};

struct PassInput {
  std::span<const std::vector<lines::Line>> pages;
  const std::set<uint32_t>* boilerplate = nullptr;
  const headings::FigureLabels* labels = nullptr;
  std::span<const displays::Rotated> rotated;
  std::span<const types::Section> headings;
  std::span<const bibliography::LinePlace> reference_lines;
  std::span<const std::string> running_keys;  // sorted
  pages::PageTop body_start;
  LinePos last_body_heading;
  std::span<const Boundary> stops;
  const BodyMeasures* measures = nullptr;
};

struct PassResult {
  std::string body;  // each kept line trimmed and followed by one space
  std::vector<Place> display_lines;
  std::vector<Place> number_heavy_lines;
};

PassResult line_pass(const PassInput& in);

// Appends a kept line, mending a word broken at a hyphen ("well- " + "known").
void join_line(std::string& body, std::string_view line);
// The text after its section number has 1 to 12 mostly real words and a capital start.
bool stands_as_heading(std::string_view text);

}  // namespace vantorel::native::text
