#pragma once
// The async runtime of the commands: a small pool for the tasks and a separate,
// larger pool for their blocking work (HTTP and model calls), so a slow request
// never holds up the task threads. Both live until the process ends.
#include <cstddef>
#include <functional>
#include <memory>

#include "util/json.h"
#include "util/result.h"

namespace vantorel::pools {

class Pool {
 public:
  // Threads are started on demand, up to max_threads, and then kept.
  explicit Pool(size_t max_threads);
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool();

  // Runs the task on a pool thread; anything it throws is caught and logged.
  void post(std::function<void()> task);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

Pool& async_pool();
Pool& blocking_pool();

using Blocking = std::function<Result<Json>()>;
using Done = std::function<void(Result<Json>)>;

// Runs work on the blocking pool and hands its result to done (on that pool).
// Work that ends abnormally gives "model task failed: {message}".
void run_off_main(Blocking work, Done done);

}  // namespace vantorel::pools
