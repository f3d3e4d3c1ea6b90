#pragma once
// SHA-256 digests as lower-case hex (OpenSSL EVP).
#include <string>
#include <string_view>

#include "util/result.h"

namespace vantorel::util {

std::string sha256_hex(const void* data, size_t len);
inline std::string sha256_hex(std::string_view s) { return sha256_hex(s.data(), s.size()); }
// Errors: "open {path}: {reason}", "read {path}: {reason}".
[[nodiscard]] Result<std::string> sha256_file_hex(const std::string& path);

}  // namespace vantorel::util
