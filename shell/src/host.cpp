#include "host.h"

#include <fmt/format.h>

#include "args.h"

namespace vantorel::host {
bool is_terminal(const Event& e) { return e.name == "done" || e.name == "error"; }

// The sink keeps the record alive for threads that still emit after the host is gone.
std::shared_ptr<const AppSink> Host::sink(std::shared_ptr<Record> record) {
  auto sink = std::make_shared<AppSink>();
  sink->emit = [record](std::string_view event, const Json& payload) {
    Event e{std::string(event), payload};
    {
      std::lock_guard lock(record->mu);
      if (record->on_event) record->on_event(e);  // under the lock, so calls come in record order
      if (is_terminal(e)) ++record->terminals;
      record->events.push_back(std::move(e));
    }
    record->changed.notify_all();
  };
  sink->send = [record](uint64_t channel, const Json& message) {
    std::lock_guard lock(record->mu);
    record->channels[channel].push_back(message);
  };
  return sink;
}

Host::Host(std::function<void(const Event&)> on_event)
    : record_(std::make_shared<Record>()),
      app_(sink(record_)),
      slot_(std::make_shared<EngineSlot>()) {
  record_->on_event = std::move(on_event);
}

commands::Answer Host::call(std::string_view command, const Json& args, std::chrono::milliseconds timeout) const {
  struct Pending {
    std::mutex mu;
    std::condition_variable done;
    std::optional<commands::Answer> answer;
  };
  auto pending = std::make_shared<Pending>();
  commands::dispatch(env(), command, args, [pending](commands::Answer a) {
    {
      std::lock_guard lock(pending->mu);
      pending->answer = std::move(a);
    }
    pending->done.notify_all();
  });
  std::unique_lock lock(pending->mu);
  if (!pending->done.wait_for(lock, timeout, [&] { return pending->answer.has_value(); }))
    return fail(fmt::format("no answer to \"{}\" within {} ms", command, timeout.count()));
  return std::move(*pending->answer);
}

Json Host::channel() {
  std::lock_guard lock(record_->mu);
  uint64_t id = record_->next_channel++;
  record_->channels[id];
  return Json{{commands::kChannelKey, id}};
}

std::vector<Json> Host::channel_messages(const Json& channel) const {
  std::lock_guard lock(record_->mu);
  auto it = record_->channels.find(channel.value(commands::kChannelKey, uint64_t{0}));
  return it == record_->channels.end() ? std::vector<Json>{} : it->second;
}

std::vector<Event> Host::events() const {
  std::lock_guard lock(record_->mu);
  return record_->events;
}

std::optional<std::vector<Event>> Host::wait_terminal(std::chrono::milliseconds timeout, size_t count) const {
  std::unique_lock lock(record_->mu);
  if (!record_->changed.wait_for(lock, timeout, [&] { return record_->terminals >= count; })) return std::nullopt;
  return record_->events;
}

}  // namespace vantorel::host
