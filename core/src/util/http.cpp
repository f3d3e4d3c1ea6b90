/*
 * Runs HTTP(S) and file transfers, each on a fresh libcurl handle, with the header and body
 * callbacks sharing one Transfer record. Fields are reset at each status line, so after redirects
 * only the final response's fields remain, and its head is judged once, either at the end of its
 * headers, at the first body piece, or after a successful perform. A failed status either stops
 * the transfer or, for send, lets the body through. Exceptions from sinks are stored and rethrown
 * only after libcurl returns.
 */
#include "util/http.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace vantorel::util::http {
namespace {

void global_init() {
  // curl_global_init is not thread-safe in every libcurl build: run it once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// State of one transfer that both callbacks receive as their user pointer; it lives on perform's
// stack for the whole curl_easy_perform call.
struct Transfer {
  const Request* req = nullptr;
  const BodySink* sink = nullptr;
  const HeadSink* on_head = nullptr;
  bool body_on_failure = false;  // deliver the body whatever the status
  CURL* curl = nullptr;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  bool head_done = false;     // the headers of the last response are in
  bool head_checked = false;  // the final head has been judged
  bool stopped_at_head = false;
  bool cancelled = false;
  bool too_large = false;
  uint64_t body_bytes = 0;
  std::exception_ptr thrown;

  Head head() const {
    Head h;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &h.status);
    const char* scheme = nullptr;
    curl_easy_getinfo(curl, CURLINFO_SCHEME, &scheme);
    h.has_status = scheme && (ascii_iequal(scheme, "http") || ascii_iequal(scheme, "https"));
    curl_off_t len = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    if (len >= 0) h.content_length = static_cast<uint64_t>(len);
    h.reason = reason;
    h.headers = headers;
    return h;
  }

  // Judges the final head once; false stops the transfer.
  bool check_head() {
    // Both the end of the headers and every body piece call this, and the flag keeps the head sink
    // from running more than once.
    if (head_checked) return true;
    head_checked = true;
    Head h = head();
    if (!h.success()) {
      // A failed status stops the transfer unless the caller wants the body; stopped_at_head makes
      // perform return the head, even though libcurl reports the stopped transfer as a write
      // error.
      stopped_at_head = !body_on_failure;
      return body_on_failure;
    }
    try {
      if (!on_head || !*on_head || (*on_head)(h)) return true;
      cancelled = true;
    } catch (...) {
      thrown = std::current_exception();  // never unwind through libcurl
    }
    return false;
  }
};

std::string_view trim_field(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r' || v.back() == ' ' || v.back() == '\t'))
    v.remove_suffix(1);
  return v;
}

// "Name: value"; folded continuation lines and lines without a colon are dropped.
void keep_field(Transfer& t, std::string_view line) {
  size_t colon = line.find(':');
  // A line starting with a space or tab is a folded continuation, and a colon at position 0 leaves
  // no name; both are skipped.
  if (colon == 0 || colon == std::string_view::npos || line.front() == ' ' || line.front() == '\t') return;
  t.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_field(line.substr(colon + 1))));
}

// Keeps the reason phrase and the fields of the last response (a redirect brings
// several) and judges the head once the final response's headers are in.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  // Each status line starts a new response, so the fields of a redirect or interim reply are
  // dropped; the reason is everything after the second space, so "HTTP/1.1 404 Not Found\r\n"
  // gives "Not Found".
  if (line.starts_with("HTTP/")) {
    t->head_done = false;
    t->reason.clear();
    t->headers.clear();
    size_t sp = line.find(' ');
    size_t sp2 = sp == std::string_view::npos ? sp : line.find(' ', sp + 1);
    if (sp2 != std::string_view::npos) {
      std::string_view r = line.substr(sp2 + 1);
      while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == ' ')) r.remove_suffix(1);
      t->reason = std::string(r);
    }
  }
  if (line != "\r\n" && line != "\n") {
    if (!line.starts_with("HTTP/")) keep_field(*t, line);
    return size * n;
  }
  t->head_done = true;
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  // A 3xx that libcurl will follow is not the final reply, so it is not judged; returning 0 from a
  // header callback aborts the transfer.
  bool redirect = t->req->follow_redirects && status >= 300 && status < 400;
  if (redirect || t->check_head()) return size * n;
  return 0;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // A refused head returns 0 here, so no body piece reaches the sink.
  if (!t->check_head()) return 0;
  t->body_bytes += size * n;
  // The running total is checked before delivery, so the sink never receives a piece that would
  // take the total past max_body.
  if (t->req->max_body && t->body_bytes > *t->req->max_body) {
    t->too_large = true;
    return 0;
  }
  try {
    // Returning less than the piece's size makes libcurl stop with a write error, which perform
    // turns back into the cancellation or the stored exception.
    if ((*t->sink)(std::string_view(data, size * n))) return size * n;
    t->cancelled = true;
  } catch (...) {
    t->thrown = std::current_exception();
  }
  return 0;
}

// Our own failures name no address: their text is also their code text.
Error own_error(Error::Kind kind, std::string text, bool after_head) {
  return Error{kind, text, text, after_head};
}

Error cancelled_error() { return own_error(Error::Kind::cancelled, "the transfer was cancelled", true); }

Error::Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return Error::Kind::timeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return Error::Kind::connect;
    // The connection closed before the announced length; download_file deletes its part file on
    // this kind.
    case CURLE_PARTIAL_FILE: return Error::Kind::truncated;
    default: return Error::Kind::transport;
  }
}

Outcome<Head> perform(const Request& req, const BodySink& sink, const HeadSink* on_head, bool body_on_failure) {
  global_init();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(own_error(Error::Kind::client, "could not initialise the HTTP client", false));
  CURL* c = curl.get();

  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, &curl_slist_free_all);
  auto add_header = [&](const std::string& h) { headers.reset(curl_slist_append(headers.release(), h.c_str())); };
  for (const auto& h : req.headers) add_header(h);

  char errbuf[CURL_ERROR_SIZE] = {0};
  Transfer t{&req, &sink, on_head, body_on_failure, c};
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // signals and threads do not mix
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (req.follow_redirects) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  }
  if (req.timeout) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout->count()));
  if (req.connect_timeout)
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connect_timeout->count()));
  if (req.low_speed) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(req.low_speed->bytes_per_second));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(req.low_speed->window.count()));
  }
  if (!req.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, req.user_agent.c_str());
  if (!req.no_proxy.empty()) curl_easy_setopt(c, CURLOPT_NOPROXY, req.no_proxy.c_str());
  // Any method but GET sends the body as POST fields, and a method other than POST then overrides
  // the verb below while keeping that body.
  if (req.method != "GET") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    add_header("Expect:");  // no 100-continue round trip
  }
  if (req.method != "GET" && req.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

  CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) t.check_head();  // an empty body never reached the body callback
  // A stored exception wins over every other outcome and is rethrown here, outside libcurl.
  if (t.thrown) std::rethrow_exception(t.thrown);
  // A head stopped for its status is a normal return: the caller judges the status.
  if (t.stopped_at_head) return t.head();
  if (t.too_large) return std::unexpected(own_error(Error::Kind::too_large, too_large_text(*req.max_body), true));
  if (t.cancelled) return std::unexpected(cancelled_error());
  if (code == CURLE_OK) return t.head();
  // The error buffer's text may name the host, so code_text takes the generic text of the code;
  // after_head holds once any headers ended or the head was judged.
  std::string text = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
  return std::unexpected(Error{kind_of(code), std::move(text), curl_easy_strerror(code), t.head_done || t.head_checked});
}

bool emit_line(const LineSink& sink, std::string_view line) {
  // A "\r\n" line end loses its "\r" here, after the splitter has already removed the "\n".
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return sink(line);
}

}  // namespace

Request json_post(std::string url, std::string body, std::optional<std::chrono::milliseconds> timeout) {
  Request r;
  r.method = "POST";
  r.url = std::move(url);
  r.body = std::move(body);
  r.headers = {"Content-Type: application/json"};
  r.timeout = timeout;
  return r;
}

bool connects(const Request& req) {
  global_init();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return false;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  if (req.connect_timeout)
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connect_timeout->count()));
  if (!req.no_proxy.empty()) curl_easy_setopt(c, CURLOPT_NOPROXY, req.no_proxy.c_str());
  return curl_easy_perform(c) == CURLE_OK;
}

std::string too_large_text(uint64_t max_body) {
  // The shift gives whole mebibytes rounded down, so kMaxBody (16 << 20) reads "16 MB" and a limit
  // under 1 MB reads "0 MB".
  return fmt::format("the reply is larger than {} MB", max_body >> 20);
}

std::string Head::status_text() const {
  return reason.empty() ? std::to_string(status) : fmt::format("{} {}", status, reason);
}

std::optional<std::string_view> Head::header(std::string_view name) const {
  for (const auto& [field, value] : headers)
    if (ascii_iequal(field, name)) return value;
  return std::nullopt;
}

Outcome<Response> send(const Request& req) {
  Response out;
  // Every piece is kept, with max_body enforced by perform; body_on_failure is true, so error
  // replies keep their body.
  BodySink collect = [&](std::string_view piece) {
    out.body.append(piece);
    return true;
  };
  auto head = perform(req, collect, nullptr, true);
  if (!head) return std::unexpected(head.error());
  out.head = std::move(*head);
  return out;
}

Outcome<Head> stream(const Request& req, const BodySink& sink, const HeadSink& on_head) {
  return perform(req, sink, &on_head, false);
}

Outcome<Head> stream_lines(const Request& req, const LineSink& sink) {
  // The limit holds for each line: a long stream of short lines is fine.
  LineSplitter lines(sink, req.max_body);
  // The copy drops the whole-body limit, because the request's max_body has gone to the splitter
  // as a limit for each line.
  Request whole = req;
  whole.max_body.reset();
  auto head = stream(whole, [&](std::string_view piece) { return lines.feed(piece); });
  // Overflow is checked first because, coming out of stream, the splitter's refusal looks like a
  // plain cancellation.
  if (lines.overflowed()) return std::unexpected(own_error(Error::Kind::too_large, too_large_text(*req.max_body), true));
  // The last unterminated line is delivered only when the reply succeeded; if the sink refuses it,
  // the call reports a cancellation.
  if (head && head->success() && !lines.finish())
    return std::unexpected(cancelled_error());
  return head;
}

bool LineSplitter::too_long(size_t length) {
  // A line of exactly max_line bytes passes, and one byte more overflows; with no limit nothing is
  // too long.
  overflowed_ = max_line_ && length > *max_line_;
  return overflowed_;
}

bool LineSplitter::feed(std::string_view piece) {
  size_t start = 0;
  // Each newline ends a line made of any text held from earlier pieces plus this piece's text up
  // to the newline.
  for (size_t nl; (nl = piece.find('\n', start)) != std::string_view::npos; start = nl + 1) {
    std::string_view part = piece.substr(start, nl - start);
    if (too_long(pending_.size() + part.size())) return false;
    if (pending_.empty()) {
      if (!emit_line(sink_, part)) return false;
      continue;
    }
    pending_.append(part);
    // The held text is moved out and cleared before the sink runs, so the buffer is empty for the
    // next line.
    std::string line = std::move(pending_);
    pending_.clear();
    if (!emit_line(sink_, line)) return false;
  }
  // The tail after the last newline is held for the next piece, and the limit counts held bytes
  // too: with a limit of 10, 6 held bytes plus 5 new ones overflow.
  if (too_long(pending_.size() + piece.size() - start)) return false;
  pending_.append(piece.substr(start));
  return true;
}

bool LineSplitter::finish() {
  // A body ending in a newline leaves nothing held, so no empty extra line is delivered.
  if (pending_.empty()) return true;
  std::string line = std::move(pending_);
  pending_.clear();
  return emit_line(sink_, line);
}

}  // namespace vantorel::util::http
