#pragma once
// Child processes the shell starts and must stop again.
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.h"

namespace vantorel::process {

// A handle to one started child; moving it moves the ownership.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Sends SIGKILL; false when there is no such child any more.
  bool kill() const;
  // Once the child has ended: its exit status (-1 when a signal ended it); it is then
  // reaped and this handle owns nothing. Nothing while it runs.
  std::optional<int> ended();

 private:
  pid_t pid_ = -1;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// Starts `program` with `args`, the inherited environment plus `extra_env`, and
// standard input and output on /dev/null. The error is the reason it could not start.
[[nodiscard]] Result<Child> spawn(const std::string& program, const std::vector<std::string>& args, const Env& extra_env);

struct Finished {
  int status = -1;  // exit status, -1 when ended by a signal
  std::string out;  // standard output, when asked for
};
// Runs `program` to its end (standard error discarded); nothing when it could not start.
std::optional<Finished> run(const std::string& program, const std::vector<std::string>& args,
                            bool capture_output = false);

// Hands a link to the desktop's handler (xdg-open) and returns without waiting; a
// thread of its own reaps the child. The link is the handler's only argument, as
// given: no shell ever sees it. The error is the reason it could not start.
[[nodiscard]] Status open_link(const std::string& link);
// Replaces the handler program (found on PATH when it has no "/"), so tests start no browser.
void set_link_opener(std::string program);

}  // namespace vantorel::process
