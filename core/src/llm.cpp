/*
 * Holds the model-server settings and the server calls. The server URL is shared process-wide
 * behind a mutex, seeded from the environment and replaceable at run time. Each VlmConfig copies
 * it when constructed, and reads passes, model and temperature from the environment. model_present
 * and pull_model post JSON to the server's show and pull endpoints; pull streams progress lines
 * into a callback and turns server errors, transport errors and bad statuses into failed Status
 * values.
 */
#include "llm.h"

#include <chrono>
#include <mutex>

#include <fmt/format.h>

#include "util/diag.h"
#include "util/http.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::llm {
namespace {

constexpr const char* kDefaultUrl = "http://127.0.0.1:11434";
constexpr const char* kDefaultModel = "gemma4:12b";

struct UrlSetting {
  std::mutex mu;
  // Read from the environment once, when url_setting first builds the object.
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

std::string unavailable() { return "VLM request failed (is the model server running?): the model client is not built yet"; }

}  // namespace

// Returns a copy taken under the lock, so a concurrent set_server_url cannot tear it.
std::optional<std::string> server_url_setting() {
  auto& s = url_setting();
  std::lock_guard lock(s.mu);
  return s.url;
}

// Only configs constructed afterwards see the new URL; existing VlmConfig objects keep their copy.
void set_server_url(std::string url) {
  auto& s = url_setting();
  std::lock_guard lock(s.mu);
  s.url = std::move(url);
}

VlmConfig::VlmConfig() {
  passes = 2;
  if (auto p = diag::env("VANTOREL_VLM_PASSES")) {
    auto v = util::parse_u32(*p);
    // An unparsable value falls back to 2, and 0 or 1 both give 1; for example "0" gives 1 and
    // "abc" gives 2.
    passes = !v ? 2 : (*v <= 1 ? 1 : *v);
  }
  url = server_url_setting().value_or(kDefaultUrl);
  model = diag::env("VANTOREL_VLM_MODEL").value_or(kDefaultModel);
  // The default depends on passes: several passes get 0.45 so they can differ, while a single pass
  // gets 0.
  temperature = passes >= 2 ? 0.45f : 0.0f;
  if (auto t = diag::env("VANTOREL_VLM_TEMP")) {
    char* end = nullptr;
    float v = std::strtof(t->c_str(), &end);
    // The override applies only when the whole string parses as a float; "0.3x" or "" leaves the
    // default.
    if (!t->empty() && end == t->c_str() + t->size()) temperature = v;
  }
}

// Stand-ins until the model client lands.
Result<Json> text_json(const VlmConfig&, const std::string&) { return fail(unavailable()); }
Result<Json> vision_json(const VlmConfig&, const std::vector<uint8_t>&, const std::string&) {
  return fail(unavailable());
}
Result<Json> chat_json(const VlmConfig&, const Json&) { return fail(unavailable()); }
Result<Json> chat_json_streamed(const VlmConfig&, const Json&, const TextChannel&) { return fail(unavailable()); }
Status warm(const VlmConfig&, const Json&) { return fail("warm request failed: the model client is not built yet"); }

bool model_present(const std::string& base_url, const std::string& model) {
  // The reply body is read and discarded; only a received, successful status counts as present,
  // within a 10-second timeout.
  auto req = http::json_post(endpoint(base_url, "/api/show"), util::dump(Json{{"model", model}}),
                             std::chrono::seconds(10));
  auto res = http::stream(req, [](std::string_view) { return true; });
  return res && res->has_status && res->success();
}

Status pull_model(const std::string& base_url, const std::string& model, const PullProgress& progress) {
  auto req = http::json_post(endpoint(base_url, "/api/pull"), util::dump(Json{{"model", model}, {"stream", true}}),
                             std::nullopt);
  std::optional<std::string> server_error;
  auto head = http::stream_lines(req, [&](std::string_view line) {
    auto j = util::parse_json(util::trim(line));
    if (!j || !j->is_object()) return true;  // blank or not JSON: skipped
    // A server error line stops the stream, and its text becomes the failure message.
    if (auto e = j->find("error"); e != j->end() && e->is_string()) {
      server_error = e->get<std::string>();
      return false;
    }
    auto done = j->find("completed");
    auto total = j->find("total");
    // Progress is reported only for lines where both counts are unsigned integers.
    if (done != j->end() && total != j->end() && done->is_number_unsigned() && total->is_number_unsigned())
      progress(done->get<uint64_t>(), total->get<uint64_t>());
    return true;
  });
  if (server_error) return fail(*server_error);
  if (!head) {
    const auto& err = head.error();
    // Client-side errors and errors after the response head already say what went wrong; other
    // errors get a hint that the runner may be down.
    if (err.kind == http::Error::Kind::client || err.after_head) return fail(err.text);
    return fail(fmt::format("model download failed (is the AI runner up?): {}", err.text));
  }
  if (!head->success()) return fail(fmt::format("model download returned status {}", head->status_text()));
  return {};
}

}  // namespace vantorel::llm
