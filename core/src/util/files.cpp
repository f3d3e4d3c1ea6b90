/*
 * Writes whole files through POSIX calls and reports errno texts. It offers a plain
 * create-or-truncate write, an exclusive create that refuses any existing name, and a replace that
 * writes a randomly named temporary file and renames it over the target. Temporary names carry a
 * fixed mark and 16 hex digits, so that those left by an interrupted replace can be recognised and
 * removed later.
 */
#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include <fmt/format.h>

namespace vantorel::util::files {
namespace {

std::string os_error() { return std::strerror(errno); }

// Writes everything (flushed to the disk when `sync`) and closes the descriptor; the
// first failure's text.
[[nodiscard]] Status write_all_and_close(int fd, std::string_view contents, bool sync = false) {
  while (!contents.empty()) {
    ssize_t n = ::write(fd, contents.data(), contents.size());
    // An interrupted write is retried; any other failure closes the descriptor and returns the
    // error text taken before close can change errno.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      auto err = os_error();
      ::close(fd);
      return fail(err);
    }
    contents.remove_prefix(static_cast<size_t>(n));
  }
  if (sync && ::fsync(fd) != 0) {
    auto err = os_error();
    ::close(fd);
    return fail(err);
  }
  if (::close(fd) != 0) return fail(os_error());
  return {};
}

constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kSuffixDigits = 16;

bool is_temporary(std::string_view name) {
  // A name needs at least one character before ".tmp-" and its 16 hex digits, so ".tmp-" with 16
  // digits alone (21 characters) is not taken for a temporary.
  if (name.size() <= kTempMark.size() + kSuffixDigits) return false;
  std::string_view tail = name.substr(name.size() - kSuffixDigits);
  if (!name.substr(0, name.size() - kSuffixDigits).ends_with(kTempMark)) return false;
  return std::all_of(tail.begin(), tail.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string random_suffix() {
  // One generator per thread, seeded once, so concurrent replaces need no lock; {:016x} pads to
  // the exact 16 lower-case digits that is_temporary expects.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format("{:016x}", rng());
}

}  // namespace

Status write(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return fail(os_error());
  return write_all_and_close(fd, contents);
}

Result<bool> create_new(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  // A taken name, including a dangling link since O_EXCL with O_CREAT never follows one, gives
  // false instead of an error.
  if (fd < 0 && errno == EEXIST) return false;
  if (fd < 0) return fail(os_error());
  if (auto st = write_all_and_close(fd, contents); !st) {
    ::unlink(path.c_str());
    return fail(st.error());
  }
  return true;
}

void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

Status replace(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
  std::filesystem::path temp;
  int fd = -1;
  // Up to eight names are tried, and only a name clash moves on to the next attempt.
  for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
    temp = path;
    temp += std::string(kTempMark) + random_suffix();
    // O_EXCL: never write through a file or link someone else put there.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return fail(os_error());
  }
  // After eight clashes, errno still holds EEXIST from the last open.
  if (fd < 0) return fail(os_error());
  // Created no wider than `mode`; the umask may have narrowed it, so set it exactly.
  // Should that fail, the file is still no wider than asked.
  (void)::fchmod(fd, mode);
  if (auto st = write_all_and_close(fd, contents, true); !st) {
    ::unlink(temp.c_str());
    return st;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    auto err = os_error();
    ::unlink(temp.c_str());
    return fail(err);
  }
  // The folder is synced after the rename so that the new directory entry itself reaches the disk.
  sync_folder(path.parent_path());
  return {};
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (is_temporary(it->path().filename().string()) && it->is_regular_file(ignored))
      std::filesystem::remove(it->path(), ignored);
  }
}

}  // namespace vantorel::util::files
