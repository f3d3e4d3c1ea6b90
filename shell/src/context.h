#pragma once
// The generated application context: the window, the security policy and the
// embedded front-end assets, compiled in and built once at start-up.
#include <span>
#include <string>
#include <string_view>

#include "assets.h"
#include "util/result.h"

namespace vantorel::context {

inline constexpr std::string_view kAppName = "vantorel-local";
inline constexpr int kVersion[3] = {0, 6, 0};

struct WindowConfig {
  std::string label = "main";
  std::string title = std::string(kAppName);
  int width = 1380;
  int height = 900;
  int min_width = 760;
  int min_height = 560;
  bool centered = true;
};

struct Context {
  WindowConfig window;
  std::string csp;
  std::span<const assets::Asset> assets;
};

// Fails when the embedded page is missing or cannot be decoded.
[[nodiscard]] Result<Context> generate();

}  // namespace vantorel::context
