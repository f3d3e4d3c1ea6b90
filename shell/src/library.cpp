#include "library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <span>

#include "platform/paths.h"
#include "util/diag.h"
#include "util/files.h"
#include "util/folders.h"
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

std::span<const uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string_view text_of(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// False, with a line on standard error, when the file could not be written.
bool write_entry_file(const char* operation, const std::string& key, const char* name,
                      std::span<const uint8_t> bytes) {
  auto dir = entry_dir(key);
  if (!dir) return false;
  std::error_code ec;
  if (util::folders::make_app_data()) fs::create_directories(*dir, ec);  // a failure shows in the write
  // A crash half way never leaves a truncated file in place of the old one.
  auto written = util::files::replace(*dir / name, text_of(bytes), S_IRUSR | S_IWUSR);
  if (!written) diag::line("library", fmt::format("{} failed for {}: {}", operation, key, written.error()));
  return bool(written);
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

bool holds_pdf(const fs::path& entry) {
  struct stat st {};
  return ::stat((entry / kPdf).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Held {
  std::mutex mu;
  std::deque<std::pair<std::string, Bytes>> pdfs;  // oldest first
};

Held& held() {
  static auto* h = new Held;  // never destroyed: detached runs may hold at exit
  return *h;
}

std::optional<Bytes> take_held(const std::string& key) {
  auto& h = held();
  std::lock_guard lock(h.mu);
  auto it = std::find_if(h.pdfs.begin(), h.pdfs.end(), [&](const auto& p) { return p.first == key; });
  if (it == h.pdfs.end()) return std::nullopt;
  Bytes pdf = std::move(it->second);
  h.pdfs.erase(it);
  return pdf;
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

// The SHA-256 of the PDF an entry stores: the one kept beside it, else (an entry stored
// before digests were kept) the stored PDF's own; none when the entry stores no PDF.
std::optional<std::string> stored_digest(const fs::path& entry) {
  if (auto kept = read_file(entry / kDigest)) return std::string(kept->begin(), kept->end());
  auto stored = util::sha256_file_hex((entry / kPdf).string());
  if (!stored) return std::nullopt;
  return std::move(*stored);
}

// The keys this session's runs took, with their PDFs' SHA-256: a run's PDF reaches its entry
// only with the record, so until then its claim lives here.
struct Claims {
  std::mutex mu;
  std::map<std::string, std::string> digests;
};

Claims& claims() {
  static auto* c = new Claims;  // never destroyed: detached runs may claim at exit
  return *c;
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
  const std::string digest = util::sha256_hex(pdf.data(), pdf.size());
  auto& c = claims();
  // Two runs of different PDFs under one key must not both find the entry free.
  std::lock_guard lock(c.mu);
  if (auto it = c.digests.find(key); it != c.digests.end() && it->second != digest) return false;
  if (auto dir = entry_dir(key)) {
    if (auto stored = stored_digest(*dir); stored && *stored != digest) return false;
  }
  c.digests[key] = digest;
  return true;
}

void store_pdf(const std::string& key, const Bytes& pdf) {
  if (write_entry_file("store_pdf", key, kPdf, pdf))
    write_entry_file("store_pdf", key, kDigest, as_bytes(util::sha256_hex(pdf.data(), pdf.size())));
}

Result<Bytes> load_pdf(const std::string& key) {
  auto path = pdf_path(key);
  if (!path) return fail(kNoDataDir);
  auto bytes = read_file(*path);
  if (!bytes) return fail(kNotStored);
  return bytes;
}

void hold_pdf(const std::string& key, Bytes pdf) {
  auto& h = held();
  std::lock_guard lock(h.mu);
  std::erase_if(h.pdfs, [&](const auto& p) { return p.first == key; });
  if (h.pdfs.size() >= kMaxHeld) h.pdfs.pop_front();
  h.pdfs.emplace_back(key, std::move(pdf));
}

// The record goes first: a listing that met the PDF alone would prune it as a stray.
void save_analysis(const std::string& key, const std::string& record) {
  auto pdf = take_held(key);
  write_entry_file("save_analysis", key, kRecord, as_bytes(record));
  if (pdf) store_pdf(key, *pdf);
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
    // A PDF without a record belongs to no run: a run's PDF waits in memory for it.
    if (absent(entry / kRecord)) {
      if (holds_pdf(entry)) fs::remove_all(entry, ec);
      continue;
    }
    if (auto record = record_of(entry)) records.push_back(std::move(*record));
  }
  return records;
}

void remove_stale_temporaries() {
  auto data = paths::data_dir();
  if (!data) return;
  util::files::remove_stale_temporaries(*data);
  std::error_code ec;
  for (fs::directory_iterator it(*data / "library", ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec)) util::files::remove_stale_temporaries(it->path());
}

void delete_entry(const std::string& key) {
  {
    auto& c = claims();
    std::lock_guard lock(c.mu);
    c.digests.erase(key);
  }
  auto dir = entry_dir(key);
  if (!dir) return;
  std::error_code ec;
  fs::remove_all(*dir, ec);
}

}  // namespace vantorel::library
