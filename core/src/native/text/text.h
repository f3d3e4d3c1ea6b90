#pragma once
// Text tests on layout lines that every reader shares, so that headings, body
// text, captions, cells and the ends of the article are judged the same way.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/lines/lines.h"
#include "util/regex.h"

namespace vantorel::native::text {

// The letters of a text, lower-cased; everything else dropped.
std::string letter_key(std::string_view text);
// The letters and numeric characters of a text, lower-cased; everything else dropped.
std::string alnum_key(std::string_view text);
// The alnum keys of the words not made only of ASCII digits, run together
// ("2.1 Study Design" -> "21studydesign", "1 Methods" -> "methods").
std::string heading_key(std::string_view text);

// Whether the text starts with a capital: A to Z, or an uppercase letter from U+00C0 on.
bool capital_start(std::string_view text);

// Whether a line opens a figure, table, scheme or box caption.
bool caption_start(std::string_view text);

namespace caption_open {
// A caption label at the start of a line, before any margin number or panel label is
// set aside ("Figure 2.", "Table 1 Baseline", "Box 3").
const util::Regex& re();
}  // namespace caption_open

namespace label_only {
// A caption label standing alone on its line ("Figure 2", "Table S1."), which opens no caption.
const util::Regex& re();
}  // namespace label_only

// Whether a line reads as a table cell rather than prose.
bool cell_like(std::string_view text);
// A numbered or IMRaD section heading that is not a back-matter heading.
bool is_body_heading(std::string_view text);
bool is_abstract_heading(std::string_view text);
// A heading after which only references, appendices, legends or supplements follow.
bool ends_article(std::string_view text);
// An article end, or a back-matter heading (funding, acknowledgements, ...).
bool ends_body(std::string_view text);
// Whether a text reads as prose by its words.
bool prose_words(std::string_view text);
// Whether the abstract read so far ends with the given ending (case and punctuation aside).
bool abstract_ends_here(std::string_view so_far, std::string_view ending);

// The letter keys of the running heads and feet of these pages (one list of
// lines per page), in ascending byte order.
std::vector<std::string> running_lines(std::span<const std::vector<lines::Line>> pages);

// The lines of each page, columns assigned, without running lines and page
// furniture; one list per given page, in order.
std::vector<std::vector<lines::Line>> front_matter_lines(std::span<const lines::PageRuns> pages);

}  // namespace vantorel::native::text
