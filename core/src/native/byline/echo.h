#pragma once
// Commas that a PDF prints as a line of their own, put back into the names line above.
#include <vector>

#include "native/lines/lines.h"
#include "pdf/page.h"

namespace vantorel::native::byline::block {

// Rebuilds each names line from its runs and gives every comma of the echo line below it
// to the word that ends nearest; only names lines' texts change.
void merge_echo_commas(std::vector<lines::Line>& lines, const std::vector<pdf::TextRun>& runs);

}  // namespace vantorel::native::byline::block
