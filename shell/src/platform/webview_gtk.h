#pragma once
// Our layer in place of a WebView desktop shell, on GTK 3 and WebKit2GTK 4.1: one
// window showing the embedded front end, the command bridge, events and callback
// channels to the page, and the application's URI schemes. Every GTK and WebKit
// call happens on the main loop; work never does.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "app.h"
#include "commands.h"
#include "context.h"
#include "scheme.h"
#include "threads.h"
#include "util/result.h"

namespace vantorel::webview {

struct Options {
  bool automation = false;  // let WebKitWebDriver drive the window (--automation)
};

Options options_from_args(int argc, char** argv);

// Values shared with the commands, one per type.
class State {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    if (!values_.emplace(typeid(T), std::move(value)).second) threads::fatal("state of one type managed twice");
  }
  template <class T>
  std::shared_ptr<T> get() const {
    auto it = values_.find(typeid(T));
    return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

enum class RunEvent { ready, exit };

using InvokeHandler = std::function<void(const App& app, const State& state, std::string_view command,
                                         const Json& args, commands::Reply reply)>;
using SetupHook = std::function<void(const App& app, const State& state)>;
using RunHook = std::function<void(RunEvent event)>;

class Application {
 public:
  // Shows the window and runs the event loop until it ends; the hook sees each run
  // event, the last one being RunEvent::exit.
  void run(const RunHook& hook);
};

class Builder {
 public:
  explicit Builder(Options options) : options_(options) {}

  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    state_.manage(std::move(value));
    return *this;
  }
  Builder& register_asynchronous_uri_scheme(std::string scheme, scheme::Handler handler);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);

  // Creates the window from the context; runs the set-up hook before returning.
  [[nodiscard]] Result<Application> build(context::Context ctx);

 private:
  Options options_;
  State state_;
  std::map<std::string, scheme::Handler> schemes_;
  InvokeHandler invoke_;
  SetupHook setup_;
};

}  // namespace vantorel::webview
