#pragma once
// The manuscript's title from the largest type of its first page: the page's lines rebuilt
// from the runs, furniture and running heads dropped, the first block of title-sized lines.
#include <string>
#include <string_view>
#include <vector>

#include "native/pages.h"
#include "pdf/page.h"
#include "pdf/signals.h"

namespace vantorel::structure {

// One visual line of a page as the title reader sees it.
struct TextLine {
  std::string text;  // run texts joined left to right, white space collapsed
  float top = 0;     // smallest top edge of its runs
  float height = 0;  // largest height of its runs, never below 0
};

// The type size of each line as the PDF gives it, per page (the heading signals' line fonts).
using LineSizes = std::vector<std::pair<uint32_t, pdf::LineFont>>;

// The title, or "" when page 1 holds no credible one (fewer than 4 or more than 40 words).
// Type is compared by the PDF's sizes where `sizes` holds page 1's lines, else by line height.
std::string title_from_runs(const pages::Runs& pages, const LineSizes& sizes = {});
// One page's lines, sorted by top.
std::vector<TextLine> text_lines(const std::vector<pdf::TextRun>& runs);
// A line that only names the kind of article ("Research Article", "REVIEW", "Original paper").
bool is_article_type(std::string_view text);
// Lines that can never be part of a title: links, DOIs, stamps, licences, running heads,
// article kinds.
bool is_title_furniture(std::string_view text);
// The line without a "Running head:" label and a trailing page number, lower-cased.
std::string running_head_key(std::string_view text);

}  // namespace vantorel::structure
