#pragma once
// Headings printed over two lines: a bold line with its short lower-case tail, a
// heading that wraps at the column's edge, and the label of a numbered heading
// (run-in text cut off, a wrapped tail joined).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "native/headings/headings.h"
#include "native/headings/page.h"

namespace vantorel::native::headings {

// The lines (0 when none) of an emphasised heading that starts at line i: line i with
// its short lower-case tail below, or wrapped at the column's edge onto up to two
// more lines of its type. `after_abstract_page`: the abstract was seen on an earlier page.
size_t two_line_candidate(const PageView& page, size_t i, const LineSignals& s, std::span<const LabelRegion> regions,
                          bool after_abstract_page);

// The heading last recorded: where it ends and how it was set.
struct LastHeading {
  uint32_t page = 0;
  size_t line = 0;  // its last line
  bool caps = false;
  bool bold = false;
};

// Line i carries on the heading recorded from line i - 1: set alike, close below, and
// its first word would not have fitted at the end of the line above.
bool continues_heading(const PageView& page, size_t i, const LineSignals& s, const LastHeading& last);

// A heading's label (not yet healed) with the width and height of its box.
struct Label {
  std::string text;
  float w = 0;
  float h = 0;
  size_t lines = 1;  // the lines it takes
};

// The label of a candidate of `lines` lines.
Label two_line_label(const PageView& page, size_t i, const LineSignals& s, size_t lines);
// The head of a numbered line whose sentence runs in after it ("2.1. Test Substances. The…").
std::optional<std::string_view> numbered_run_in(std::string_view t);
// A numbered heading: run-in text after it dropped, a run-in phrase or a short tail
// on the next line taken in.
Label numbered_label(const PageView& page, size_t i, const LineSignals& s);
// An unnumbered heading set run-in ("Enzyme assay. The activity was…"): the text up to
// the first sentence end that follows a word of two letters or more, no abbreviation.
std::string unnumbered_label(std::string_view text);

}  // namespace vantorel::native::headings
