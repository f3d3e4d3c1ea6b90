/*
 * Finds an embedded asset by path with a linear scan of the build-time table and inflates its
 * brotli bytes into a buffer of the recorded size.
 */
#include "assets.h"

#include <brotli/decode.h>
#include <fmt/format.h>

namespace vantorel::assets {

const Asset* find(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (const auto& a : table())
    if (a.path == path) return &a;
  return nullptr;
}

Result<std::vector<uint8_t>> decode(const Asset& asset) {
  std::vector<uint8_t> out(asset.size);
  size_t size = out.size();
  auto r = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &size, out.data());
  // A decoded length that differs from the recorded size also fails.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size)
    return fail(fmt::format("asset {} could not be decoded", asset.path));
  return out;
}

}  // namespace vantorel::assets
