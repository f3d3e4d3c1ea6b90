#pragma once
// Client of the local model server: settings, chat requests and model management.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vantorel::llm {

// The server address every default reads. The engine set-up points it at the
// server it starts; it is seeded once from VANTOREL_VLM_URL. Guarded by a mutex,
// so no thread ever calls setenv while others read the environment.
std::optional<std::string> server_url_setting();
void set_server_url(std::string url);

struct VlmConfig {
  std::string url;
  std::string model;
  std::optional<std::string> keep_alive;
  uint64_t timeout_secs = 300;
  uint32_t num_ctx = 8192;
  uint32_t passes = 2;
  float temperature = 0.45f;

  // Defaults from the environment (VANTOREL_VLM_PASSES, _URL, _MODEL, _TEMP).
  VlmConfig();
};

// Text pieces of a streamed reply, each sent as it arrives.
using TextChannel = std::function<void(const std::string& piece)>;

// The chat messages of one question: a system message, then the user's.
Json system_and_user(std::string_view system, std::string_view user);
// One chat exchange without streaming; the JSON object recovered from the reply's content.
[[nodiscard]] Result<Json> post_chat(const VlmConfig& cfg, const Json& messages, float temperature);
[[nodiscard]] Result<Json> text_json(const VlmConfig& cfg, const std::string& prompt);
[[nodiscard]] Result<Json> vision_json(const VlmConfig& cfg, const std::vector<uint8_t>& image,
                                       const std::string& prompt);
// The reply to an image prompt as plain text, untrimmed (possibly empty), at most
// `token_limit` tokens.
[[nodiscard]] Result<std::string> vision_text(const VlmConfig& cfg, const std::vector<uint8_t>& image,
                                              const std::string& prompt, uint32_t token_limit);
// The front end's chat: the messages as given, at temperature 0.1.
[[nodiscard]] Result<Json> chat_json(const VlmConfig& cfg, const Json& messages);
// The same, streamed: each non-empty piece of the reply goes to the channel as it
// arrives (before the call returns); the result is the object in the whole reply.
[[nodiscard]] Result<Json> chat_json_streamed(const VlmConfig& cfg, const Json& messages, const TextChannel& channel);
// The JSON object in a model's reply text, repaired when the reply was cut off.
[[nodiscard]] Result<Json> parse_embedded_json(std::string_view reply);
// A fragment starting at "{" closed where it was cut off: an open string, trailing
// commas, open brackets. Nothing when even that does not parse.
std::optional<Json> balance_and_close(std::string_view fragment);
// Prints the reply's token counts and times when VANTOREL_LLM_TIMING is set.
void report_timing(const Json& reply);
// One short request so the server loads the model; the error is for the log only.
[[nodiscard]] Status warm(const VlmConfig& cfg, const Json& messages);

bool model_present(const std::string& base_url, const std::string& model);
// Whether the model server accepts a connection; nothing is asked of it.
bool server_reachable(const std::string& base_url);
// Progress receives (completed, total) byte counts as the server reports them.
using PullProgress = std::function<void(uint64_t completed, uint64_t total)>;
[[nodiscard]] Status pull_model(const std::string& base_url, const std::string& model, const PullProgress& progress);

}  // namespace vantorel::llm
