#include "platform/process.h"

#include <signal.h>

namespace vantorel::process {

Child& Child::operator=(Child&& other) noexcept {
  pid_ = other.pid_;
  other.pid_ = -1;
  return *this;
}

bool Child::kill() const { return pid_ > 0 && ::kill(pid_, SIGKILL) == 0; }

}  // namespace vantorel::process
