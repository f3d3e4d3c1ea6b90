#pragma once
// The 21 commands of the front end: names, argument decoding, execution kinds and
// answers. The window and the in-process host both dispatch through this table.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app.h"
#include "args.h"
#include "engine_slot.h"
#include "util/json.h"
#include "util/result.h"

namespace vantorel::commands {

enum class Kind {
  main,    // runs inside the call, on the dispatching (main) thread
  thread,  // starts one detached worker thread and answers null at once
  async,   // a task on the async pool; its blocking work runs on the blocking pool
};

// What a command reaches: the application handle and the managed engine slot.
struct Env {
  App app;
  std::shared_ptr<EngineSlot> slot;
};

using Answer = Result<Json>;
// Called exactly once, possibly from another thread.
using Reply = std::function<void(Answer)>;
// The decoded operation, ready to run where its kind says.
using Run = std::move_only_function<Answer()>;
using Handler = Result<Run> (*)(const Env& env, Args& args);

struct Command {
  std::string_view name;
  Kind kind;
  Handler decode;
};

std::span<const Command> table();
const Command* find(std::string_view name);

std::string unknown_command(std::string_view name);

// Decodes the arguments, runs the command by its kind and answers through reply.
void dispatch(const Env& env, std::string_view name, const Json& args, Reply reply);

}  // namespace vantorel::commands
