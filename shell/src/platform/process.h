#pragma once
// Child processes the shell starts and must stop again.
#include <sys/types.h>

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

 private:
  pid_t pid_ = -1;
};

}  // namespace vantorel::process
