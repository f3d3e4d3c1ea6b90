#pragma once
// The reference list of a manuscript: where it starts and ends among the document's
// lines, and its split into entries, by printed numbers when the list has usable ones
// and by the unnumbered rules (bibliography_unnumbered.h) otherwise.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/lines/lines.h"
#include "util/regex.h"

namespace vantorel::native::bibliography {

// Where one line of an entry stands: its page, top and left edge.
struct LinePlace {
  uint32_t page = 0;
  float y = 0;
  float x = 0;
};

// One reference entry as read from the page.
struct Entry {
  std::string text;  // line texts joined by spaces, trimmed, line-end hyphens healed
  std::vector<LinePlace> line_places;
  std::optional<uint32_t> number;  // printed number, only for entries split by their numbers
  uint32_t page = 0;               // of the first line
  float l = 0;                     // left edge of the first line
  float t = 0;                     // top of the first line
  float w = 0;                     // width of the first line, at least 0.01
  float h = 0;                     // first top to last bottom, at least the first line's height
};

// An entry start: an index into the list lines and the number printed there, if read.
struct Start {
  size_t index = 0;
  std::optional<uint32_t> number;
};

// The entries of the reference list of these pages, in list order; empty when none is found.
std::vector<Entry> from_pages(std::span<const lines::PageRuns> pages);

// The entries of the list among the document's lines (reading order, running lines dropped).
std::vector<Entry> segment(std::span<const lines::Line> lines);

// Index of the list's first line, when there is a list.
std::optional<size_t> find_start(std::span<const lines::Line> lines);

// One entry per start (sorted stably by index), each up to the next start or the list's end.
std::vector<Entry> assemble(std::span<const lines::Line> list, std::vector<Start> starts);

// Removes every line whose letters key is one of the running-line keys.
void drop_running_lines(std::vector<lines::Line>& lines, std::span<const std::string> running_keys);

// The pattern of a line opening with a printed entry number (group 1, digits may be spaced).
const util::Regex& numbered_re();
// The number `numbered_re` finds at a line's head, spaces inside it removed.
std::optional<uint32_t> entry_number(std::string_view text);
// A references heading that is not a link line ("click here", "view linked", "download").
bool is_heading_candidate(std::string_view text);
// Whether a text holds a year from 1900 to 2099 (a letter may follow: 2019a).
bool holds_year(std::string_view text);
// The line matches the references-heading pattern (candidate or not).
bool is_references_heading(std::string_view text);

}  // namespace vantorel::native::bibliography
