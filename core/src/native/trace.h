#pragma once
// Trace notes: a rule records its dotted id (such as
// "headings.title-page-heads-dropped") so a run can be explained afterwards.
#include <string_view>

namespace vantorel::native::trace {

// Records the id in the calling thread's note set while recording is on. Nothing
// switches recording on yet, so a call only labels the rule.
void fire(std::string_view rule);

}  // namespace vantorel::native::trace
