#pragma once
// A stand-in for the scholarly registries on the loopback interface, and clocks
// and a sleeper under the test's control.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "loopback.h"
#include "registries/endpoints.h"
#include "registries/timing.h"

namespace vantorel::test {

// Installed for the life of the object: sleeps take no time but are recorded and
// move the steady clock on; the wall clock moves only when the test says so.
class FakeTiming {
 public:
  FakeTiming();
  std::vector<std::chrono::milliseconds> sleeps() const;
  std::chrono::system_clock::time_point wall() const;
  void set_wall(std::chrono::system_clock::time_point t);
  // The wall clock as whole seconds since the epoch.
  uint64_t wall_seconds() const;
  // Moves the steady clock on, as time passing between look-ups would.
  void pass(std::chrono::milliseconds time);

 private:
  struct State {
    mutable std::mutex mu;
    std::chrono::system_clock::time_point wall;
    std::chrono::steady_clock::time_point steady;
    std::vector<std::chrono::milliseconds> sleeps;
  };
  std::shared_ptr<State> state_;
  registry::TimingScope scope_;
};

struct Reply {
  int status = 200;
  std::string body = "{}";
  std::vector<std::pair<std::string, std::string>> headers;
  bool hang = false;  // no answer until the stand-in ends
};

// One request as the stand-in saw it.
struct Seen {
  std::string path;    // decoded
  std::string target;  // as sent, query included
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
  std::map<std::string, std::string> headers;              // names lower-cased
  std::string param(const std::string& key) const;         // first value, or ""
  bool has_param(const std::string& key) const;
};

// Each registry's base address is a path of its own here: "/openalex", "/s2",
// "/orcid", "/ror", "/crossref", "/eutils"; installed as the endpoints while it lives.
class RegistryStandin {
 public:
  RegistryStandin();
  ~RegistryStandin();
  // Requests to `path` (or, ending in "*", to any path it begins) take the replies in
  // turn, the last one again and again. Unscripted paths answer 404.
  void script(const std::string& path, std::vector<Reply> replies);
  std::vector<Seen> seen() const;
  std::vector<Seen> seen(const std::string& path_start) const;
  std::string url(const std::string& path = "") const { return server_.url(path); }

 private:
  void answer(const httplib::Request& req, httplib::Response& res);

  mutable std::mutex mu_;
  std::condition_variable released_;
  bool ending_ = false;
  std::map<std::string, std::pair<std::vector<Reply>, size_t>> scripts_;
  std::vector<Seen> seen_;
  LoopbackServer server_;
  std::unique_ptr<registry::EndpointsScope> scope_;
};

}  // namespace vantorel::test
