/*
 * Writes diagnostic lines to standard error and reads debug switches from the environment; each
 * line is built whole first, then sent under one process-wide lock so lines from different threads
 * do not interleave.
 */
#include "util/diag.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "util/unicode.h"

namespace vantorel::diag {
namespace {

std::mutex& stderr_lock() {
  static auto* m = new std::mutex;  // never destroyed: detached threads may log at exit
  return *m;
}

void write_all(std::string_view s) {
  std::lock_guard lock(stderr_lock());
  while (!s.empty()) {
    ssize_t n = ::write(2, s.data(), s.size());
    // A failed or zero-byte write drops the rest of the line instead of retrying; short writes
    // loop until all is sent.
    if (n <= 0) return;
    s.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void line(std::string_view prefix, std::string_view text) {
  std::string out;
  out.reserve(prefix.size() + text.size() + 4);
  out += '[';
  out += prefix;
  out += "] ";
  out += text;
  out += '\n';
  write_all(out);
}

void raw(std::string_view text) {
  std::string out(text);
  if (out.empty() || out.back() != '\n') out += '\n';
  write_all(out);
}

bool enabled(const char* name) { return std::getenv(name) != nullptr; }

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !util::is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace vantorel::diag
