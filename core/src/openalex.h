#pragma once
// OpenAlex and what every registry module shares: the look-up error and the
// allowance clock.
#include <cstdint>
#include <optional>
#include <string>

namespace vantorel::openalex {

inline constexpr const char* kBusyText = "OpenAlex is busy (too many requests); try again in a minute.";

// The error of every registry look-up: the registry asked to slow down (busy), or a
// message. Its text is what the window shows.
class LookupError {
 public:
  static LookupError busy() { return LookupError(true, {}); }
  static LookupError message(std::string text) { return LookupError(false, std::move(text)); }
  bool is_busy() const { return busy_; }
  std::string text() const { return busy_ ? kBusyText : message_; }

 private:
  LookupError(bool busy, std::string message) : busy_(busy), message_(std::move(message)) {}
  bool busy_;
  std::string message_;
};

// Whole seconds since the Unix epoch until which OpenAlex said the allowance is
// spent, while that time lies ahead; nothing otherwise.
std::optional<uint64_t> allowance_spent_until();

}  // namespace vantorel::openalex
