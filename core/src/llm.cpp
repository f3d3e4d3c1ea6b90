#include "llm.h"

#include <mutex>

#include "util/diag.h"
#include "util/numbers.h"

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

std::string unavailable() { return "VLM request failed (is the model server running?): the model client is not built yet"; }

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
  if (auto t = diag::env("VANTOREL_VLM_TEMP")) {
    char* end = nullptr;
    float v = std::strtof(t->c_str(), &end);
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
bool model_present(const std::string&, const std::string&) { return false; }
Status pull_model(const std::string&, const std::string&, const PullProgress&) {
  return fail("model download failed (is the AI runner up?): the model client is not built yet");
}

}  // namespace vantorel::llm
