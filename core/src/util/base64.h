#pragma once
// RFC 4648 Base64 with padding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::util {

std::string base64_encode(const void* data, size_t len);
inline std::string base64_encode(std::string_view s) { return base64_encode(s.data(), s.size()); }
// Nothing when the text is not padded Base64.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace vantorel::util
