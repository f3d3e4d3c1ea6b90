#pragma once
// Requests of the window's own URI schemes and their answers, free of the toolkit.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::scheme {

struct Request {
  std::string method;  // "GET", "POST", ...
  std::string path;    // without the query; "/" when empty
  std::string query;   // the text after "?", empty when there is none
  std::vector<uint8_t> body;
};

struct Response {
  int status = 404;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<uint8_t> body;
};

// May be called from any thread, exactly once.
using Responder = std::function<void(Response)>;
using Handler = std::function<void(Request, Responder)>;

}  // namespace vantorel::scheme
