#include "platform/paths.h"

#include <fstream>
#include <string>

#include "util/folders.h"

namespace vantorel::paths {
namespace fs = std::filesystem;
namespace folders = util::folders;
namespace {

// The value of XDG_DOWNLOAD_DIR in user-dirs.dirs, with $HOME expanded.
std::optional<fs::path> xdg_user_download_dir(const fs::path& home) {
  auto config = folders::xdg_base("XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  std::ifstream in(*config / "user-dirs.dirs");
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

std::optional<fs::path> home_dir() { return folders::home(); }

std::optional<fs::path> data_dir() { return folders::app_data(); }

std::optional<fs::path> cache_dir() {
  auto base = folders::xdg_base("XDG_CACHE_HOME", ".cache");
  if (!base) return std::nullopt;
  return *base / folders::kAppFolder;
}

std::optional<fs::path> downloads_dir() {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return xdg_user_download_dir(*home);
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
