#pragma once
// An in-process stand-in for the window: it records every event and channel message
// and runs commands through the same table, so tests and tools need no window.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "commands.h"
#include "util/json.h"

namespace vantorel::host {

using namespace std::chrono_literals;

struct Event {
  std::string name;
  Json payload;
};

bool is_terminal(const Event& e);

class Host {
 public:
  // on_event, when given, is called on the emitting thread for every event, in the
  // order they are recorded; it must not call back into the host.
  explicit Host(std::function<void(const Event&)> on_event = {});

  const App& app() const { return app_; }
  commands::Env env() const { return {app_, slot_}; }
  const std::shared_ptr<EngineSlot>& slot() const { return slot_; }

  // Dispatches on this thread (standing in for the main thread) and waits for the answer.
  commands::Answer call(std::string_view command, const Json& args = Json::object(),
                        std::chrono::milliseconds timeout = 30s) const;

  // A fresh callback-channel argument whose messages are recorded.
  Json channel();
  std::vector<Json> channel_messages(const Json& channel) const;

  std::vector<Event> events() const;
  // Waits until `count` runs have sent "done" or "error"; the events so far, or none on time-out.
  std::optional<std::vector<Event>> wait_terminal(std::chrono::milliseconds timeout = 30s, size_t count = 1) const;

 private:
  struct Record {
    std::mutex mu;
    std::condition_variable changed;
    std::vector<Event> events;
    std::map<uint64_t, std::vector<Json>> channels;
    size_t terminals = 0;
    uint64_t next_channel = 1;
    std::function<void(const Event&)> on_event;
  };
  static std::shared_ptr<const AppSink> sink(std::shared_ptr<Record> record);

  std::shared_ptr<Record> record_;
  App app_;
  std::shared_ptr<EngineSlot> slot_;
};

}  // namespace vantorel::host
