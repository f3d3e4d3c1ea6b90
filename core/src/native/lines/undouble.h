#pragma once
// Over-painted text: a word drawn twice on top of itself comes out of the text
// layer as the same text twice in one run ("ResultsResults").
#include <optional>
#include <vector>

#include "pdf/page.h"

namespace vantorel::native::lines {

// A rewritten run list (same length, order and boxes) when the page's text is
// drawn twice often enough, else nothing.
std::optional<std::vector<pdf::TextRun>> undouble(const std::vector<pdf::TextRun>& runs);

}  // namespace vantorel::native::lines
