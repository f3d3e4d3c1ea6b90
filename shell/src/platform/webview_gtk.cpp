/*
 * Builds and runs the one application window: a GTK toplevel holding a WebKit web view that shows
 * the embedded front end from the "app" scheme. Builder::build fills the process-wide Window with
 * options, context, state and registered schemes, then makes the web context, installs the bridge
 * and the "vtwindow" placement handler, creates the window and runs the set-up hook.
 * Application::run loads the page and stays in gtk_main until the window's destroy handler quits
 * it. Scheme requests end in finish: assets at once, uploads and registered schemes later through
 * a responder that returns to the main loop. The policy handler refuses new windows, reloads and
 * navigation off the app origin.
 */
#include "platform/webview_gtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/webview_gtk_bridge.h"
#include "platform/webview_gtk_main_loop.h"
#include "platform/webview_gtk_menu.h"
#include "uploads.h"
#include "util/diag.h"
#include "util/numbers.h"

namespace vantorel::webview {
namespace {

// With its trailing slash, so that inside_app's prefix test needs the origin followed by a path.
constexpr const char* kOrigin = "app://localhost/";
// Without a slash, as an origin is written in Access-Control-Allow-Origin.
constexpr const char* kAppOrigin = "app://localhost";
constexpr const char* kPage = "app://localhost/index.html";

// Everything the window needs for its life; created once, never destroyed.
struct Window {
  Options options;
  context::Context ctx;
  State state;
  // WebKit gets the address of each handler here as user data, so no entry may be erased or
  // replaced once make_web_context has run.
  std::map<std::string, scheme::Handler> schemes;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

Window& the_window() {
  // Allocated once and never deleted, so the handler addresses given to WebKit and the State the
  // bridge points at stay valid until the process exits.
  static auto* w = new Window;
  return *w;
}

// --- scheme responses ------------------------------------------------------

void finish(WebKitURISchemeRequest* request, scheme::Response r) {
  // The body moves to the heap so the GBytes can use its data in place; the free function deletes
  // the vector when the last reference to the bytes is dropped.
  auto* body = new std::vector<uint8_t>(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  // No reason phrase is given, only the numeric status.
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The header name is matched without regard to case; a Content-Type also becomes the
    // response's content type, while other headers only go into the header map.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These release this function's own references once the response has been handed over.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A responder usable from any thread; the request is finished on the main loop.
scheme::Responder responder_for(WebKitURISchemeRequest* request) {
  // The deleter posts the unref to the main loop, so the request is released there whichever
  // thread drops the last copy.
  auto held = std::shared_ptr<WebKitURISchemeRequest>(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
      [](WebKitURISchemeRequest* r) { on_main([r] { g_object_unref(r); }); });
  // Each copy of the responder holds the request, keeping it alive until the posted finish has
  // run.
  return [held](scheme::Response r) { on_main([held, r = std::move(r)]() mutable { finish(held.get(), std::move(r)); }); };
}

// get_path leaves the query out: read it from the whole URI.
std::string query_of(const char* uri) {
  const char* q = uri ? std::strchr(uri, '?') : nullptr;
  if (!q) return {};
  std::string query(q + 1);
  if (auto hash = query.find('#'); hash != std::string::npos) query.resize(hash);
  return query;
}

scheme::Request request_of(WebKitURISchemeRequest* request) {
  scheme::Request r;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A missing method counts as GET and a missing or empty path as "/".
  r.method = method ? method : "GET";
  r.path = path && *path ? path : "/";
  r.query = query_of(webkit_uri_scheme_request_get_uri(request));
  return r;
}

// The whole body; `expected` (its announced length, 0 when unknown) sizes the buffer.
std::vector<uint8_t> read_all(GInputStream* stream, size_t expected) {
  // The loop grows the buffer by at least 1 MiB each round, using any capacity it already has
  // first, reads into the new tail, then trims to what arrived; a buffer starting empty with
  // capacity 3 MiB is filled up to 3 MiB on the first read.
  std::vector<uint8_t> out = uploads::buffer(expected);
  if (!stream) return out;
  constexpr size_t kRead = 1 << 20;
  for (;;) {
    size_t at = out.size();
    out.resize(at + std::max(kRead, out.capacity() - at));
    gssize n = g_input_stream_read(stream, out.data() + at, out.size() - at, nullptr, nullptr);
    // A negative count (a read error) is treated like end of stream: the loop stops and the bytes
    // read so far are returned.
    out.resize(at + static_cast<size_t>(n > 0 ? n : 0));
    if (n <= 0) return out;
  }
}

// The bridge announces each part's length as "size=" in the query (the request
// carries no Content-Length). Only a hint for the buffer, so it is bounded.
size_t announced_size(const std::string& query) {
  constexpr std::string_view key = "size=";
  // At most 64 MiB, however large the announced number.
  constexpr size_t kMaxHint = 64u << 20;
  if (!query.starts_with(key)) return 0;
  // A query not starting with "size=", or a number parse_u32 rejects, gives 0; "size=100000000"
  // gives 67108864.
  return std::min<size_t>(util::parse_u32(std::string_view(query).substr(key.size())).value_or(0), kMaxHint);
}

scheme::Response text_response(int status, const std::string& type, std::string body) {
  // The text is copied byte for byte into the body, with a single Content-Type header.
  return scheme::Response{status, {{"Content-Type", type}}, std::vector<uint8_t>(body.begin(), body.end())};
}

// The "app" scheme: the embedded assets, and the upload point for byte arrays.
void on_app_request(WebKitURISchemeRequest* request, gpointer) {
  scheme::Request r = request_of(request);
  // Only POST to "/upload" counts as an upload; a GET there falls through to the asset lookup and
  // gets a 404 unless an asset has that path.
  if (r.method == "POST" && r.path == "/upload") {
    // Read off the main loop: the page uploads parts of large arrays side by side.
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    // A request without a body yields a null stream, which read_all answers with an empty buffer;
    // a real stream is unreffed on the main loop.
    auto held = std::shared_ptr<GInputStream>(body ? G_INPUT_STREAM(g_object_ref(body)) : nullptr, [](GInputStream* s) {
      if (s) on_main([s] { g_object_unref(s); });
    });
    // The size hint and the responder are made here on the main loop, before the detached thread
    // starts.
    threads::spawn_detached("upload", [held, size = announced_size(r.query), respond = responder_for(request)] {
      std::string handle = uploads::put(read_all(held.get(), size));
      // The answer is JSON with the handle that uploads::put returned for the stored bytes.
      respond(text_response(200, "application/json", util::dump(Json{{"handle", handle}})));
    });
    return;
  }
  // Any method other than GET, an unknown path and an asset that fails to decode all end in the
  // same empty 404.
  const assets::Asset* asset = r.method == "GET" ? assets::find(r.path) : nullptr;
  auto bytes = asset ? assets::decode(*asset) : fail("not found");
  if (!bytes) {
    finish(request, scheme::Response{404, {}, {}});
    return;
  }
  scheme::Response ok{200, {{"Content-Type", std::string(asset->content_type)}}, std::move(*bytes)};
  // Only HTML responses carry the context's Content-Security-Policy.
  if (asset->content_type.starts_with("text/html"))
    ok.headers.emplace_back("Content-Security-Policy", the_window().ctx.csp);
  finish(request, std::move(ok));
}

// The page also fetch()es these across origins: every answer, a 404 included, allows
// the app's origin so that the page can read the status.
scheme::Responder allowing_app_origin(scheme::Responder respond) {
  return [respond = std::move(respond)](scheme::Response r) {
    // Added to every response the handler gives, errors included.
    r.headers.emplace_back("Access-Control-Allow-Origin", kAppOrigin);
    respond(std::move(r));
  };
}

void on_registered_request(WebKitURISchemeRequest* request, gpointer data) {
  // data is the address of this scheme's entry in Window::schemes, passed in make_web_context.
  const auto& handler = *static_cast<const scheme::Handler*>(data);
  handler(request_of(request), allowing_app_origin(responder_for(request)));
}

// --- policies --------------------------------------------------------------

bool inside_app(const char* uri) {
  // about:blank is allowed besides the app origin.
  return uri && (g_str_has_prefix(uri, kOrigin) || std::strcmp(uri, "about:blank") == 0);
}

// The page never leaves its origin, never reloads and never opens a second view: a
// stray link or a reload would replace a running analysis or the open manuscript, a
// second view would still carry the bridge.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Other decision types, such as responses, keep WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD) {
    diag::line("shell", "refused to reload the page");
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Returning FALSE leaves the decision to WebKit's default, which lets the navigation go ahead.
  if (inside_app(uri)) return FALSE;
  diag::line("shell", std::string("refused to navigate to ") + (uri ? uri : "(none)"));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Returning no view means a request for a second web view opens nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  // Only logged; the window stays open with the ended process.
  diag::line("shell", fmt::format("the web process ended ({})", static_cast<int>(reason)));
}

void on_close(WebKitWebView*, gpointer) {
  // Destroying the window runs on_destroy, which ends the main loop.
  if (the_window().window) gtk_widget_destroy(the_window().window);
}

void on_destroy(GtkWidget*, gpointer) {
  // Detaching first makes scripts still queued by run_in_page find no view and drop.
  detach_view();
  the_window().window = nullptr;
  // Cleared so place_window and on_close see a closed window instead of a destroyed widget.
  the_window().view = nullptr;
  gtk_main_quit();
}

// --- window placement ------------------------------------------------------

// One coordinate of a placement request: a finite number within GTK's range, rounded.
[[nodiscard]] Result<int> coordinate(const Json& value, double low, const char* name) {
  constexpr double kHigh = 32767;
  if (!value.is_number()) return fail(fmt::format("window {} is not a number", name));
  double v = value.get<double>();
  if (!std::isfinite(v) || v < low || v > kHigh) return fail(fmt::format("window {} is out of range", name));
  // Rounded to the nearest integer, halves away from zero: 799.5 becomes 800.
  return static_cast<int>(std::lround(v));
}

// {op: "size"|"position", a, b} in logical pixels, which are GTK's own units. Under
// Wayland the compositor ignores moves; the page ignores that, as it ignores refusals.
[[nodiscard]] Status place_window(GtkWindow* window, const char* text) {
  auto message = util::parse_json(text ? text : "");
  // The token check comes after parsing, so a message of the wrong shape is reported as malformed
  // and not as refused.
  if (!message || !message->is_object()) return fail("malformed window request");
  if (!from_app_page(*message)) return fail("refused: not from the application's page");
  const std::string op = message->value("op", "");
  const bool size = op == "size";
  if (!size && op != "position") return fail("unknown window operation");
  // A size must be at least 1 in each direction, while a position may go down to -32768.
  auto a = coordinate(message->value("a", Json()), size ? 1 : -32768, size ? "width" : "x");
  if (!a) return fail(a.error());
  auto b = coordinate(message->value("b", Json()), size ? 1 : -32768, size ? "height" : "y");
  if (!b) return fail(b.error());
  // The window is checked last, so a bad request is reported as such even after the window has
  // closed.
  if (!window) return fail("the window is closed");
  if (size)
    gtk_window_resize(window, *a, *b);
  else
    gtk_window_move(window, *a, *b);
  return {};
}

gboolean on_window_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  // A non-string message parses as empty text and is answered as malformed.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  GtkWidget* widget = the_window().window;
  Status placed = place_window(widget ? GTK_WINDOW(widget) : nullptr, text);
  g_free(text);
  if (!placed) {
    webkit_script_message_reply_return_error_message(reply, placed.error().c_str());
    return TRUE;
  }
  // A JavaScript null, made in the message's own context, is the success answer.
  JSCValue* done = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, done);
  g_object_unref(done);
  return TRUE;
}

void install_window_operations(WebKitUserContentManager* ucm) {
  // Messages named "vtwindow" reach on_window_message with a reply object the page awaits.
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "vtwindow", nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::vtwindow", G_CALLBACK(on_window_message), nullptr);
}

// --- automation ------------------------------------------------------------

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) { return the_window().view; }

// Gives the automation session the application's name and version, and makes its new-view requests
// return the existing view so a driver controls the one window.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(context::kAppName).c_str());
  webkit_application_info_set_version(info, context::kVersion[0], context::kVersion[1], context::kVersion[2]);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

// --- building --------------------------------------------------------------

WebKitWebContext* make_web_context(Window& w) {
  WebKitWebContext* web = webkit_web_context_new();
  // The "app" scheme is registered first, then each registered scheme with its handler's address
  // as user data.
  webkit_web_context_register_uri_scheme(web, "app", on_app_request, nullptr, nullptr);
  for (auto& [name, handler] : w.schemes)
    webkit_web_context_register_uri_scheme(web, name.c_str(), on_registered_request, &handler, nullptr);
  // Module scripts with crossorigin, fetch() and the clipboard need these.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  // Only "app" and "vtpage" become secure and CORS-enabled; other registered schemes get neither.
  for (const char* name : {"app", "vtpage"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, name);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name);
  }
  if (w.options.automation) {
    // Only with the --automation option may a WebDriver session control the view.
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  return web;
}

void make_window(Window& w, WebKitWebContext* web, WebKitUserContentManager* ucm) {
  const auto& cfg = w.ctx.window;
  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(w.window);
  gtk_widget_set_name(w.window, cfg.label.c_str());
  gtk_window_set_role(window, cfg.label.c_str());
  gtk_window_set_title(window, cfg.title.c_str());
  gtk_window_set_default_size(window, cfg.width, cfg.height);
  // The configured minimum size is passed as a geometry hint; other hint fields stay zero and
  // unused.
  GdkGeometry min{};
  min.min_width = cfg.min_width;
  min.min_height = cfg.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &min, GDK_HINT_MIN_SIZE);
  if (cfg.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);

  // The view is created with the shared web context and user content manager, and marked as
  // controlled by automation only when that option is set.
  w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", ucm,
                                        "is-controlled-by-automation", w.options.automation ? TRUE : FALSE, nullptr));
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(w.view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(w.view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(w.view, "close", G_CALLBACK(on_close), nullptr);
  g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroy), nullptr);
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
  // The bridge sends events and channel messages only to the attached view.
  attach_view(w.view);
}

}  // namespace

// Only "--automation" is recognised; every other argument is ignored.
Options options_from_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) o.automation = true;
  return o;
}

Builder& Builder::register_asynchronous_uri_scheme(std::string scheme, scheme::Handler handler) {
  // Registering the same scheme again replaces the earlier handler.
  schemes_[std::move(scheme)] = std::move(handler);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Result<Application> Builder::build(context::Context ctx) {
  // Without a display GTK cannot start, and no window is built.
  if (!gtk_init_check(nullptr, nullptr)) return fail("no display to open the window on");
  Window& w = the_window();
  w.options = options_;
  w.ctx = std::move(ctx);
  // The Builder's state, schemes and handlers are moved out here and below, leaving it empty.
  w.state = std::move(state_);
  w.schemes = std::move(schemes_);
  // The App's events and channel messages go through the bridge to the attached view.
  App app(window_sink());
  WebKitWebContext* web = make_web_context(w);
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  // The bridge keeps a pointer to w.state, which lives as long as the never-deleted Window.
  install_bridge(ucm, std::move(invoke_), app, w.state);
  install_window_operations(ucm);
  make_window(w, web, ucm);
  g_object_unref(ucm);
  g_object_unref(web);
  // The set-up hook runs before any page is loaded; run loads it later.
  if (setup_) setup_(app, w.state);
  return Application{};
}

void Application::run(const RunHook& hook) {
  Window& w = the_window();
  // The page loads only here, so the set-up hook has already finished.
  webkit_web_view_load_uri(w.view, kPage);
  gtk_widget_show_all(w.window);
  gtk_widget_grab_focus(GTK_WIDGET(w.view));
  if (hook) hook(RunEvent::ready);
  // Blocks until on_destroy calls gtk_main_quit, after which the exit event follows.
  gtk_main();
  if (hook) hook(RunEvent::exit);
}

}  // namespace vantorel::webview
