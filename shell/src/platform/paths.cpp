#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace vantorel::paths {
namespace fs = std::filesystem;
namespace {

constexpr const char* kAppFolder = "vantorel-local";

std::optional<fs::path> absolute_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v || v[0] != '/') return std::nullopt;  // XDG ignores relative paths
  return fs::path(v);
}

// The value of XDG_DOWNLOAD_DIR in user-dirs.dirs, with $HOME expanded.
std::optional<fs::path> xdg_user_download_dir(const fs::path& home) {
  fs::path config = absolute_env("XDG_CONFIG_HOME").value_or(home / ".config");
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOWNLOAD_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) v = home.string() + v.substr(5);
    if (v.empty() || v[0] != '/' || fs::path(v) == home) return std::nullopt;
    return fs::path(v);
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
  return std::nullopt;
}

std::optional<fs::path> data_dir() {
  if (auto x = absolute_env("XDG_DATA_HOME")) return *x / kAppFolder;
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".local" / "share" / kAppFolder;
}

std::optional<fs::path> cache_dir() {
  if (auto x = absolute_env("XDG_CACHE_HOME")) return *x / kAppFolder;
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / ".cache" / kAppFolder;
}

std::optional<fs::path> downloads_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  if (auto d = xdg_user_download_dir(*home)) return d;
  return *home / "Downloads";
}

std::optional<fs::path> exe_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

std::optional<fs::path> resource_dir() {
  auto exe = exe_path();
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  return exe->parent_path();
}

}  // namespace vantorel::paths
