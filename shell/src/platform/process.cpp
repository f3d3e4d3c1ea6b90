#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace vantorel::process {

Child& Child::operator=(Child&& other) noexcept {
  pid_ = other.pid_;
  other.pid_ = -1;
  return *this;
}

bool Child::kill() const { return pid_ > 0 && ::kill(pid_, SIGKILL) == 0; }

std::optional<int> Child::ended() {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  pid_t got = 0;
  while ((got = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got != pid_) return std::nullopt;
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

struct Actions {
  posix_spawn_file_actions_t fa;
  Actions() { posix_spawn_file_actions_init(&fa); }
  ~Actions() { posix_spawn_file_actions_destroy(&fa); }
  void null(int fd, int flags) { posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", flags, 0); }
};

std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The inherited environment with `extra` replacing variables of the same name.
std::vector<std::string> environment_with(const Env& extra) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, _] : extra) replaced = replaced || (entry.starts_with(name) && entry.size() > name.size() &&
                                                                entry[name.size()] == '=');
    if (!replaced) out.emplace_back(entry);
  }
  for (const auto& [name, value] : extra) out.push_back(name + "=" + value);
  return out;
}

struct Opener {
  std::mutex mu;
  std::string program = "xdg-open";
};

Opener& opener() {
  static auto* o = new Opener;  // never destroyed: a late open may still read it
  return *o;
}

void reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Status open_link(const std::string& link) {
  std::string program;
  {
    std::lock_guard lock(opener().mu);
    program = opener().program;
  }
  Actions actions;
  actions.null(0, O_RDONLY);
  actions.null(1, O_WRONLY);
  actions.null(2, O_WRONLY);
  const std::vector<std::string> args{link};  // argv points into it
  auto argv = argv_of(program, args);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, program.c_str(), &actions.fa, nullptr, argv.data(), environ);
  if (rc != 0) return fail(std::strerror(rc));
  try {
    std::thread(reap, pid).detach();
  } catch (const std::system_error&) {
    reap(pid);  // no thread to spare: wait here rather than leave a zombie
  }
  return {};
}

void set_link_opener(std::string program) {
  std::lock_guard lock(opener().mu);
  opener().program = std::move(program);
}

Result<Child> spawn(const std::string& program, const std::vector<std::string>& args, const Env& extra_env) {
  Actions actions;
  actions.null(0, O_RDONLY);
  actions.null(1, O_WRONLY);
  actions.null(2, O_WRONLY);
  auto env = environment_with(extra_env);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  auto argv = argv_of(program, args);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions.fa, nullptr, argv.data(), envp.data());
  if (rc != 0) return fail(std::strerror(rc));
  return Child(pid);
}

std::optional<Finished> run(const std::string& program, const std::vector<std::string>& args, bool capture_output) {
  int pipe_fds[2] = {-1, -1};
  if (capture_output && pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  Actions actions;
  actions.null(0, O_RDONLY);
  if (capture_output)
    posix_spawn_file_actions_adddup2(&actions.fa, pipe_fds[1], 1);
  else
    actions.null(1, O_WRONLY);
  actions.null(2, O_WRONLY);
  auto argv = argv_of(program, args);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions.fa, nullptr, argv.data(), environ);
  if (capture_output) close(pipe_fds[1]);
  Finished done;
  if (rc == 0 && capture_output) {
    char buf[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      done.out.append(buf, static_cast<size_t>(n));
    }
  }
  if (capture_output) close(pipe_fds[0]);
  if (rc != 0) return std::nullopt;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  done.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return done;
}

}  // namespace vantorel::process
