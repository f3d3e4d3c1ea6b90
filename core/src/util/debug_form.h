#pragma once
// The debug form of diagnostic lines: a text in double quotes with quotes,
// backslashes and control characters escaped; a list in square brackets.
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::util {

std::string debug_quoted(std::string_view text);
// ["a", "b"]: each text quoted, separated by a comma and a space.
std::string debug_list(const std::vector<std::string>& texts);

}  // namespace vantorel::util
