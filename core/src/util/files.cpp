#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include <fmt/format.h>

namespace vantorel::util::files {
namespace {

std::string os_error() { return std::strerror(errno); }

// Writes everything and closes the descriptor; the first failure's text.
[[nodiscard]] Status write_all_and_close(int fd, std::string_view contents) {
  while (!contents.empty()) {
    ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      auto err = os_error();
      ::close(fd);
      return fail(err);
    }
    contents.remove_prefix(static_cast<size_t>(n));
  }
  if (::close(fd) != 0) return fail(os_error());
  return {};
}

std::string random_suffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format("{:016x}", rng());
}

}  // namespace

Status write(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return fail(os_error());
  return write_all_and_close(fd, contents);
}

Status replace(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    temp = path;
    temp += ".tmp-" + random_suffix();
    // O_EXCL: never write through a file or link someone else put there.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return fail(os_error());
  }
  if (fd < 0) return fail(os_error());
  // Created no wider than `mode`; the umask may have narrowed it, so set it exactly.
  // Should that fail, the file is still no wider than asked.
  (void)::fchmod(fd, mode);
  if (auto st = write_all_and_close(fd, contents); !st) {
    ::unlink(temp.c_str());
    return st;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    auto err = os_error();
    ::unlink(temp.c_str());
    return fail(err);
  }
  return {};
}

}  // namespace vantorel::util::files
