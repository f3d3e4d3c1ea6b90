#include "models/llm.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "util/base64.h"
#include "util/diag.h"
#include "util/http.h"
#include "util/json_scan.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::llm {
namespace {

constexpr const char* kDefaultUrl = "http://127.0.0.1:11434";
constexpr const char* kDefaultModel = "gemma4:12b";

struct UrlSetting {
  std::mutex mu;
  std::optional<std::string> url = diag::env("VANTOREL_VLM_URL");
};

UrlSetting& url_setting() {
  static auto* s = new UrlSetting;  // never destroyed: detached threads may read it at exit
  return *s;
}

namespace http = util::http;

// base + path, with the base's trailing slashes dropped.
std::string endpoint(std::string_view base, std::string_view path) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return fmt::format("{}{}", base, path);
}

constexpr float kChatTemperature = 0.1f;
// The model server runs on this machine: its calls, page images included, never go
// through a proxy the environment names.
constexpr const char* kLoopbackHosts = "127.0.0.1,localhost,::1";
// A server on this machine answers a connection at once.
constexpr std::chrono::seconds kConnectTimeout{10};
// A streamed reply sends a line every few seconds at worst; one that sends nothing
// for a minute (or trickles a byte now and then) has stopped working.
constexpr http::LowSpeed kStreamLowSpeed{1, std::chrono::seconds(60)};

std::chrono::milliseconds total_timeout(const VlmConfig& cfg) {
  // Far beyond any real setting, and safe to multiply.
  constexpr uint64_t kMaxSecs = uint64_t{1} << 31;
  return std::chrono::milliseconds(std::min(cfg.timeout_secs, kMaxSecs) * 1000);
}

http::Request server_post(std::string_view base, std::string_view path, const Json& body,
                          std::optional<std::chrono::milliseconds> timeout) {
  auto req = http::json_post(endpoint(base, path), util::dump(body), timeout);
  req.no_proxy = kLoopbackHosts;
  req.connect_timeout = kConnectTimeout;
  return req;
}

// A chat body without "format"; nlohmann writes members in key order.
Json plain_body(const VlmConfig& cfg, const Json& messages, Json options, bool stream) {
  Json body{{"messages", messages},
            {"model", cfg.model},
            {"options", std::move(options)},
            {"stream", stream},
            {"think", false}};
  if (cfg.keep_alive) body["keep_alive"] = *cfg.keep_alive;
  return body;
}

// The body of a JSON-answering chat request.
Json chat_body(const VlmConfig& cfg, const Json& messages, float temperature, bool stream) {
  Json body = plain_body(cfg, messages, {{"num_ctx", cfg.num_ctx}, {"temperature", util::f32(temperature)}}, stream);
  body["format"] = "json";
  return body;
}

Json image_message(const std::vector<uint8_t>& image, const std::string& prompt) {
  return Json::array({Json{{"content", prompt},
                           {"images", Json::array({util::base64_encode(image.data(), image.size())})},
                           {"role", "user"}}});
}

// A finite decimal number filling the whole text, read alike in every locale.
std::optional<float> parse_temperature(std::string_view s) {
  if (s.starts_with('+') && !s.starts_with("+-")) s.remove_prefix(1);
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "message" -> "content" when it is a text, else empty.
std::string content_of(const Json& reply) {
  auto m = reply.find("message");
  if (m == reply.end() || !m->is_object()) return {};
  auto c = m->find("content");
  return c != m->end() && c->is_string() ? c->get<std::string>() : std::string();
}

// A member read as an unsigned count; missing, negative or fractional is 0.
uint64_t count_of(const Json& reply, const char* key) {
  auto it = reply.find(key);
  return it != reply.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

// The client's own text when it could not be built; else the failure under the
// prefix of its moment: before the reply began, or while it was being read.
std::string exchange_error(const http::Error& err, std::string_view sending, std::string_view reading) {
  if (err.kind == http::Error::Kind::client) return err.text;
  return fmt::format("{}: {}", err.after_head ? reading : sending, err.text);
}

// One whole chat exchange; the reply's content text, possibly empty.
Result<std::string> chat_content(const VlmConfig& cfg, const Json& body) {
  std::string text;
  auto head = http::stream(server_post(cfg.url, "/api/chat", body, total_timeout(cfg)), [&](std::string_view piece) {
    text.append(piece);
    return true;
  });
  // A reply cut off by the time-out or the connection is an unreadable reply.
  if (!head) return fail(exchange_error(head.error(), "VLM request failed (is the model server running?)",
                                        "VLM response parse"));
  if (!head->success()) return fail(fmt::format("VLM returned status {}", head->status_text()));
  auto reply = util::parse_json(text);
  if (!reply) return fail(fmt::format("VLM response parse: {}", reply.error()));
  report_timing(*reply);
  return content_of(*reply);
}

}  // namespace

std::optional<std::string> server_url_setting() {
  auto& s = url_setting();
  std::lock_guard lock(s.mu);
  return s.url;
}

void set_server_url(std::string url) {
  auto& s = url_setting();
  std::lock_guard lock(s.mu);
  s.url = std::move(url);
}

VlmConfig::VlmConfig() {
  passes = 2;
  if (auto p = diag::env("VANTOREL_VLM_PASSES")) {
    auto v = util::parse_u32(*p);
    passes = !v ? 2 : (*v <= 1 ? 1 : *v);
  }
  url = server_url_setting().value_or(kDefaultUrl);
  model = diag::env("VANTOREL_VLM_MODEL").value_or(kDefaultModel);
  temperature = passes >= 2 ? 0.45f : 0.0f;
  if (auto t = diag::env("VANTOREL_VLM_TEMP"))
    if (auto v = parse_temperature(*t)) temperature = *v;
}

Result<Json> text_json(const VlmConfig& cfg, const std::string& prompt) {
  return post_chat(cfg, Json::array({Json{{"content", prompt}, {"role", "user"}}}), 0.0f);
}

Result<Json> vision_json(const VlmConfig& cfg, const std::vector<uint8_t>& image, const std::string& prompt) {
  return post_chat(cfg, image_message(image, prompt), cfg.temperature);
}

Result<std::string> vision_text(const VlmConfig& cfg, const std::vector<uint8_t>& image, const std::string& prompt,
                                uint32_t token_limit) {
  Json options{{"num_ctx", cfg.num_ctx}, {"num_predict", token_limit}, {"temperature", util::f32(cfg.temperature)}};
  return chat_content(cfg, plain_body(cfg, image_message(image, prompt), std::move(options), false));
}

Json system_and_user(std::string_view system, std::string_view user) {
  return Json::array({Json{{"role", "system"}, {"content", system}}, Json{{"role", "user"}, {"content", user}}});
}

Result<Json> post_chat(const VlmConfig& cfg, const Json& messages, float temperature) {
  auto content = chat_content(cfg, chat_body(cfg, messages, temperature, false));
  if (!content) return fail(content.error());
  return parse_embedded_json(*content);
}

Result<Json> chat_json(const VlmConfig& cfg, const Json& messages) { return post_chat(cfg, messages, kChatTemperature); }

Result<Json> chat_json_streamed(const VlmConfig& cfg, const Json& messages, const TextChannel& channel) {
  auto req = server_post(cfg.url, "/api/chat", chat_body(cfg, messages, kChatTemperature, true), total_timeout(cfg));
  req.low_speed = kStreamLowSpeed;
  std::string reply;
  std::optional<std::string> ended;  // why a line ended the call
  auto head = http::stream_lines(req, [&](std::string_view line) {
    if (!util::is_valid_utf8(line)) {
      ended = "LLM stream: the reply is not valid UTF-8";
      return false;
    }
    auto j = util::parse_json(line);
    if (!j || !j->is_object()) return true;
    if (auto e = j->find("error"); e != j->end() && e->is_string()) {
      ended = fmt::format("LLM error: {}", e->get<std::string>());
      return false;
    }
    std::string piece = content_of(*j);
    if (piece.empty()) return true;
    reply += piece;
    if (reply.size() > http::kMaxBody) {
      ended = fmt::format("LLM stream: {}", http::too_large_text(http::kMaxBody));
      return false;
    }
    try {
      if (channel) channel(piece);
    } catch (...) {
      // A piece the window could not take is lost; the reply goes on.
    }
    return true;
  });
  if (ended) return fail(*ended);
  if (!head) return fail(exchange_error(head.error(), "LLM request failed (is the model server running?)", "LLM stream"));
  if (!head->success()) return fail(fmt::format("LLM returned status {}", head->status_text()));
  return parse_embedded_json(reply);
}

Result<Json> parse_embedded_json(std::string_view reply) {
  const size_t open = reply.find('{');
  if (open == std::string_view::npos) return fail("model returned no JSON object");
  const size_t close = reply.rfind('}');
  if (close != std::string_view::npos && close > open)
    if (auto j = util::parse_json(reply.substr(open, close - open + 1))) return std::move(*j);
  // A reply cut off before its end: close what it left open.
  const std::string_view tail = reply.substr(open);
  if (auto j = balance_and_close(tail)) return std::move(*j);
  const size_t last = tail.rfind('}');
  if (last != std::string_view::npos)
    if (auto j = balance_and_close(tail.substr(0, last + 1))) return std::move(*j);
  return fail("model JSON parse failed (unrepairable)");
}

std::optional<Json> balance_and_close(std::string_view fragment) {
  std::string open;  // the brackets still open, innermost last
  const bool in_string = util::scan_outside_strings(fragment, [&](char c) {
    if (c == '{' || c == '[')
      open += c;
    else if ((c == '}' && open.ends_with('{')) || (c == ']' && open.ends_with('[')))
      open.pop_back();
    return true;
  });
  std::string out(util::trim_end(fragment));
  if (in_string) out += '"';
  for (auto t = util::trim_end(out); t.ends_with(','); t = util::trim_end(out)) out.resize(t.size() - 1);
  for (auto it = open.rbegin(); it != open.rend(); ++it) out += *it == '{' ? '}' : ']';
  auto j = util::parse_json(out);
  if (!j) return std::nullopt;
  return std::move(*j);
}

void report_timing(const Json& reply) {
  if (!diag::enabled("VANTOREL_LLM_TIMING")) return;
  uint64_t read_tokens = count_of(reply, "prompt_eval_count");
  double read_secs = static_cast<double>(count_of(reply, "prompt_eval_duration")) / 1e9;
  uint64_t wrote_tokens = count_of(reply, "eval_count");
  double wrote_secs = static_cast<double>(count_of(reply, "eval_duration")) / 1e9;
  double load_secs = static_cast<double>(count_of(reply, "load_duration")) / 1e9;
  diag::raw(fmt::format("[llm] read {} tokens in {:.1f} s ({:.0f} tok/s) \u00b7 wrote {} tokens in {:.1f} s ({:.1f} tok/s) "
                        "\u00b7 load {:.1f} s",
                        read_tokens, read_secs, static_cast<double>(read_tokens) / std::max(read_secs, 1e-9),
                        wrote_tokens, wrote_secs, static_cast<double>(wrote_tokens) / std::max(wrote_secs, 1e-9),
                        load_secs));
}

Status warm(const VlmConfig& cfg, const Json& messages) {
  Json body = plain_body(cfg, messages, {{"num_ctx", cfg.num_ctx}, {"num_predict", 1}, {"temperature", 0.0}}, false);
  body["keep_alive"] = cfg.keep_alive.value_or("10m");
  auto req = server_post(cfg.url, "/api/chat", body, total_timeout(cfg));
  auto head = http::stream(req, [](std::string_view) { return true; });
  if (!head) {
    if (head.error().kind == http::Error::Kind::client) return fail(head.error().text);
    return fail(fmt::format("warm request failed: {}", head.error().text));
  }
  if (!head->success()) return fail(fmt::format("warm returned status {}", head->status_text()));
  return {};
}

bool model_present(const std::string& base_url, const std::string& model) {
  auto res = http::stream(server_post(base_url, "/api/show", Json{{"model", model}}, std::chrono::seconds(10)),
                          [](std::string_view) { return true; });
  return res && res->has_status && res->success();
}

bool server_reachable(const std::string& base_url) {
  http::Request req{.url = endpoint(base_url, "/"), .connect_timeout = kConnectTimeout, .no_proxy = kLoopbackHosts};
  return http::connects(req);
}

Status pull_model(const std::string& base_url, const std::string& model, const PullProgress& progress) {
  // A pull may take hours, so it has no overall limit; a stalled one fails.
  auto req = server_post(base_url, "/api/pull", Json{{"model", model}, {"stream", true}}, std::nullopt);
  req.low_speed = kStreamLowSpeed;
  std::optional<std::string> server_error;
  auto head = http::stream_lines(req, [&](std::string_view line) {
    auto j = util::parse_json(util::trim(line));
    if (!j || !j->is_object()) return true;  // blank or not JSON: skipped
    if (auto e = j->find("error"); e != j->end() && e->is_string()) {
      server_error = e->get<std::string>();
      return false;
    }
    auto done = j->find("completed");
    auto total = j->find("total");
    if (done != j->end() && total != j->end() && done->is_number_unsigned() && total->is_number_unsigned())
      progress(done->get<uint64_t>(), total->get<uint64_t>());
    return true;
  });
  if (server_error) return fail(*server_error);
  if (!head) {
    const auto& err = head.error();
    if (err.kind == http::Error::Kind::client || err.after_head) return fail(err.text);
    return fail(fmt::format("model download failed (is the AI runner up?): {}", err.text));
  }
  if (!head->success()) return fail(fmt::format("model download returned status {}", head->status_text()));
  return {};
}

}  // namespace vantorel::llm
