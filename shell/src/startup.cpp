/*
 * Holds the start-up steps run around the window's event loop: building the context on a big-stack
 * thread, pointing the PDF binding at its library and starting the engine set-up, and at exit
 * killing the server children and any runner left from the runtime start_ollama recorded.
 */
#include "startup.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "library.h"
#include "platform/paths.h"
#include "sidecar.h"
#include "threads.h"
#include "util/diag.h"

namespace vantorel::startup {
namespace fs = std::filesystem;
namespace {

struct ContextJob {
  const std::function<Result<context::Context>()>* make;
  Result<context::Context> out = fail("not built");
};

void* build_on_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->out = (*job->make)();
  } catch (...) {
    job->out = fail(threads::current_exception_text());
  }
  return nullptr;
}

}  // namespace

context::Context build_context(const std::function<Result<context::Context>()>& make) {
  // job lives on this stack and is read only after pthread_join, so the thread's pointer to it
  // stays valid.
  ContextJob job{&make};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_on_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) threads::fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.out) {
    diag::line("shell", "the generated application context failed during creation: " + job.out.error());
    // _exit skips exit handlers and stream flushing, so buffered output is flushed by hand first.
    std::fflush(nullptr);
    _exit(101);
  }
  return std::move(*job.out);
}

std::optional<fs::path> pdfium_dir(const std::optional<fs::path>& exe, const std::optional<fs::path>& resources) {
  std::vector<fs::path> candidates;
  if (exe && exe->has_parent_path()) candidates.push_back(exe->parent_path() / "../Frameworks");
  if (resources) candidates.push_back(*resources / "lib");
  for (const auto& dir : candidates) {
    std::error_code ec;
    if (fs::exists(dir / "libpdfium.so", ec)) return dir;
  }
  return std::nullopt;
}

void setup_hook(const App& app, std::shared_ptr<EngineSlot> slot) {
  library::remove_stale_temporaries();  // before any run can save
  if (auto dir = pdfium_dir(paths::exe_path(), paths::resource_dir()))
    setenv("VANTOREL_PDFIUM_DIR", dir->c_str(), 1);  // before any analysis thread reads it
  // app is copied and slot moved into the thread, which keeps both alive after the hook returns.
  threads::spawn_detached("engine set-up", [app, slot = std::move(slot)] { sidecar::run_setup(app, slot); });
}

void exit_hook(EngineSlot& slot) {
  for (auto& child : slot.drain()) (void)child.kill();  // a child that already ended is fine
  if (auto runtime = sidecar::state()->runtime()) sidecar::kill_orphan_runners(*runtime);
}

}  // namespace vantorel::startup
