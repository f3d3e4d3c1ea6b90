#pragma once
// OpenAlex and what every registry module shares: the look-up error, the
// allowance clock, and the ORCID registry's address and the form of its iDs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The ORCID registry's host name, as it appears in the links to its records.
constexpr std::string_view kOrcidHost = "orcid.org";

// The first ORCID iD anywhere in a text (a link as written, with or without the registry's
// address in front): four groups of four digits joined by hyphens, the very last character
// a digit or "X". Comes back upper-cased ("...-003x" gives "...-003X"); nothing without one.
std::optional<std::string> normalize_orcid(std::string_view text);

}  // namespace vantorel::openalex
