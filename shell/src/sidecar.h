#pragma once
// The local model server: its set-up, its status and the clean-up of left-over runners.
#include <memory>

#include "app.h"
#include "engine_slot.h"
#include "util/json.h"

namespace vantorel::sidecar {

// Runs the whole set-up on the calling thread; its outcome shows in status().
void run_setup(const App& app, std::shared_ptr<EngineSlot> slot);
// Ends model runner processes left over from an earlier run.
void kill_orphan_runners();
// The "engine_status" answer.
Json status();

}  // namespace vantorel::sidecar
