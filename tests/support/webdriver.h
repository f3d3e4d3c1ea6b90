#pragma once
// A small WebDriver client for the real window: it starts WebKitWebDriver on a free
// port and opens a session on vantorel-local started with --automation. Every call
// has a client time-out (a session request without automation hangs).
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include "util/json.h"
#include "util/result.h"

namespace vantorel::test {

class WebDriver {
 public:
  // binary: the application; timeout bounds the driver's start and the session request.
  [[nodiscard]] static Result<std::unique_ptr<WebDriver>> open(const std::string& binary,
                                                 std::chrono::seconds timeout = std::chrono::seconds(30));
  ~WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  // Runs an asynchronous script in the page; it answers through its last argument. The
  // scripts wait for a state, which a machine under load reaches late, never for a time.
  [[nodiscard]] Result<Json> execute_async(const std::string& script, const Json& args = Json::array(),
                             std::chrono::seconds timeout = std::chrono::seconds(120));
  [[nodiscard]] Result<std::string> title();
  [[nodiscard]] Result<std::string> url();
  // The text of the first element matching a CSS selector.
  [[nodiscard]] Result<std::string> text_of(const std::string& css);

 private:
  WebDriver(pid_t pid, int port) : pid_(pid), port_(port) {}
  [[nodiscard]] Result<Json> request(const std::string& method, const std::string& path, const Json& body,
                       std::chrono::seconds timeout);
  [[nodiscard]] Result<Json> session_get(const std::string& what);

  pid_t pid_ = -1;
  int port_ = 0;
  std::string session_;
};

// The built application, from VT_BUILD_DIR; empty when the variable is not set.
std::string application_binary();

}  // namespace vantorel::test
