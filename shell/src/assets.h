#pragma once
// The front end's files, embedded brotli-compressed at build time and decoded when
// served from the application's own scheme.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace vantorel::assets {

struct Asset {
  std::string_view path;          // absolute, such as "/index.html"
  std::string_view content_type;  // the Content-Type header
  size_t size;                    // decoded length in bytes
  std::span<const uint8_t> brotli;
};

// Written by the front-end build (frontend/CMakeLists.txt).
std::span<const Asset> table();
// The Content-Security-Policy header sent with the page.
std::string_view content_security_policy();
// The digests ("sha256-…") of the page's inline scripts that the policy admits.
std::span<const std::string_view> page_script_digests();

// The window's bridge script, injected before the page's own; NUL-terminated.
std::string_view bridge_script();

// The asset served at this path ("/" is the page); none when there is no such file.
const Asset* find(std::string_view path);
[[nodiscard]] Result<std::vector<uint8_t>> decode(const Asset& asset);

}  // namespace vantorel::assets
