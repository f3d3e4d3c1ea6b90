#include "registries/s2.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "registries/api_keys.h"
#include "registries/timing.h"
#include "util/unicode.h"

namespace vantorel::s2 {
namespace {

constexpr std::chrono::milliseconds kSpacing{1100};

// A key with a control character would end the header line early: such a key is not sent.
bool header_safe(std::string_view key) {
  bool safe = true;
  util::for_each_char(key, [&](char32_t c, size_t, size_t) { safe = safe && !util::is_control(c); });
  return safe;
}

}  // namespace

registry::Request prepare(registry::Request request) {
  static std::mutex mu;
  static std::optional<std::chrono::steady_clock::time_point> last;
  {
    std::lock_guard lock(mu);
    if (last) {
      // Never more than the spacing: a clock that went back (a test's) must not stall every later request.
      auto passed = std::max(registry::steady_now() - *last, std::chrono::steady_clock::duration::zero());
      if (passed < kSpacing) registry::sleep(std::chrono::ceil<std::chrono::milliseconds>(kSpacing - passed));
    }
    last = registry::steady_now();
  }
  auto key = api_keys::read("VANTOREL_S2_KEY", "semanticScholar");
  if (key && header_safe(*key)) request.headers.push_back("x-api-key: " + *key);
  return request;
}

}  // namespace vantorel::s2
