/*
 * Computes SHA-256 through OpenSSL's EVP interface. Digest owns one context: its constructor
 * initialises it, update calls feed it, and hex finishes it once. A file is hashed in fixed-size
 * chunks.
 */
#include "util/sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>

namespace vantorel::util {
namespace {

struct Digest {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  Digest() { EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr); }
  ~Digest() { EVP_MD_CTX_free(ctx); }
  void update(const void* p, size_t n) { EVP_DigestUpdate(ctx, p, n); }
  std::string hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, md, &n);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
      // The high nibble comes first, so each byte becomes two characters and a 32-byte digest
      // becomes 64.
      out += kHex[md[i] >> 4];
      out += kHex[md[i] & 15];
    }
    return out;
  }
};

}  // namespace

std::string sha256_hex(const void* data, size_t len) {
  Digest d;
  d.update(data, len);
  return d.hex();
}

Result<std::string> sha256_file_hex(const std::string& path) {
  // The unique_ptr closes the file on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return fail(fmt::format("open {}: {}", path, std::strerror(errno)));
  Digest d;
  std::vector<char> buf(1 << 20);  // constant memory whatever the file's size
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f.get())) > 0) d.update(buf.data(), n);
  // fread returns 0 both at end of file and on error, and ferror tells the two apart.
  if (std::ferror(f.get())) return fail(fmt::format("read {}: {}", path, std::strerror(errno)));
  return d.hex();
}

}  // namespace vantorel::util
