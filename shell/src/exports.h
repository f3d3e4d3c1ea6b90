#pragma once
// What the front end hands to the user's machine: export files in the Downloads
// folder and links for the desktop's browser or mail program.
#include <string>
#include <string_view>

#include "util/result.h"

namespace vantorel::exports {

inline constexpr const char* kDefaultName = "vantorel-export.txt";
inline constexpr const char* kNotALink = "not a web or email link";

// The name without "/", ":", "\\", control or bidirectional formatting characters,
// trimmed, without leading dots or white space; kDefaultName when nothing is left. It
// can never leave its folder, hide, or show its extension other than it is.
std::string file_name(std::string_view name);

// The name with " (n)" before its extension: "x.txt" -> "x (2).txt".
std::string numbered_name(std::string_view name, int n);

// Writes a new file in the Downloads folder, else the home folder, never through a
// link and never over a file: a name that is taken gets " (1)", " (2)" …; the
// answer is the written path.
[[nodiscard]] Result<std::string> save(std::string_view name, std::string_view contents);

// An "https://", "http://" or "mailto:" link (lower case) without any white space
// or control character.
bool is_web_or_mail_link(std::string_view link);

// Opens the link with the desktop's handler, without waiting for it.
[[nodiscard]] Status open_link(const std::string& link);

}  // namespace vantorel::exports
