/*
 * Thread pools that start detached workers on demand up to a cap and run posted tasks in posting
 * order. Workers share State by shared_ptr, so it outlives the Pool; the destructor sets closing,
 * and workers leave once the queue is empty. run_off_main runs work on the blocking pool, turns
 * exceptions into errors, and calls done on the worker.
 */
#include "pools.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "threads.h"
#include "util/diag.h"

namespace vantorel::pools {

struct Pool::State {
  std::mutex mu;
  std::condition_variable ready;
  std::deque<std::function<void()>> queue;
  size_t max_threads = 1;
  size_t threads = 0;
  size_t idle = 0;
  bool closing = false;
};

namespace {

void work(const std::shared_ptr<Pool::State>& s) {
  std::unique_lock lock(s->mu);
  for (;;) {
    ++s->idle;
    s->ready.wait(lock, [&] { return s->closing || !s->queue.empty(); });
    --s->idle;
    // With closing set, queued tasks still run; a worker leaves only when it wakes to an empty
    // queue.
    if (s->queue.empty()) return;  // closing
    auto task = std::move(s->queue.front());
    s->queue.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      diag::line("shell", "pool task ended abnormally: " + threads::current_exception_text());
    }
    task = nullptr;  // release what the task holds before sleeping again
    lock.lock();
  }
}

}  // namespace

Pool::Pool(size_t max_threads) : state_(std::make_shared<State>()) {
  // A maximum of 0 becomes 1.
  state_->max_threads = max_threads < 1 ? 1 : max_threads;
}

Pool::~Pool() {
  std::lock_guard lock(state_->mu);
  state_->closing = true;
  state_->ready.notify_all();
}

void Pool::post(std::function<void()> task) {
  std::lock_guard lock(state_->mu);
  state_->queue.push_back(std::move(task));
  // A thread starts only when idle workers are fewer than queued tasks and the cap allows: 1 idle,
  // 2 queued, 2 of 4 threads running starts a third.
  if (state_->idle < state_->queue.size() && state_->threads < state_->max_threads) {
    try {
      std::thread([s = state_] { work(s); }).detach();
    } catch (const std::system_error&) {
      threads::fatal("failed to spawn thread");
    }
    ++state_->threads;
  }
  state_->ready.notify_one();
}

// Never destroyed: detached threads may still post while the process exits.
Pool& async_pool() {
  static auto* p = new Pool(4);
  return *p;
}

Pool& blocking_pool() {
  static auto* p = new Pool(32);
  return *p;
}

void run_off_main(Blocking work, Done done) {
  blocking_pool().post([work = std::move(work), done = std::move(done)] {
    Result<Json> out;
    try {
      out = work();
    } catch (...) {
      out = fail("model task failed: " + threads::current_exception_text());
    }
    done(std::move(out));
  });
}

}  // namespace vantorel::pools
