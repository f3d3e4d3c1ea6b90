#pragma once
// Text tests on layout lines that every reader shares.
#include <string_view>

namespace vantorel::native::text {

// Whether a line opens a figure, table, scheme or box caption.
bool caption_start(std::string_view text);

}  // namespace vantorel::native::text
