#pragma once
// Blocking HTTP(S) and file:// transfers over libcurl, whole or streamed.
// Every call builds its own handle, so calls may come from any thread.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::util::http {

struct Request {
  std::string method = "GET";
  std::string url;
  std::string body;                  // sent with every method but GET
  std::vector<std::string> headers;  // "Name: value"
  // Total time from connecting until the body has been read; none = no limit.
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::chrono::milliseconds> connect_timeout;
  bool follow_redirects = false;
  std::string user_agent;
  // Hosts reached directly even when the environment names a proxy
  // ("127.0.0.1,localhost"); empty = the environment decides.
  std::string no_proxy;
};

// A POST with a JSON body.
Request json_post(std::string url, std::string body, std::optional<std::chrono::milliseconds> timeout);

struct Head {
  long status = 0;                  // 0 when the scheme has none (file://)
  std::string reason;               // reason phrase of the status line, may be empty
  bool has_status = false;          // the scheme is http or https
  std::optional<uint64_t> content_length;
  // 2xx, or any reply of a scheme without statuses.
  bool success() const { return !has_status || (status >= 200 && status < 300); }
  // "404 Not Found", or just the number when no phrase came.
  std::string status_text() const;
};

struct Error {
  enum class Kind {
    client,     // the handle could not be built
    transport,  // no connection, refused, malformed address, TLS, read failure
    timeout,
    truncated,  // the body ended before its announced length
    cancelled,  // the body sink asked to stop
  };
  Kind kind = Kind::transport;
  std::string text;
  // The reply's headers had arrived: the failure came while reading the body.
  bool after_head = false;
};

template <class T>
using Outcome = std::expected<T, Error>;

struct Response {
  Head head;
  std::string body;
};

// Called with each piece of the body as it arrives; return false to stop the transfer.
using BodySink = std::function<bool(std::string_view piece)>;
// Called with each line of a newline-delimited body, its "\n" (and a "\r" before it)
// removed; a last line without a line end is delivered too. Return false to stop.
using LineSink = std::function<bool(std::string_view line)>;

// Called once with the head of a successful reply, before its body; return false to stop.
using HeadSink = std::function<bool(const Head& head)>;

// Whole body in memory. A reply that is not a success still has its body.
Outcome<Response> send(const Request& req);
// The body goes to `sink` only when the reply is a success; otherwise the transfer
// stops at the headers and the head is returned for the caller to judge.
Outcome<Head> stream(const Request& req, const BodySink& sink, const HeadSink& on_head = nullptr);
Outcome<Head> stream_lines(const Request& req, const LineSink& sink);

// Splits pieces of a body into lines; `finish` hands over a last unterminated line.
class LineSplitter {
 public:
  explicit LineSplitter(LineSink sink) : sink_(std::move(sink)) {}
  bool feed(std::string_view piece);
  bool finish();

 private:
  LineSink sink_;
  std::string pending_;
};

}  // namespace vantorel::util::http
