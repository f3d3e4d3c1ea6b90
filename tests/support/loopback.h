#pragma once
// Test servers on the loopback interface: a cpp-httplib server of the test's own
// routes, and the model stand-in program run with a rules file.
#include <httplib.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/llm.h"

namespace vantorel::test {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "vt-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The user's data folder moved to a fresh folder while it lives: tests run side by side,
// and a listing in one may prune what another stored in a shared library.
class DataHome {
 public:
  DataHome();
  ~DataHome();
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_{"vt-data"};
  std::optional<std::string> saved_;
};

// Routes are added to `server` before `start`; it listens on a free port.
class LoopbackServer {
 public:
  LoopbackServer() = default;
  ~LoopbackServer();
  httplib::Server server;
  void start();
  int port() const { return port_; }
  std::string url(const std::string& path = "") const;

 private:
  int port_ = -1;
  std::thread thread_;
};

// The stand-in model server (tools/model-standin) on a free port.
class ModelStandin {
 public:
  explicit ModelStandin(const nlohmann::json& rules);
  ~ModelStandin();
  ModelStandin(const ModelStandin&) = delete;
  ModelStandin& operator=(const ModelStandin&) = delete;
  const std::string& url() const { return url_; }
  // What the clients sent, one entry per request: {"method", "path", "body", "seq"}.
  std::vector<nlohmann::json> requests() const;

 private:
  TempDir dir_{"vt-standin"};
  pid_t pid_ = -1;
  std::string url_;
};

// Model settings that reach the stand-in: its address, the model it has, a short time-out.
inline llm::VlmConfig standin_config(const ModelStandin& s, uint32_t passes = 2) {
  llm::VlmConfig cfg;
  cfg.url = s.url();
  cfg.model = "gemma4:12b";
  cfg.timeout_secs = 5;
  cfg.passes = passes;
  return cfg;
}

// The built stand-in program and its staged runtime tree (ollama-rt/...).
std::filesystem::path standin_program();
std::filesystem::path standin_runtime();

// A loopback port nothing listens on now (the system's pick), for a server the
// code under test starts itself.
uint16_t free_loopback_port();

// A loopback port held by a socket that does not listen: every connection to it is refused,
// and no other program can take the port while this lives.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  uint16_t port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Runs a program to its end; its exit status, or -1 when it could not run.
int run_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace vantorel::test
