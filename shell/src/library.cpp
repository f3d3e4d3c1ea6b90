#include "library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <span>

#include "platform/paths.h"
#include "util/diag.h"
#include "util/sha256.h"
#include "util/siphash.h"

namespace vantorel::library {
namespace fs = std::filesystem;
namespace {

constexpr const char* kPdf = "doc.pdf";
constexpr const char* kRecord = "analysis.json";
constexpr const char* kDigest = "doc.sha256";

std::string failure(const char* what, const fs::path& path) {
  return fmt::format("{} {}: {}", what, path.string(), std::strerror(errno));
}

std::optional<fs::path> entry_dir(const std::string& key) {
  auto dir = lib_dir();
  if (!dir) return std::nullopt;
  return *dir / key_hash(key);
}

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

[[nodiscard]] Status write_all(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(std::strerror(n < 0 ? errno : EIO));
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return {};
}

// A crash half way must never leave a truncated file in place of the old one: the
// bytes go to a temporary file beside the target, which then replaces it.
[[nodiscard]] Status write_replacing(const fs::path& target, std::span<const uint8_t> bytes) {
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(failure("create", temp));
  Status written = write_all(fd, bytes);
  if (written && ::fsync(fd) != 0) written = fail(std::strerror(errno));
  if (::close(fd) != 0 && written) written = fail(std::strerror(errno));
  if (written && std::rename(temp.c_str(), target.c_str()) != 0) written = fail(failure("rename to", target));
  if (!written) ::unlink(temp.c_str());
  return written;
}

void write_entry_file(const char* operation, const std::string& key, const char* name,
                      std::span<const uint8_t> bytes) {
  auto dir = entry_dir(key);
  if (!dir) return;
  std::error_code ec;
  fs::create_directories(*dir, ec);  // a failure shows in the write
  if (auto written = write_replacing(*dir / name, bytes); !written)
    diag::line("library", fmt::format("{} failed for {}: {}", operation, key, written.error()));
}

[[nodiscard]] Result<Bytes> read_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(failure("open", path));
  Bytes out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string error = failure("read", path);
      ::close(fd);
      return fail(error);
    }
    if (n == 0) break;
    out.insert(out.end(), chunk, chunk + n);
  }
  ::close(fd);
  return out;
}

// Only a record that is not there at all makes an entry a candidate for pruning: one
// that cannot be read (permissions, bad bytes) still belongs to the user.
bool absent(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The PDF of a run that never saved a record, once it is more than a day old.
bool abandoned(const fs::path& entry) {
  struct stat st {};
  if (::stat((entry / kPdf).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  using namespace std::chrono;
  const auto modified = system_clock::time_point(duration_cast<system_clock::duration>(
      seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
  const auto elapsed = system_clock::now() - modified;
  if (elapsed < system_clock::duration::zero()) return false;  // a time in the future is left alone
  return duration_cast<seconds>(elapsed).count() > kPruneAfterSeconds;
}

// A record that cannot be read is skipped with a line naming it; the entry stays.
std::optional<Json> record_of(const fs::path& entry) {
  auto bytes = read_file(entry / kRecord);
  if (!bytes) {
    diag::line("library", fmt::format("skipped {}: {}", entry.filename().string(), bytes.error()));
    return std::nullopt;
  }
  auto value = util::parse_json(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!value) {
    diag::line("library", fmt::format("skipped {}: its record is not readable JSON ({})", entry.filename().string(),
                                      value.error()));
    return std::nullopt;
  }
  return std::move(*value);
}

// The SHA-256 of the PDF an entry holds: the one kept beside it, else (an entry stored
// before digests were kept) the stored PDF's own; none when the entry holds no PDF.
std::optional<std::string> held_digest(const fs::path& entry) {
  if (auto kept = read_file(entry / kDigest)) return std::string(kept->begin(), kept->end());
  auto held = util::sha256_file_hex((entry / kPdf).string());
  if (!held) return std::nullopt;
  return std::move(*held);
}

}  // namespace

std::optional<fs::path> lib_dir() {
  auto data = paths::data_dir();
  if (!data) return std::nullopt;
  return *data / "library";
}

std::string key_hash(const std::string& key) {
  std::vector<uint8_t> bytes(key.begin(), key.end());
  bytes.push_back(0xFF);
  return fmt::format("{:016x}", util::siphash(util::kSip13, 0, 0, bytes));
}

std::optional<fs::path> pdf_path(const std::string& key) {
  auto dir = entry_dir(key);
  if (!dir) return std::nullopt;
  return *dir / kPdf;
}

bool claim(const std::string& key, const Bytes& pdf) {
  auto dir = entry_dir(key);
  if (!dir) return true;  // without a library there is nothing to overwrite
  // Two runs of different PDFs under one key must not both find the entry free.
  static std::mutex claiming;
  std::lock_guard lock(claiming);
  const std::string digest = util::sha256_hex(pdf.data(), pdf.size());
  if (auto held = held_digest(*dir); held && *held != digest) return false;
  write_entry_file("claim", key, kDigest, bytes_of(digest));
  return true;
}

void store_pdf(const std::string& key, const Bytes& pdf) { write_entry_file("store_pdf", key, kPdf, pdf); }

Result<Bytes> load_pdf(const std::string& key) {
  auto path = pdf_path(key);
  if (!path) return fail(kNoDataDir);
  auto bytes = read_file(*path);
  if (!bytes) return fail(kNotStored);
  return bytes;
}

void save_analysis(const std::string& key, const std::string& record) {
  write_entry_file("save_analysis", key, kRecord, bytes_of(record));
}

std::vector<Json> load_all() {
  auto dir = lib_dir();
  if (!dir) return {};
  // Listed first, so that pruning never runs under an open listing.
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  std::vector<Json> records;
  for (const auto& entry : entries) {
    if (absent(entry / kRecord)) {
      if (abandoned(entry)) fs::remove_all(entry, ec);
      continue;
    }
    if (auto record = record_of(entry)) records.push_back(std::move(*record));
  }
  return records;
}

void delete_entry(const std::string& key) {
  auto dir = entry_dir(key);
  if (!dir) return;
  std::error_code ec;
  fs::remove_all(*dir, ec);
}

}  // namespace vantorel::library
