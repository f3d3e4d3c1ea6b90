#include "loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

// The test's own environment, handed unchanged to the child in run_program.
extern char** environ;

namespace vantorel::test {
namespace fs = std::filesystem;
namespace {

fs::path build_dir() {
  const char* b = std::getenv("VT_BUILD_DIR");
  if (!b) throw std::runtime_error("VT_BUILD_DIR is not set (run the tests through ctest)");
  return b;
}

// The pointers borrow from program and args, so those strings must outlive the vector until the
// spawn has happened.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The first line the child writes to `fd`, waiting at most 10 s.
std::string first_line(int fd) {
  std::string line;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    // The 100 ms poll lets the 10 s deadline be checked while nothing arrives; one byte per read
    // stops exactly at the newline. End of file, a read error or the deadline returns the partial
    // line, which then fails the caller's prefix check.
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

}  // namespace

TempDir::TempDir(const std::string& prefix) {
  std::string templ = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp rewrites the six X's in place, hence the writable buffer.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if the folder is already gone.
  fs::remove_all(path_, ec);
}

DataHome::DataHome() {
  if (const char* v = std::getenv("XDG_DATA_HOME")) saved_ = v;
  // dir_ is built before this body runs, so the folder exists before the variable points to it.
  setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
}

DataHome::~DataHome() {
  if (saved_)
    setenv("XDG_DATA_HOME", saved_->c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

LoopbackServer::~LoopbackServer() {
  // listen_after_bind blocks until stopped, so stop must come before join.
  server.stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackServer::start() {
  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ < 0) throw std::runtime_error("loopback server: no free port");
  thread_ = std::thread([this] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

ModelStandin::ModelStandin(const nlohmann::json& rules) {
  auto rules_path = dir_.path() / "rules.json";
  std::ofstream(rules_path) << rules.dump();
  std::string program = standin_program().string();
  // This list replaces the whole environment of the child. Port 0 in the host setting leaves the
  // choice of port to the system, and the child reports its address on stdout.
  std::vector<std::string> env_store = {"OLLAMA_HOST=127.0.0.1:0", "MODEL_STANDIN_RULES=" + rules_path.string(),
                                        "MODEL_STANDIN_LOG=" + (dir_.path() / "log.ndjson").string()};
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child's stdout becomes the write end of the pipe; the parent closes its own write end
  // below so that reads see end of file once the child closes its copy.
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  auto argv = argv_of(program, {"serve"});
  int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + program);
  }
  std::string line = first_line(out[0]);
  close(out[0]);
  const std::string prefix = "listening on ";
  if (!line.starts_with(prefix)) throw std::runtime_error("model stand-in did not start: " + line);
  url_ = line.substr(prefix.size());
}

ModelStandin::~ModelStandin() {
  if (pid_ <= 0) return;
  // SIGKILL, then waitpid reaps the child so no zombie is left.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::vector<nlohmann::json> ModelStandin::requests() const {
  std::vector<nlohmann::json> out;
  std::ifstream in(dir_.path() / "log.ndjson");
  // Each log line is one JSON request; a malformed line throws from parse.
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

fs::path standin_program() { return build_dir() / "tools" / "model-standin"; }
fs::path standin_runtime() { return build_dir() / "standin-runtime" / "ollama-rt"; }

// The temporary socket closes at the end of this expression, so the port is free but another
// program may take it before it is used.
uint16_t free_loopback_port() { return RefusingPort().port(); }

// SOCK_CLOEXEC keeps this socket out of spawned children. The zeroed port lets bind take any free
// one, which getsockname then reads back.
RefusingPort::RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd_);
    throw std::runtime_error("no free loopback port");
  }
  port_ = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() { close(fd_); }

int run_program(const std::string& program, const std::vector<std::string>& args) {
  pid_t pid;
  auto argv = argv_of(program, args);
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A failed waitpid or a child ended by a signal also gives -1, just like a failure to start.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vantorel::test
