#pragma once
// The clocks and the sleeper of the registry look-ups. The product uses the real
// ones; a test installs its own so that waits and clocks can be checked without time
// passing.
#include <chrono>
#include <functional>

#include "registries/setting.h"

namespace vantorel::registry {

struct Timing {
  std::function<std::chrono::system_clock::time_point()> wall_now;
  std::function<std::chrono::steady_clock::time_point()> steady_now;
  std::function<void(std::chrono::milliseconds)> sleep;
};

// The real clocks and std::this_thread::sleep_for.
Timing real_timing();

Setting<Timing>& timing_setting();
using TimingScope = SettingScope<Timing, timing_setting>;

// Through the timing in force; none of them holds a lock while it runs.
std::chrono::system_clock::time_point wall_now();
std::chrono::steady_clock::time_point steady_now();
void sleep(std::chrono::milliseconds wait);

}  // namespace vantorel::registry
