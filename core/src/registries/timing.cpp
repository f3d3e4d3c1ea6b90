#include "registries/timing.h"

#include <thread>

namespace vantorel::registry {

Timing real_timing() {
  return Timing{[] { return std::chrono::system_clock::now(); }, [] { return std::chrono::steady_clock::now(); },
                [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }};
}

Setting<Timing>& timing_setting() {
  static Setting<Timing> s(real_timing());
  return s;
}

std::chrono::system_clock::time_point wall_now() { return timing_setting().get().wall_now(); }
std::chrono::steady_clock::time_point steady_now() { return timing_setting().get().steady_now(); }
void sleep(std::chrono::milliseconds wait) { timing_setting().get().sleep(wait); }

}  // namespace vantorel::registry
