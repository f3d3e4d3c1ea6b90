#include "chat.h"

#include "llm.h"

namespace vantorel::chat {

void warm() { (void)llm::warm(llm::VlmConfig{}, Json::array({Json{{"role", "user"}, {"content", "ok"}}})); }

}  // namespace vantorel::chat
