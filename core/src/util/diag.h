#pragma once
// Diagnostics on standard error, one locked write per line: "[prefix] text".
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::diag {

void line(std::string_view prefix, std::string_view text);
// A raw line (no prefix added) in one write.
void raw(std::string_view text);
// A debug switch is on when its variable is present, whatever its value.
bool enabled(const char* name);
// The variable's value, only when it is set and valid UTF-8.
std::optional<std::string> env(const char* name);

}  // namespace vantorel::diag
