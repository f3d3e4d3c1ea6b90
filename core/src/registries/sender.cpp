/*
 * Sends registry requests with retries, reads JSON answers, and keeps a process-wide OpenAlex
 * allowance clock. `send` tries up to three times: a client-side error fails at once, a first
 * timeout or connect failure gets one retry after a second, and a 429 or 5xx waits as the registry
 * asks unless the wait is too long or the attempts are used up. Each attempt adds the service's
 * key or pacing afresh through `with_service`. OpenAlex answers pass through `note_allowance`,
 * which writes the clock under a mutex that `allowance_spent_until` also takes. `send_single` is
 * one bare attempt.
 */
#include "registries/sender.h"

#include <algorithm>
#include <charconv>
#include <mutex>

#include <fmt/format.h>

#include "registries/api_keys.h"
#include "registries/s2.h"
#include "registries/timing.h"

namespace vantorel::openalex {
namespace {

using std::chrono::seconds;

constexpr int kAttempts = 3;
// A retry-after of 9 or more makes `send` give up at once instead of sleeping.
constexpr uint64_t kLongestWait = 8;        // seconds; a longer wait gives the look-up up
// In `note_allowance`, a 429 whose wait exceeds a minute sets the clock even when
// `x-ratelimit-remaining` is absent or above zero.
constexpr uint64_t kLongRateWait = 60;      // seconds; beyond it the clock is set whatever else
// Used when the remaining allowance is 0 but neither header gave a wait, so the clock is set one
// hour ahead.
constexpr uint64_t kNoResetGiven = 3600;    // seconds
// Caps the seconds added to the wall clock, so a huge header value cannot overflow the
// `system_clock` time point.
constexpr uint64_t kFurthestNote = 1'000'000'000;  // seconds; keeps the clock's arithmetic in range

bool is_space(char c) { return c == ' ' || c == '\t'; }

// A header value as plain non-negative decimal seconds ("  +30 "); anything else
// (a date, a sign "-", a fraction, an exponent, empty, bytes outside visible ASCII) is none.
std::optional<uint64_t> plain_seconds(std::optional<std::string_view> value) {
  // For example, "  +30 " is trimmed to "+30", loses its sign and gives 30. A lone "+" is empty
  // and gives none. "3 0" stops `from_chars` early and gives none, as does "-5", which
  // `from_chars` rejects for an unsigned type. A number too big for 64 bits also gives none.
  if (!value) return std::nullopt;
  std::string_view v = *value;
  for (char c : v)
    if (!is_space(c) && (c < 0x21 || c > 0x7e)) return std::nullopt;
  while (!v.empty() && is_space(v.front())) v.remove_prefix(1);
  while (!v.empty() && is_space(v.back())) v.remove_suffix(1);
  if (v.starts_with('+')) v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return n;
}

// Function-local statics shared by `note_allowance` and `allowance_spent_until`; they exist from
// their first call.
std::mutex& clock_mu() {
  static std::mutex m;
  return m;
}

std::optional<std::chrono::system_clock::time_point>& spent_until() {
  static std::optional<std::chrono::system_clock::time_point> t;
  return t;
}

bool retryable(long status) { return status == 429 || (status >= 500 && status <= 599); }

// Takes the request by value, so each attempt starts from the caller's copy, and a retry does not
// pile up a second key header.
registry::Request with_service(registry::Request request, std::string_view service) {
  if (service == "OpenAlex") return api_keys::with_openalex(std::move(request));
  if (service == "Semantic Scholar") return s2::prepare(std::move(request));
  return request;
}

}  // namespace

std::expected<util::http::Response, LookupError> send(registry::Request request, std::string_view service) {
  using Kind = util::http::Error::Kind;
  for (int attempt = 1;; ++attempt) {
    auto got = registry::send_once(with_service(request, service));
    if (!got) {
      const auto& e = got.error();
      if (e.kind == Kind::client) return std::unexpected(LookupError::message("client: " + e.code_text));
      // Only the first attempt retries a network failure, but the counter still advances, so a
      // later 429 has one fewer try.
      if (attempt == 1 && (e.kind == Kind::timeout || e.kind == Kind::connect)) {
        registry::sleep(seconds(1));
        continue;
      }
      return std::unexpected(LookupError::message(fmt::format("{} could not be reached: {}", service, e.code_text)));
    }
    const auto& head = got->head;
    // The clock is noted before the retry decision, so a 429 that is retried still moves it.
    if (service == "OpenAlex") note_allowance(head);
    if (retryable(head.status)) {
      // Without a readable retry-after, attempt 1 waits 2 s and attempt 2 waits 4 s; attempt 3
      // never sleeps, because the check below returns first.
      uint64_t wait = plain_seconds(head.header("retry-after")).value_or(2 * static_cast<uint64_t>(attempt));
      if (attempt == kAttempts || wait > kLongestWait) {
        if (head.status == 429) return std::unexpected(LookupError::busy());
        return std::unexpected(
            LookupError::message(fmt::format("{} answered with an error ({})", service, head.status)));
      }
      registry::sleep(seconds(wait));
      continue;
    }
    // Any other status, including 3xx, comes back to the caller as the response.
    if (head.status >= 400 && head.status <= 499)
      return std::unexpected(
          LookupError::message(fmt::format("{} answered with an error: {}", service, head.status_text())));
    return std::move(*got);
  }
}

std::expected<Json, LookupError> read_json(std::string_view body, std::string_view service) {
  auto json = util::parse_json(body);
  if (!json) return std::unexpected(LookupError::message(fmt::format("{} sent an unreadable answer: {}", service, json.error())));
  return std::move(*json);
}

std::expected<Json, LookupError> fetch_json(registry::Request request, std::string_view service) {
  auto response = send(std::move(request), service);
  if (!response) return std::unexpected(response.error());
  return read_json(response->body, service);
}

std::expected<util::http::Response, LookupError> send_single(const registry::Request& request,
                                                             std::string_view service,
                                                             std::initializer_list<long> kept) {
  // No pacing or key is added here, and a network error is not retried.
  auto got = registry::send_once(request);
  if (!got) {
    const auto& e = got.error();
    if (e.kind == util::http::Error::Kind::client) return std::unexpected(LookupError::message("client: " + e.code_text));
    return std::unexpected(LookupError::message(fmt::format("{} could not be reached: {}", service, e.code_text)));
  }
  long status = got->head.status;
  // Kept statuses are checked first, so a kept 429 or 404 comes back as a response, not a failure.
  if (std::ranges::find(kept, status) != kept.end()) return std::move(*got);
  if (status == 429) return std::unexpected(LookupError::busy());
  if (status >= 400 && status <= 599)
    return std::unexpected(
        LookupError::message(fmt::format("{} answered with an error: {}", service, got->head.status_text())));
  return std::move(*got);
}

void note_allowance(const util::http::Head& head) {
  // For example, a 429 with retry-after 120 sets the clock 120 s ahead. A 429 with retry-after 30
  // and remaining 0 sets it 30 s ahead. A 429 with remaining 0 and no wait sets it 3600 s ahead. A
  // 429 with retry-after 30 and no remaining header leaves the clock unchanged.
  auto now = registry::wall_now();
  std::lock_guard lock(clock_mu());
  auto set_in = [&](uint64_t wait) { spent_until() = now + seconds(std::min(wait, kFurthestNote)); };
  if (head.status == 429) {
    auto wait = plain_seconds(head.header("retry-after"));
    // The reset header is read only when retry-after is missing or not plain seconds.
    if (!wait) wait = plain_seconds(head.header("x-ratelimit-reset"));
    if (wait && *wait > kLongRateWait)
      set_in(*wait);
    else if (plain_seconds(head.header("x-ratelimit-remaining")) == 0u)
      set_in(wait.value_or(kNoResetGiven));
    return;
  }
  // A 3xx, another 4xx or a 5xx leaves the clock as it was.
  if (head.status >= 200 && head.status <= 299) spent_until().reset();
}

std::optional<uint64_t> allowance_spent_until() {
  auto now = registry::wall_now();
  std::lock_guard lock(clock_mu());
  const auto& t = spent_until();
  if (!t || *t <= now) return std::nullopt;
  // Floors to whole seconds; a time before the epoch gives none.
  auto secs = std::chrono::floor<seconds>(t->time_since_epoch()).count();
  if (secs < 0) return std::nullopt;
  return static_cast<uint64_t>(secs);
}

}  // namespace vantorel::openalex
