#include "webdriver.h"

#include "loopback.h"

#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace vantorel::test {

using namespace std::chrono_literals;

std::string application_binary() {
  const char* build = std::getenv("VT_BUILD_DIR");
  return build ? std::string(build) + "/vantorel-local" : std::string();
}

Result<std::unique_ptr<WebDriver>> WebDriver::open(const std::string& binary, std::chrono::seconds timeout) {
  int port = free_loopback_port();
  std::string port_arg = "--port=" + std::to_string(port);
  char program[] = "WebKitWebDriver";
  char* argv[] = {program, port_arg.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "WebKitWebDriver", nullptr, nullptr, argv, environ) != 0)
    return fail("WebKitWebDriver could not be started");
  std::unique_ptr<WebDriver> d(new WebDriver(pid, port));

  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!d->request("GET", "/status", nullptr, 2s)) {
    if (std::chrono::steady_clock::now() > deadline) return fail("WebKitWebDriver did not answer");
    std::this_thread::sleep_for(50ms);
  }
  Json caps{{"capabilities",
             {{"alwaysMatch",
               {{"browserName", "vantorel-local"},
                {"webkitgtk:browserOptions", {{"binary", binary}, {"args", Json::array({"--automation"})}}}}}}}};
  auto session = d->request("POST", "/session", caps, timeout);
  if (!session) return fail(session.error());
  d->session_ = session->value("sessionId", "");
  if (d->session_.empty()) return fail("no session: " + util::dump(*session));
  return d;
}

WebDriver::~WebDriver() {
  if (!session_.empty()) (void)request("DELETE", "/session/" + session_, nullptr, 10s);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

Result<Json> WebDriver::request(const std::string& method, const std::string& path, const Json& body,
                                std::chrono::seconds timeout) {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(2s);
  client.set_read_timeout(timeout);
  client.set_write_timeout(timeout);
  httplib::Result r = method == "GET"      ? client.Get(path)
                      : method == "DELETE" ? client.Delete(path)
                                           : client.Post(path, util::dump(body), "application/json");
  if (!r) return fail(method + " " + path + ": " + httplib::to_string(r.error()));
  auto j = util::parse_json(r->body);
  if (!j) return fail(method + " " + path + ": not JSON: " + r->body);
  Json value = j->value("value", Json());
  if (r->status != 200) return fail(method + " " + path + ": " + util::dump(value));
  return value;
}

Result<Json> WebDriver::session_get(const std::string& what) {
  return request("GET", "/session/" + session_ + "/" + what, nullptr, 10s);
}

Result<Json> WebDriver::execute_async(const std::string& script, const Json& args, std::chrono::seconds timeout) {
  auto set = request("POST", "/session/" + session_ + "/timeouts",
                     Json{{"script", std::chrono::milliseconds(timeout).count()}}, 10s);
  if (!set) return fail(set.error());
  return request("POST", "/session/" + session_ + "/execute/async", Json{{"script", script}, {"args", args}},
                 timeout + 5s);
}

Result<std::string> WebDriver::title() {
  auto v = session_get("title");
  if (!v) return fail(v.error());
  return v->is_string() ? v->get<std::string>() : util::dump(*v);
}

Result<std::string> WebDriver::url() {
  auto v = session_get("url");
  if (!v) return fail(v.error());
  return v->is_string() ? v->get<std::string>() : util::dump(*v);
}

Result<std::string> WebDriver::text_of(const std::string& css) {
  auto e = request("POST", "/session/" + session_ + "/element", Json{{"using", "css selector"}, {"value", css}}, 10s);
  if (!e) return fail(e.error());
  if (!e->is_object() || e->empty()) return fail("no element " + css);
  auto text = session_get("element/" + e->begin().value().get<std::string>() + "/text");
  if (!text) return fail(text.error());
  return text->get<std::string>();
}

}  // namespace vantorel::test
