#pragma once
// The command bridge between the page and the command table: a user script gives
// the page invoke/listen/unlisten and callback channels; commands arrive through a
// script message handler with reply, events and channel messages leave through
// scripts evaluated in the page.
#include <webkit2/webkit2.h>

#include <memory>

#include "platform/webview_gtk.h"

namespace vantorel::webview {

// The sink of the window's App: events and channel messages go to the attached view.
std::shared_ptr<const AppSink> window_sink();
// Main loop only. Detach before the view goes away; messages then drop quietly.
void attach_view(WebKitWebView* view);
void detach_view();

// A message of the page's own bridge: it carries this run's token and the window
// shows the application's page (not another origin the main frame was taken to).
bool from_app_page(const Json& message);

// Injects the bridge script into every page and routes its commands to handler.
void install_bridge(WebKitUserContentManager* ucm, InvokeHandler handler, App app, const State& state);

}  // namespace vantorel::webview
