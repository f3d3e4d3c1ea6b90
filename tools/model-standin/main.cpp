// model-standin: a small local model server of our own that speaks the model
// server's HTTP API with scripted answers, for tests and offline runs.
//   OLLAMA_HOST=127.0.0.1:11435 MODEL_STANDIN_RULES=rules.json
//   MODEL_STANDIN_LOG=requests.ndjson model-standin serve
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rules.h"
#include "server.h"
#include "util/numbers.h"

namespace {

using namespace vantorel;

struct Address {
  std::string host = "127.0.0.1";
  uint16_t port = 11434;
};

// OLLAMA_HOST is "host", "host:port" or either with an "http://" in front.
std::optional<Address> parse_host(std::string_view v) {
  Address a;
  if (v.starts_with("http://")) v.remove_prefix(7);
  while (v.ends_with('/')) v.remove_suffix(1);
  if (v.empty()) return a;
  size_t colon = v.rfind(':');
  if (colon == std::string_view::npos) {
    a.host = std::string(v);
    return a;
  }
  auto port = util::parse_u16(v.substr(colon + 1));
  if (!port) return std::nullopt;
  a.port = *port;
  if (colon > 0) a.host = std::string(v.substr(0, colon));
  return a;
}

const char* env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != "serve") {
    std::fprintf(stderr, "usage: %s serve\n", argv[0]);
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  auto addr = parse_host(env_or("OLLAMA_HOST", ""));
  if (!addr) {
    std::fprintf(stderr, "model-standin: bad OLLAMA_HOST\n");
    return 2;
  }
  standin::Rules rules;
  if (const char* path = std::getenv("MODEL_STANDIN_RULES"); path && *path) {
    auto loaded = standin::load_rules(path);
    if (!loaded) {
      std::fprintf(stderr, "model-standin: %s\n", loaded.error().c_str());
      return 1;
    }
    rules = std::move(*loaded);
  } else {
    rules = *standin::parse_rules(Json::object());
  }

  standin::Standin standin(std::move(rules), env_or("MODEL_STANDIN_LOG", ""));
  httplib::Server server;
  standin.install(server);
  int port = addr->port;
  if (port == 0) {
    port = server.bind_to_any_port(addr->host);
  } else if (!server.bind_to_port(addr->host, port)) {
    port = -1;
  }
  if (port < 0) {
    std::fprintf(stderr, "model-standin: cannot listen on %s:%u\n", addr->host.c_str(), addr->port);
    return 1;
  }
  // Port 0 asks for a free port: the first line tells which one was taken.
  std::printf("listening on http://%s:%d\n", addr->host.c_str(), port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
