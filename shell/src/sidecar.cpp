// Stand-in until the engine set-up lands: nothing is started, and the status says so.
#include "sidecar.h"

#include "engine.h"

namespace vantorel::sidecar {

void run_setup(const App&, std::shared_ptr<EngineSlot>) {}

void kill_orphan_runners() {}

Json status() {
  return Json{{"stage", 0},        {"engineDone", 0}, {"engineTotal", 0},
              {"ollama", false},   {"modelReady", false}, {"modelDone", 0},
              {"modelTotal", 0},   {"error", "the analysis engine set-up is not built yet"},
              {"parser", engine::kParser}, {"ramGb", 16}};
}

}  // namespace vantorel::sidecar
