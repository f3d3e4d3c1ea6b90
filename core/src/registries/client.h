#pragma once
// The HTTP set-up every registry look-up shares: a GET asking for JSON, the
// product's user agent and a total time-out. The query stays a list of pairs until
// the request is sent, so a key can be added to it on each attempt.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/http.h"

namespace vantorel::registry {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string address;
  Pairs query;                       // sent in this order
  std::vector<std::string> headers;  // "Name: value"
  std::chrono::milliseconds timeout{10'000};
};

// The contact address of the user agent, also sent as OpenAlex's `mailto`.
std::string_view contact();
// "Vantorel-Doriv (<web address>; mailto:<contact>)".
std::string_view user_agent();

// A GET with `Accept: application/json`.
Request json_get(std::string address, Pairs query, std::chrono::milliseconds timeout);

// Sets a query pair, replacing an earlier pair of that key.
void set_query(Request& request, std::string_view key, std::string value);

// Every byte but A-Z a-z 0-9 "-" "." "_" "~" (and "/" when kept) as "%" and two
// upper-case hexadecimal digits.
std::string percent_encode(std::string_view text, bool keep_slash = false);

// One attempt, no retry.
util::http::Outcome<util::http::Response> send_once(const Request& request);

}  // namespace vantorel::registry
