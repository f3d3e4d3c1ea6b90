#pragma once
// Writing whole files with the operating system's own error texts.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace vantorel::util::files {

// Creates the file (mode less the umask) or truncates it, then writes the contents.
[[nodiscard]] Status write(const std::filesystem::path& path, std::string_view contents, mode_t mode = 0666);

// Replaces the file in one step: the contents go to a new file beside it, never
// wider than `mode` from its creation on, which is then renamed over the old one.
// On failure the old file is untouched and nothing is left behind.
[[nodiscard]] Status replace(const std::filesystem::path& path, std::string_view contents, mode_t mode);

}  // namespace vantorel::util::files
