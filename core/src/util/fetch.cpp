/*
 * Downloads a URL into a file by streaming the body into a sibling .part file, checking the byte
 * count against the announced length, renaming the file into place and, when asked, comparing its
 * SHA-256 digest. The part file is opened only from the head callback, which runs only for a
 * successful reply, so a failed reply creates no file. PartFile keeps the first failure text, and
 * download_file reports it before the transfer's own error.
 */
#include "util/fetch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "util/http.h"
#include "util/sha256.h"
#include "util/unicode.h"

namespace vantorel::fetch {
namespace fs = std::filesystem;
namespace http = util::http;
namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares hex digests ignoring ASCII case, so "AB12" matches "ab12"; digests of different lengths
// never match.
bool same_digest(std::string_view got, std::string_view expected) {
  if (got.size() != expected.size()) return false;
  for (size_t i = 0; i < got.size(); ++i)
    if (ascii_lower(got[i]) != ascii_lower(expected[i])) return false;
  return true;
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

std::string truncated(uint64_t got, uint64_t expected) {
  return fmt::format("download truncated: got {} of {} bytes", got, expected);
}

// The body's destination while it arrives: made once the reply is known to be good.
struct PartFile {
  fs::path dest;
  fs::path path;
  File file{nullptr, &std::fclose};
  uint64_t expected = 0;
  uint64_t written = 0;
  std::optional<std::string> error;

  // Without a Content-Length, expected stays 0; progress then reports 0 and the length check after
  // the transfer is skipped.
  bool open(const http::Head& head) {
    expected = head.content_length.value_or(0);
    if (dest.has_parent_path()) {
      std::error_code ec;
      fs::create_directories(dest.parent_path(), ec);
      if (ec) return failed(fmt::format("create {}: {}", dest.parent_path().string(), ec.message()));
    }
    file.reset(std::fopen(path.c_str(), "wb"));
    if (!file) return failed(fmt::format("create {}: {}", path.string(), std::strerror(errno)));
    return true;
  }

  bool write(std::string_view piece, const Progress& progress) {
    if (std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size())
      return failed(fmt::format("download write: {}", std::strerror(errno)));
    written += piece.size();
    if (progress) progress(written, expected);
    return true;
  }

  // The handle is released before closing so that the destructor cannot close it a second time;
  // fclose is also where a failed buffered write shows up.
  bool close() {
    FILE* f = file.release();
    if (f && std::fclose(f) != 0) return failed(fmt::format("download write: {}", std::strerror(errno)));
    return true;
  }

  bool failed(std::string text) {
    error = std::move(text);
    return false;
  }
};

}  // namespace

Status download_file(const std::string& url, const fs::path& dest, const Progress& progress) {
  http::Request req;
  req.url = url;
  req.follow_redirects = true;  // release downloads redirect to their storage host
  // No overall limit, but a host that does not answer or stops sending is given up.
  req.connect_timeout = std::chrono::seconds(30);
  req.low_speed = http::LowSpeed{1, std::chrono::seconds(60)};
  req.max_body.reset();  // streamed to a file
  PartFile part;
  part.dest = dest;
  // Only the last extension is swapped, so "engine.tar.gz" is written as "engine.tar.part".
  part.path = fs::path(dest).replace_extension("part");

  auto head = http::stream(
      req, [&](std::string_view piece) { return part.write(piece, progress); },
      [&](const http::Head& h) { return part.open(h); });
  // A failed open or write stops the transfer, so the sink's own text says more than the transport
  // error and is reported first.
  if (part.error) return fail(*part.error);
  if (!head) {
    const auto& err = head.error();
    // A body cut short has its partial file closed and deleted, and the message counts the bytes
    // that actually arrived.
    if (err.kind == http::Error::Kind::truncated) {
      part.close();
      remove_quietly(part.path);
      return fail(truncated(part.written, part.expected));
    }
    if (err.kind == http::Error::Kind::client) return fail(fmt::format("download client: {}", err.text));
    if (err.after_head) return fail(fmt::format("download read: {}", err.text));
    return fail(fmt::format("download {}: {}", url, err.text));
  }
  // A reply that is not a success stops before the head sink runs, so no part file exists here to
  // remove.
  if (!head->success()) return fail(fmt::format("download {}: HTTP status {}", url, head->status_text()));
  if (!part.close()) return fail(*part.error);
  // A body that ended early without a transport error still fails here, for example 900 of an
  // announced 1000 bytes; expected 0 means no length was announced.
  if (part.expected != 0 && part.written != part.expected) {
    remove_quietly(part.path);
    return fail(truncated(part.written, part.expected));
  }
  std::error_code ec;
  fs::rename(part.path, dest, ec);
  if (ec) return fail(fmt::format("finalize {}: {}", dest.string(), ec.message()));
  return {};
}

Status download_file_checked(const std::string& url, const fs::path& dest, const std::string& expected_sha256,
                             const Progress& progress) {
  if (auto st = download_file(url, dest, progress); !st) return st;
  auto got = sha256_file(dest);
  if (!got) return fail(got.error());
  std::string_view expected = util::trim(expected_sha256);
  if (same_digest(*got, expected)) return {};
  remove_quietly(dest);
  return fail(fmt::format("the downloaded engine did not match the expected checksum (got {}, expected {})", *got,
                          expected));
}

Result<std::string> sha256_file(const fs::path& path) { return util::sha256_file_hex(path.string()); }

}  // namespace vantorel::fetch
