#pragma once
// The window's run: start-up, the event loop and the exit hook, shared by the application and
// the test build that aims the registries at a loopback stand-in.
#include <memory>

#include "commands.h"
#include "engine_slot.h"
#include "pagestore.h"
#include "platform/webview_gtk.h"
#include "startup.h"
#include "threads.h"

namespace vantorel {

inline int run_window(int argc, char** argv) {
  auto slot = std::make_shared<EngineSlot>();
  auto slot_for_setup = slot;
  auto slot_for_exit = slot;

  webview::Builder builder(webview::options_from_args(argc, argv));
  builder.manage(slot);
  builder.register_asynchronous_uri_scheme("vtpage", pagestore::handle_request);
  builder.invoke_handler([](const App& app, const webview::State& state, std::string_view command, const Json& args,
                            commands::Reply reply) {
    commands::dispatch({app, state.get<EngineSlot>()}, command, args, std::move(reply));
  });
  builder.setup([slot_for_setup](const App& app, const webview::State&) { startup::setup_hook(app, slot_for_setup); });

  context::Context ctx = startup::build_context();
  auto app = builder.build(std::move(ctx));
  if (!app) threads::fatal("error while building vantorel-local: " + app.error());
  app->run([slot_for_exit](webview::RunEvent event) {
    if (event == webview::RunEvent::exit) startup::exit_hook(*slot_for_exit);
  });
  return 0;
}

}  // namespace vantorel
