#pragma once
// The model commands of the front end: the chat (streamed or whole) and the warm-up,
// and the model settings the chat-like commands share.
#include <cstdint>
#include <string>
#include <vector>

#include "args.h"
#include "models/llm.h"
#include "util/json.h"
#include "util/result.h"

namespace vantorel::chat {

inline constexpr uint32_t kContextLength = 24576;

// How long the server keeps the model loaded: longer on a machine with room for it.
std::string keep_alive_for(uint64_t ram_gb);

// The default settings with the chat keep-alive, and the chat context length unless
// `compact` (then the settings' own, smaller one stays).
llm::VlmConfig chat_cfg_for(bool compact);

// The model client's message list: {"role", "content"} objects in the same order.
Json to_messages(const std::vector<commands::ChatMessage>& messages);

// Each reply piece goes to `on_text` as a JSON string before this returns.
[[nodiscard]] Result<Json> stream(const std::vector<commands::ChatMessage>& messages, bool compact,
                    const commands::Channel& on_text);
[[nodiscard]] Result<Json> complete(const std::vector<commands::ChatMessage>& messages, bool compact);

// Asks the model server to load the model (one short request); the result is
// ignored. Blocking: "warm_model" and every analysis run it on a thread of its own.
void warm();

}  // namespace vantorel::chat
