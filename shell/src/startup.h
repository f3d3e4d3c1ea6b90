#pragma once
// Start-up pieces that need no window: the context thread, the set-up hook and the
// exit hook. main.cpp runs them in order around the window's event loop.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app.h"
#include "context.h"
#include "engine_slot.h"

namespace vantorel::startup {

inline constexpr size_t kContextStack = 8 * 1024 * 1024;

// Builds the context on a new thread with an 8 MiB stack and waits for it. A failure
// there writes one line on standard error and exits with status 101.
context::Context build_context(const std::function<Result<context::Context>()>& make = context::generate);

// The first of exe-folder/"../Frameworks" and resources/"lib" holding libpdfium.so,
// exactly as joined.
std::optional<std::filesystem::path> pdfium_dir(const std::optional<std::filesystem::path>& exe,
                                                const std::optional<std::filesystem::path>& resources);

// Points the PDF binding at its library and starts the engine set-up thread.
void setup_hook(const App& app, std::shared_ptr<EngineSlot> slot);
// Kills every model-server child, then any left-over runner.
void exit_hook(EngineSlot& slot);

}  // namespace vantorel::startup
