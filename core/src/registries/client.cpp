/*
 * Builds and sends one registry GET. Query pairs are percent-encoded into the URL in their stored
 * order, and each request carries the shared user agent plus the request's own headers and
 * time-out.
 */
#include "registries/client.h"

#include <fmt/format.h>

namespace vantorel::registry {
namespace {

// The unreserved characters of RFC 3986, which are left unescaped.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Keys and values are encoded separately, so "=" and "&" inside them are escaped: {q: "a b"} gives
// address?q=a%20b.
std::string url_of(const Request& request) {
  std::string url = request.address;
  char sep = '?';
  for (const auto& [key, value] : request.query) {
    url += sep;
    url += percent_encode(key);
    url += '=';
    url += percent_encode(value);
    sep = '&';
  }
  return url;
}

}  // namespace

std::string_view contact() { return VT_REGISTRY_CONTACT; }

std::string_view user_agent() {
  // Built once on the first call and kept for the process's lifetime, so the returned view stays
  // valid.
  static const std::string agent = fmt::format("Vantorel-Doriv ({}; mailto:{})", VT_REGISTRY_WEB_ADDRESS, contact());
  return agent;
}

Request json_get(std::string address, Pairs query, std::chrono::milliseconds timeout) {
  return Request{std::move(address), std::move(query), {"Accept: application/json"}, timeout};
}

// Replaces only the first pair with that key; a new key is appended at the end.
void set_query(Request& request, std::string_view key, std::string value) {
  for (auto& pair : request.query)
    if (pair.first == key) {
      pair.second = std::move(value);
      return;
    }
  request.query.emplace_back(std::string(key), std::move(value));
}

std::string percent_encode(std::string_view text, bool keep_slash) {
  std::string out;
  out.reserve(text.size());
  // Works byte by byte, so a multi-byte UTF-8 character becomes one %XX per byte.
  for (unsigned char c : text) {
    if (unreserved(c) || (keep_slash && c == '/'))
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

util::http::Outcome<util::http::Response> send_once(const Request& request) {
  util::http::Request r;
  r.url = url_of(request);
  r.headers = request.headers;
  r.timeout = request.timeout;
  r.user_agent = std::string(user_agent());
  // Loopback hosts bypass any proxy, so a test server on localhost is reached directly.
  r.no_proxy = "127.0.0.1,localhost";
  return util::http::send(r);
}

}  // namespace vantorel::registry
