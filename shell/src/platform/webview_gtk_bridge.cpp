/*
 * Connects the page's bridge script to the command handler and carries messages back to the page.
 * install_bridge injects the bridge script, with this run's random token in place of its mark, at
 * document start in the top frame, and registers the "ipc" handler with reply. Each message is
 * parsed, checked by from_app_page, then given to the InvokeHandler with a callback that answers
 * on the main loop. Events and channel messages from window_sink become scripts evaluated in the
 * view. The shared state is current_view: attach_view sets it, detach_view clears it, and
 * run_in_page and from_app_page read it.
 */
#include "platform/webview_gtk_bridge.h"

#include <fmt/format.h>

#include <random>

#include "args.h"
#include "assets.h"
#include "platform/webview_gtk_main_loop.h"
#include "util/diag.h"

namespace vantorel::webview {
namespace {

// The one web view that receives events (main loop only).
WebKitWebView*& current_view() {
  static WebKitWebView* view = nullptr;
  return view;
}

void run_in_page(std::string script) {
  // The view is looked up when the task runs on the main loop, so scripts posted after detach_view
  // are dropped.
  on_main([script = std::move(script)] {
    if (WebKitWebView* view = current_view())
      webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
  });
}

constexpr std::string_view kTokenMark = "__VT_BRIDGE_TOKEN__";
constexpr const char* kAppPage = "app://localhost/";

// A secret of this run, known only to the bridge script in the top frame.
const std::string& bridge_token() {
  static const std::string token = [] {
    std::random_device rd;
    std::string t;
    // Four 32-bit values, each written as 8 hex digits, give a 32-character token, drawn once per
    // process.
    for (int i = 0; i < 4; ++i) t += fmt::format("{:08x}", rd());
    return t;
  }();
  return token;
}

std::string bridge_with_token() {
  std::string script(assets::bridge_script());
  // Only the first mark is replaced; a script without it is used unchanged.
  if (size_t at = script.find(kTokenMark); at != std::string::npos) script.replace(at, kTokenMark.size(), bridge_token());
  return script;
}

// A pending reply to one command, kept with the message's own JS context (reply
// values must be built there). Released on the main loop whoever drops it last.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // The unrefs are posted to the main loop, so the last drop may happen on a worker thread.
  ~PendingReply() {
    on_main([reply = reply, context = context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
};

void answer(const std::shared_ptr<PendingReply>& pending, const commands::Answer& a) {
  if (!a) {
    webkit_script_message_reply_return_error_message(pending->reply, a.error().c_str());
    return;
  }
  std::string text = util::dump(*a);
  // The value is rebuilt from JSON text in the message's context; text it cannot read becomes an
  // error reply.
  JSCValue* value = jsc_value_new_from_json(pending->context, text.c_str());
  if (!value) {
    webkit_script_message_reply_return_error_message(pending->reply, "the answer could not be read");
    return;
  }
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
}

struct Bridge {
  InvokeHandler handler;
  App app;
  const State* state;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  // Made before any check, so every path, refusals included, answers through it.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  auto message = util::parse_json(text ? text : "");
  g_free(text);
  // The message must be an object whose "cmd" is a string.
  if (!message || !message->is_object() || !(*message)["cmd"].is_string()) {
    answer(pending, fail("malformed command message"));
    return TRUE;
  }
  if (!from_app_page(*message)) {
    diag::line("bridge", "refused a command from outside the application's page");
    answer(pending, fail("refused: not from the application's page"));
    return TRUE;
  }
  std::string cmd = (*message)["cmd"].get<std::string>();
  // A message without "args" gets an empty object.
  Json args = message->value("args", Json::object());
  // The handler may call the reply from any thread; the answer is always given on the main loop.
  bridge->handler(bridge->app, *bridge->state, cmd, args, [pending](commands::Answer a) {
    on_main([pending, a = std::move(a)] { answer(pending, a); });
  });
  return TRUE;  // answered through the reply, now or later
}

}  // namespace

std::shared_ptr<const AppSink> window_sink() {
  auto sink = std::make_shared<AppSink>();
  sink->emit = [](std::string_view event, const Json& payload) {
    // The event name is JSON-encoded, so it reaches the script as a quoted string.
    run_in_page(fmt::format("window.vtBridge._emit({}, {});", util::dump(Json(event)), util::dump(payload)));
  };
  sink->send = [](uint64_t channel, const Json& message) {
    run_in_page(fmt::format("window.vtBridge._deliver({}, {});", channel, util::dump(message)));
  };
  return sink;
}

bool from_app_page(const Json& message) {
  auto token = message.find("token");
  if (token == message.end() || !token->is_string() || token->get<std::string>() != bridge_token()) return false;
  WebKitWebView* view = current_view();
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri && g_str_has_prefix(uri, kAppPage);
}

void attach_view(WebKitWebView* view) { current_view() = view; }

void detach_view() { current_view() = nullptr; }

void install_bridge(WebKitUserContentManager* ucm, InvokeHandler handler, App app, const State& state) {
  const std::string source = bridge_with_token();
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "ipc", nullptr);
  auto* bridge = new Bridge{std::move(handler), std::move(app), &state};  // lives as long as the window
  g_signal_connect(ucm, "script-message-with-reply-received::ipc", G_CALLBACK(on_message), bridge);
}

}  // namespace vantorel::webview
