#pragma once
// The local model server: finding or fetching its runtime, starting it on the
// loopback port, pulling the models the readers need, and its status.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app.h"
#include "engine_slot.h"
#include "platform/process.h"
#include "util/json.h"
#include "util/result.h"

namespace vantorel::sidecar {

// The product's loopback port; tests pass a free port of their own.
inline constexpr uint16_t kPort = 11435;

// Progress and the last failure of the set-up, shared by the set-up thread, the
// model thread and the status command. Counters and the stage keep their values
// across a retry; `error` is cleared when a set-up starts.
struct SetupState {
  std::atomic<uint64_t> engine_done{0};
  std::atomic<uint64_t> engine_total{0};
  std::atomic<uint64_t> model_done{0};
  std::atomic<uint64_t> model_total{0};
  std::atomic<uint8_t> stage{0};  // 0 not begun, 1 downloading, 2 unpacking or copying, 3 starting the server
  std::atomic<bool> running{false};
  std::atomic<bool> model_ready{false};
  std::atomic<uint16_t> port{kPort};  // where the server is started and probed

  void set_runtime(std::filesystem::path dir);
  std::optional<std::filesystem::path> runtime() const;

  void set_error(std::string text);
  void clear_error();
  std::optional<std::string> error() const;

 private:
  mutable std::mutex error_mu_;  // guards error_ and runtime_
  std::optional<std::string> error_;
  std::optional<std::filesystem::path> runtime_;  // the folder the server was last started from
};

// The process-wide instance.
std::shared_ptr<SetupState> state();

// Where the runtime is looked for: the cache folder and the application's resources.
struct Folders {
  std::optional<std::filesystem::path> cache;
  std::optional<std::filesystem::path> resources;
};
Folders platform_folders();

// Runs the whole set-up on the calling thread; its outcome shows in state().
// A set-up started while another runs returns at once.
void run_setup(const App& app, std::shared_ptr<EngineSlot> slot);
void run_setup(const Folders& folders, EngineSlot& slot, uint16_t port = kPort);

// Both the server and its model runner are regular files in `dir`.
bool runtime_ready(const std::filesystem::path& dir);
// The record beside a runtime in the cache ("ollama-rt.record.json"): the digest of the
// archive it came from (empty for a copy of the resources' runtime) and the size of
// every file. Written last when a runtime is put in place.
std::filesystem::path record_path(const std::filesystem::path& runtime);
[[nodiscard]] Status record_runtime(const std::filesystem::path& runtime, std::string_view archive_digest);
// Ready, recorded, from the expected archive (when both digests are known) and with
// every recorded file whole: a runtime cut short or left half unpacked is not.
bool runtime_intact(const std::filesystem::path& runtime, std::string_view expected_archive);
// Drops the record, so the next set-up fetches or copies the runtime again.
void forget_runtime(const std::filesystem::path& runtime);
[[nodiscard]] Status copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);
// A connection to 127.0.0.1:`port` succeeds within 300 ms.
bool port_open(uint16_t port);
// A TCP socket whose peer is itself (a connect that picked its own target port).
bool connected_to_itself(int fd);
// Frees the set-up's port, starts the server from `runtime`, waits for it and starts the model thread.
std::optional<process::Child> start_ollama(const std::filesystem::path& runtime, std::shared_ptr<SetupState> st);
// Ends processes left over from an earlier run of this runtime: only those whose
// executable lies inside `runtime`, never another program's.
void kill_orphan_runners(const std::filesystem::path& runtime);

// The "engine_status" answer.
Json status();

}  // namespace vantorel::sidecar
