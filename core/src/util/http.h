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

// The most of a reply body held or passed on unless a request says otherwise: far
// beyond any answer of a model or a registry, small enough that a runaway peer
// cannot take the machine's memory.
inline constexpr uint64_t kMaxBody = uint64_t{16} << 20;

// Below `bytes_per_second` on average for `window`, the transfer is given up.
struct LowSpeed {
  uint32_t bytes_per_second = 1;
  std::chrono::seconds window{60};
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::string body;                  // sent with every method but GET
  std::vector<std::string> headers;  // "Name: value"
  // Total time from connecting until the body has been read; none = no limit.
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<LowSpeed> low_speed;
  // Bytes of body (or, streamed by lines, of one line) beyond which the transfer
  // stops with a too_large error; none = no limit (a download to a file).
  std::optional<uint64_t> max_body = kMaxBody;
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
  // The final response's header fields in arrival order, values trimmed.
  std::vector<std::pair<std::string, std::string>> headers;
  // 2xx, or any reply of a scheme without statuses.
  bool success() const { return !has_status || (status >= 200 && status < 300); }
  // "404 Not Found", or just the number when no phrase came.
  std::string status_text() const;
  // The first field of that name, compared ignoring ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct Error {
  enum class Kind {
    client,     // the handle could not be built
    connect,    // the host could not be resolved or the connection was refused
    transport,  // malformed address, TLS, read failure, any other transport fault
    timeout,
    truncated,  // the body ended before its announced length
    cancelled,  // the body sink asked to stop
    too_large,  // the body (or one line of it) passed the request's max_body
  };
  Kind kind = Kind::transport;
  std::string text;  // may name the host and port: for the log, not for a registry's user
  // The library's one-line text of the failure's kind ("Timeout was reached"), never
  // naming the address.
  std::string code_text;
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

// Whether the request's host accepts a connection within its connect time-out; nothing is
// sent.
bool connects(const Request& req);

// The text of a too_large error: "the reply is larger than 16 MB".
std::string too_large_text(uint64_t max_body);

// Splits pieces of a body into lines; `finish` hands over a last unterminated line.
// A line longer than `max_line` stops the splitter (`overflowed` then tells).
class LineSplitter {
 public:
  explicit LineSplitter(LineSink sink, std::optional<uint64_t> max_line = std::nullopt)
      : sink_(std::move(sink)), max_line_(max_line) {}
  bool feed(std::string_view piece);
  bool finish();
  bool overflowed() const { return overflowed_; }

 private:
  bool too_long(size_t length);

  LineSink sink_;
  std::optional<uint64_t> max_line_;
  std::string pending_;
  bool overflowed_ = false;
};

}  // namespace vantorel::util::http
