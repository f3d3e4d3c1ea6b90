#pragma once
// Page images from a pool of render processes (the `vt-render` executable). Each worker
// maps the run's PDF from a sealed in-memory file and renders the pages it is handed, one
// at a time, so that no page waits behind a slow one while another worker is free; the run
// takes the results in page order whatever order they arrive in. A worker that crashes,
// hangs past the time-out or sends what cannot be read is ended: the page it was on is
// tried once more by another worker and otherwise reported with its page's error text, and
// pages no worker is left to render fall to the caller.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pdf/page.h"
#include "pdf/render.h"

namespace vantorel::pdf::render_pool {

using Cancelled = std::function<bool()>;

struct Options {
  std::string program;  // the worker executable
  unsigned workers = 1;
  std::chrono::milliseconds page_timeout{30'000};
  uint64_t memory_limit = uint64_t{2} << 30;  // address space of each worker, bytes
  std::vector<std::string> environment;       // extra "NAME=value" entries for the workers
};

// min(pages, available cores - 1, 6): 0 on one core, where rendering stays in-process.
unsigned worker_count(uint32_t pages);
// A share of the machine's memory for each of `workers`, at most 2 GB.
uint64_t memory_limit(unsigned workers);
// VANTOREL_RENDER_WORKER, else `vt-render` beside the running executable, else the build's
// own; nothing when none of them is there.
std::optional<std::string> worker_program();

class Pool {
 public:
  // Nothing when no worker could be started.
  static std::unique_ptr<Pool> start(ByteView pdf, float scale, uint32_t pages, Options options);
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool();

  // Reads what the workers have sent and hands out more pages, without waiting.
  void pump() { step(std::chrono::milliseconds(0)); }
  // The page's result (index from 0), waiting for it; nothing when no worker is left to
  // render it or the run was cancelled, and the caller renders it.
  std::optional<Result<RenderedPage>> take(uint32_t index, const Cancelled& cancelled);
  // Ends every worker at once.
  void stop();
  // The workers' process ids, ended ones left out.
  std::vector<pid_t> workers() const;

 private:
  struct Worker;
  explicit Pool(uint32_t pages, Options options);
  void step(std::chrono::milliseconds wait);
  void dispatch();
  void receive(Worker& w);
  [[nodiscard]] bool take_frame(Worker& w);
  void fail(Worker& w, const std::string& why);
  bool any_alive() const;

  Options options_;
  std::vector<Worker> workers_;
  std::set<uint32_t> pending_;  // pages not yet handed to a worker
  std::vector<std::optional<Result<RenderedPage>>> results_;
  std::vector<uint8_t> attempts_;
};

}  // namespace vantorel::pdf::render_pool
