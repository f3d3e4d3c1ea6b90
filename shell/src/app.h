#pragma once
// The application handle: how shell code reaches the window (events and callback
// channels). The window and the in-process host each supply the sink; copies share it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "util/json.h"

namespace vantorel {

struct AppSink {
  std::function<void(std::string_view event, const Json& payload)> emit;
  std::function<void(uint64_t channel, const Json& message)> send;
};

class App {
 public:
  explicit App(std::shared_ptr<const AppSink> sink) : sink_(std::move(sink)) {}

  // Both are safe from any thread; a failure to deliver is ignored.
  void emit(std::string_view event, const Json& payload) const noexcept;
  void send(uint64_t channel, const Json& message) const noexcept;

 private:
  std::shared_ptr<const AppSink> sink_;
};

}  // namespace vantorel
