/*
 * Builds the model settings for the chat commands and hands their messages to the model client,
 * either streaming each reply piece to a channel or returning the whole reply.
 */
#include "chat.h"

#include "platform/memory.h"

namespace vantorel::chat {

// 16 GB or less keeps the model for "10m"; 32 GB gives "30m".
std::string keep_alive_for(uint64_t ram_gb) { return ram_gb <= 16 ? "10m" : "30m"; }

llm::VlmConfig chat_cfg_for(bool compact) {
  llm::VlmConfig cfg;
  cfg.keep_alive = keep_alive_for(memory::read_ram_gb());
  // Compact requests keep the default settings' own context length.
  if (!compact) cfg.num_ctx = kContextLength;
  return cfg;
}

Json to_messages(const std::vector<commands::ChatMessage>& messages) {
  Json out = Json::array();
  for (const auto& m : messages) out.push_back(Json{{"role", m.role}, {"content", m.content}});
  return out;
}

Result<Json> stream(const std::vector<commands::ChatMessage>& messages, bool compact,
                    const commands::Channel& on_text) {
  return llm::chat_json_streamed(chat_cfg_for(compact), to_messages(messages),
                                 [&](const std::string& piece) { on_text.send(Json(piece)); });
}

Result<Json> complete(const std::vector<commands::ChatMessage>& messages, bool compact) {
  return llm::chat_json(chat_cfg_for(compact), to_messages(messages));
}

// The warm-up uses plain default settings, without the chat keep-alive, and discards the result.
void warm() { (void)llm::warm(llm::VlmConfig{}, Json::array({Json{{"role", "user"}, {"content", "ok"}}})); }

}  // namespace vantorel::chat
