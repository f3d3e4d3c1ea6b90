#pragma once
// Reading-order lines of a page built from its text runs.
#include <optional>
#include <vector>

#include "pdf.h"

namespace vantorel::native::lines {

// A rewritten run list when the page's text is drawn twice, else nothing.
std::optional<std::vector<pdf::TextRun>> undouble(const std::vector<pdf::TextRun>& runs);

}  // namespace vantorel::native::lines
