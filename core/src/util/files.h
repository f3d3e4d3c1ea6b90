#pragma once
// Writing whole files with the operating system's own error texts.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace vantorel::util::files {

// Creates the file (mode less the umask) or truncates it, then writes the contents.
[[nodiscard]] Status write(const std::filesystem::path& path, std::string_view contents, mode_t mode = 0666);

// Creates the file only when nothing (not even a link) has its name, then writes the
// contents; false when the name is taken. A failed write leaves nothing behind.
[[nodiscard]] Result<bool> create_new(const std::filesystem::path& path, std::string_view contents, mode_t mode = 0666);

// Flushes a folder's entries (a rename into it) to the disk; failures are ignored.
void sync_folder(const std::filesystem::path& folder);

// Replaces the file in one step: the contents go to a new file beside it, never
// wider than `mode` from its creation on, which is then renamed over the old one.
// On failure the old file is untouched and nothing is left behind. The temporary file
// is named `path` + ".tmp-" + 16 hex digits.
[[nodiscard]] Status replace(const std::filesystem::path& path, std::string_view contents, mode_t mode);

// Removes the temporary files `replace` leaves in `folder` when it is interrupted.
void remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace vantorel::util::files
