#pragma once
// The platform's per-user folders (XDG on Linux).
#include <filesystem>
#include <optional>

namespace vantorel::paths {

// $XDG_DATA_HOME/vantorel-local, else ~/.local/share/vantorel-local.
std::optional<std::filesystem::path> data_dir();
// $XDG_CACHE_HOME/vantorel-local, else ~/.cache/vantorel-local.
std::optional<std::filesystem::path> cache_dir();
// The XDG download folder (user-dirs.dirs); none when it is not set or is the home folder.
std::optional<std::filesystem::path> downloads_dir();
std::optional<std::filesystem::path> home_dir();
// Folder of the running executable, and the resources beside it.
std::optional<std::filesystem::path> exe_path();
std::optional<std::filesystem::path> resource_dir();

}  // namespace vantorel::paths
