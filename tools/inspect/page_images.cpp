#include "page_images.h"

#include <cstdio>

#include "inspect.h"
#include "pdf/intake.h"

namespace vantorel::inspect {
namespace {

constexpr uint32_t kPageLimit = 60;  // what the analysis run reads
constexpr float kScale = 0.25f;      // the images are not looked at

}  // namespace

std::expected<std::vector<pdf::PageImage>, int> page_images(const std::vector<std::string>& args, const char* command) {
  auto bytes = file_only(args, command);
  if (!bytes) return std::unexpected(bytes.error());
  auto pages = pdf::rasterize_bytes_streaming(std::move(*bytes), kPageLimit, kScale, [](const pdf::PageImage&, uint32_t) {});
  if (!pages) {
    std::fprintf(stderr, "vt-inspect: %s\n", pages.error().c_str());
    return std::unexpected(1);
  }
  return std::move(*pages);
}

}  // namespace vantorel::inspect
