/*
 * Forwards App's events and channel messages to the shared sink, each through a noexcept wrapper
 * that logs a thrown exception under "shell" instead of letting it out.
 */
#include "app.h"

#include <exception>

#include "util/diag.h"

namespace vantorel {
namespace {

template <class F>
void deliver(const char* what, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    diag::line("shell", std::string(what) + " not delivered: " + e.what());
  } catch (...) {
    diag::line("shell", std::string(what) + " not delivered");
  }
}

}  // namespace

void App::emit(std::string_view event, const Json& payload) const noexcept {
  // A missing sink or an empty function is skipped without any log line.
  if (sink_ && sink_->emit) deliver("event", [&] { sink_->emit(event, payload); });
}

void App::send(uint64_t channel, const Json& message) const noexcept {
  if (sink_ && sink_->send) deliver("channel message", [&] { sink_->send(channel, message); });
}

}  // namespace vantorel
