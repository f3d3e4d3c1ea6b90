#pragma once
// The user's folders by the XDG base-directory rules, shared by the shell (library,
// cache) and the core (the registry-key file).
#include <filesystem>
#include <optional>

#include "util/result.h"

namespace vantorel::util::folders {

inline constexpr const char* kAppFolder = "vantorel-local";

// $HOME, else the password database's home of the user.
std::optional<std::filesystem::path> home();
// $var when it holds an absolute path (XDG ignores relative ones), else home / fallback.
std::optional<std::filesystem::path> xdg_base(const char* var, const char* fallback);
// $XDG_DATA_HOME/vantorel-local, else ~/.local/share/vantorel-local.
std::optional<std::filesystem::path> app_data();
// app_data(), created owner-only (0700) when it is missing; its ancestors as usual.
[[nodiscard]] Result<std::filesystem::path> make_app_data();

}  // namespace vantorel::util::folders
