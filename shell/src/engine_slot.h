#pragma once
// The model-server children of this process: filled by the engine set-up, drained
// by the exit hook. One instance lives for the whole process.
#include <mutex>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace vantorel {

class EngineSlot {
 public:
  void push(process::Child child) {
    std::lock_guard lock(mu_);
    children_.push_back(std::move(child));
  }
  // Takes every child out; the list is left empty.
  std::vector<process::Child> drain() {
    std::lock_guard lock(mu_);
    return std::exchange(children_, {});
  }

 private:
  std::mutex mu_;
  std::vector<process::Child> children_;
};

}  // namespace vantorel
