#include "platform/webview_gtk_bridge.h"

#include <fmt/format.h>

#include "args.h"
#include "platform/webview_gtk_main_loop.h"
#include "util/diag.h"

namespace vantorel::webview {
namespace {

// Byte arrays (Uint8Array, ArrayBuffer) are POSTed to the app scheme and replaced
// by their one-time handles: postMessage would carry them as slow plain objects.
constexpr const char* kBridgeScript = R"JS((() => {
  'use strict';
  if (window.vtBridge) return;
  const ipc = window.webkit.messageHandlers.ipc;
  const placement = window.webkit.messageHandlers.vtwindow;
  const listeners = new Map();
  const channels = new Map();
  let nextChannel = 1;

  class Channel {
    constructor(onmessage) {
      this.id = nextChannel++;
      this.onmessage = onmessage || null;
      channels.set(this.id, this);
    }
    close() { channels.delete(this.id); }
    toJSON() { return { __vtChannel: this.id }; }
  }

  const isBytes = (v) => v instanceof Uint8Array || v instanceof ArrayBuffer;

  const kPart = 4 << 20;
  const kParallel = 8;

  async function uploadPart(part) {
    const r = await fetch('app://localhost/upload?size=' + part.length, { method: 'POST', body: part });
    if (!r.ok) throw new Error('the bytes could not be handed over (' + r.status + ')');
    return (await r.json()).handle;
  }

  // Large arrays go up in parts, several at a time, and come back as their handles in order.
  async function upload(value) {
    const bytes = value instanceof Uint8Array ? value : new Uint8Array(value);
    const parts = [];
    for (let at = 0; at < bytes.length || parts.length === 0; at += kPart) parts.push(bytes.subarray(at, at + kPart));
    const handles = new Array(parts.length);
    let next = 0;
    const worker = async () => {
      while (next < parts.length) {
        const i = next++;
        handles[i] = await uploadPart(parts[i]);
      }
    };
    await Promise.all(Array.from({ length: Math.min(kParallel, parts.length) }, worker));
    return { __vtUpload: handles };
  }

  async function invoke(cmd, args = {}) {
    const prepared = {};
    const opened = [];
    for (const [key, value] of Object.entries(args || {})) {
      prepared[key] = isBytes(value) ? await upload(value) : value;
      if (value instanceof Channel) opened.push(value);
    }
    try {
      return await ipc.postMessage(JSON.stringify({ cmd, args: prepared }));
    } finally {
      for (const c of opened) c.close();
    }
  }

  function listen(event, fn) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(fn);
    return () => unlisten(event, fn);
  }

  function unlisten(event, fn) {
    const set = listeners.get(event);
    if (set) set.delete(fn);
  }

  function report(e) { console.error(e); }

  function emit(event, payload) {
    for (const fn of [...(listeners.get(event) || [])]) {
      try { fn({ event, payload }); } catch (e) { report(e); }
    }
  }

  function deliver(id, message) {
    const c = channels.get(id);
    if (c && c.onmessage) { try { c.onmessage(message); } catch (e) { report(e); } }
  }

  // The main window's size and position in logical pixels; refused for values that are not numbers.
  const place = (op, a, b) => placement.postMessage(JSON.stringify({ op, a, b }));
  const setWindowSize = (width, height) => place('size', width, height);
  const setWindowPosition = (x, y) => place('position', x, y);

  Object.defineProperty(window, 'vtBridge', {
    value: Object.freeze({
      invoke, listen, unlisten, Channel, setWindowSize, setWindowPosition, _emit: emit, _deliver: deliver,
    }),
    writable: false, configurable: false, enumerable: false,
  });
})();)JS";

// The one web view that receives events (main loop only).
WebKitWebView*& current_view() {
  static WebKitWebView* view = nullptr;
  return view;
}

void run_in_page(std::string script) {
  on_main([script = std::move(script)] {
    if (WebKitWebView* view = current_view())
      webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
  });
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
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  auto message = util::parse_json(text ? text : "");
  g_free(text);
  if (!message || !message->is_object() || !(*message)["cmd"].is_string()) {
    answer(pending, fail("malformed command message"));
    return TRUE;
  }
  std::string cmd = (*message)["cmd"].get<std::string>();
  Json args = message->value("args", Json::object());
  bridge->handler(bridge->app, *bridge->state, cmd, args, [pending](commands::Answer a) {
    on_main([pending, a = std::move(a)] { answer(pending, a); });
  });
  return TRUE;  // answered through the reply, now or later
}

}  // namespace

std::shared_ptr<const AppSink> window_sink() {
  auto sink = std::make_shared<AppSink>();
  sink->emit = [](std::string_view event, const Json& payload) {
    run_in_page(fmt::format("window.vtBridge._emit({}, {});", util::dump(Json(event)), util::dump(payload)));
  };
  sink->send = [](uint64_t channel, const Json& message) {
    run_in_page(fmt::format("window.vtBridge._deliver({}, {});", channel, util::dump(message)));
  };
  return sink;
}

void attach_view(WebKitWebView* view) { current_view() = view; }

void detach_view() { current_view() = nullptr; }

void install_bridge(WebKitUserContentManager* ucm, InvokeHandler handler, App app, const State& state) {
  WebKitUserScript* script = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "ipc", nullptr);
  auto* bridge = new Bridge{std::move(handler), std::move(app), &state};  // lives as long as the window
  g_signal_connect(ucm, "script-message-with-reply-received::ipc", G_CALLBACK(on_message), bridge);
}

}  // namespace vantorel::webview
