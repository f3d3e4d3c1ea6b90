#pragma once
// A loopback model server whose /api/chat answers come from a script, one per request
// in order, and which keeps every request body; and an observer that keeps the status lines.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "loopback.h"
#include "models/llm.h"
#include "quiet_observer.h"

namespace vantorel::test {

struct Answer {
  int status = 200;
  std::string content;  // the reply's message content
};

inline Answer reply(const Json& object) { return {200, object.dump()}; }
inline Answer failure() { return {500, ""}; }

class ScriptedModel {
 public:
  explicit ScriptedModel(std::vector<Answer> script) : script_(std::move(script)) {
    srv_.server.Post("/api/chat", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu_);
      requests_.push_back(Json::parse(req.body, nullptr, false));
      const size_t i = requests_.size() - 1;
      const Answer a = i < script_.size() ? script_[i] : reply(Json{{"headings", Json::array()}});
      res.status = a.status;
      res.set_content(Json{{"message", {{"role", "assistant"}, {"content", a.content}}}, {"done", true}}.dump(),
                      "application/json");
    });
    srv_.start();
  }

  llm::VlmConfig config() const {
    llm::VlmConfig cfg;
    cfg.url = srv_.url();
    cfg.model = "vision-test";
    cfg.temperature = 0.45f;
    return cfg;
  }

  std::vector<Json> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  std::vector<Answer> script_;
  mutable std::mutex mu_;
  std::vector<Json> requests_;
  LoopbackServer srv_;  // last, so it stops before the script and the log go
};

// Keeps the status lines; every other report is ignored.
class StatusLog final : public QuietObserver {
 public:
  std::vector<std::string> lines;
  void status(std::string_view line) override { lines.emplace_back(line); }
};

}  // namespace vantorel::test
