/*
 * Finds the user's home and XDG base folders from the environment, falls back to the password
 * database, and creates the application's data folder.
 */
#include "util/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantorel::util::folders {
namespace fs = std::filesystem;

std::optional<fs::path> home() {
  // An empty HOME counts as unset.
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
  return std::nullopt;
}

std::optional<fs::path> xdg_base(const char* var, const char* fallback) {
  if (const char* v = std::getenv(var); v && v[0] == '/') return fs::path(v);
  auto h = home();
  if (!h) return std::nullopt;
  return *h / fallback;
}

std::optional<fs::path> app_data() {
  auto base = xdg_base("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return *base / kAppFolder;
}

Result<fs::path> make_app_data() {
  auto dir = app_data();
  if (!dir) return fail("no home folder");
  std::error_code ec;
  // Ancestors are created with the usual permissions first, so only the last folder needs mkdir
  // with 0700; a folder that already exists keeps its current mode.
  fs::create_directories(dir->parent_path(), ec);
  if (ec) return fail(ec.message());
  // The library and the key file are the user's own: not readable by others whatever the umask.
  if (::mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST) return fail(std::strerror(errno));
  return *dir;
}

}  // namespace vantorel::util::folders
