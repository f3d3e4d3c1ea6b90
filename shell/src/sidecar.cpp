/*
 * Brings up the local model server in the background and reports its progress. run_setup refuses
 * overlapping runs; setup_body clears half-made staging folders, chooses a runtime (the resources'
 * one in place, a cache copy of it, a cached one whose record still matches, or a fresh download)
 * and starts the server. Cache runtimes are built in a staging folder, renamed into place and
 * recorded last, and runtime_intact checks that record on later runs. start_ollama frees the port
 * only from this runtime's processes, spawns the server, waits for the port and leaves model pulls
 * to a detached thread; all of them write the SetupState that status() reads.
 */
#include "sidecar.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "models/llm.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "run/engine.h"
#include "threads.h"
#include "util/diag.h"
#include "util/fetch.h"
#include "util/files.h"
#include "util/unicode.h"

namespace vantorel::sidecar {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace {

struct ModelEntry {
  const char* name;
  uint64_t bytes;  // expected size, for the overall progress before the server reports it
};
// Missing models are pulled in this order; a table byte count only enters model_total while its
// model is still queued behind the one being pulled.
constexpr std::array<ModelEntry, 2> kModelTable{{{"gemma4:12b", 7'560'000'000}, {"glm-ocr:q8_0", 1'820'000'000}}};
constexpr const char* kMainModel = "gemma4:12b";

// Names inside a runtime folder: the server and the first runner must both be regular files for
// runtime_ready, while the alternative runner is only made executable when present.
constexpr const char* kRuntimeName = "ollama-rt";
constexpr const char* kServerFile = "ollama";
constexpr const char* kRunnerFile = "lib/ollama/llama-server";
constexpr const char* kRunnerAltFile = "lib/ollama/llama-server.bin";
constexpr const char* kArchiveName = "sidecar.tar.gz";
// A runtime is unpacked or copied here first and renamed into place only when whole.
constexpr std::string_view kStagingPrefix = ".staging-";

bool regular_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool has_white_space(std::string_view text) {
  bool found = false;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) { found = found || util::is_white_space(c); });
  return found;
}

// Current bits OR 0o755 where any of them is missing; failures are ignored.
void make_executable(const fs::path& p) {
  std::error_code ec;
  if (!fs::exists(p, ec)) return;
  auto perms = fs::status(p, ec).permissions();
  if (ec) return;
  // Example: 0640 lacks some wanted bits, so it becomes 0640 | 0755 = 0775; 0755 or 0777 already
  // hold them and are left alone.
  constexpr auto kWanted = static_cast<fs::perms>(0755);
  if ((perms & kWanted) != kWanted) fs::permissions(p, perms | kWanted, fs::perm_options::replace, ec);
}

// --- freeing the port -------------------------------------------------------

// A positive decimal pid other than our own.
std::optional<pid_t> listener_pid(std::string_view piece) {
  // At most nine digits, so pid * 10 + digit stays below 10^9 and cannot overflow; leading zeros
  // are accepted, as in "007" giving 7.
  if (piece.empty() || piece.size() > 9) return std::nullopt;
  pid_t pid = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  // Zero is refused because kill(0, ...) would signal the whole process group, and our own pid so
  // the set-up never kills itself.
  if (pid <= 0 || pid == getpid()) return std::nullopt;
  return pid;
}

std::optional<fs::path> executable_of(pid_t pid) {
  std::error_code ec;
  fs::path exe = fs::read_symlink(fmt::format("/proc/{}/exe", pid), ec);
  if (ec) return std::nullopt;
  std::string text = exe.string();
  constexpr std::string_view kDeleted = " (deleted)";  // replaced since it started
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return fs::path(text);
}

bool inside(const fs::path& file, const fs::path& dir) {
  std::error_code ec;
  fs::path f = fs::weakly_canonical(file, ec);
  if (ec) return false;
  fs::path d = fs::weakly_canonical(dir, ec);
  if (ec) return false;
  // Compares whole path components, not text: /c/engine/ollama-rt/lib/x is inside
  // /c/engine/ollama-rt, but /c/engine/ollama-rt2/x is not, even though its text starts the same.
  auto [di, fi] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
  return di == d.end();
}

bool wait_port_closed(uint16_t port) {
  for (int i = 0; i < 10; ++i) {
    if (!port_open(port)) return true;
    std::this_thread::sleep_for(300ms);
  }
  return false;
}

// Ends listeners on the port that run from this runtime. Another program's
// listener is never touched: the answer is then false.
bool free_port(const fs::path& runtime, uint16_t port) {
  // lsof -t prints only process ids, here of those listening on the TCP port; a failed run skips
  // the kills and leaves the answer to the probe below.
  auto lsof = process::run("/usr/bin/lsof", {"-ti", fmt::format("tcp:{}", port), "-sTCP:LISTEN"}, true);
  bool killed = false;
  if (lsof) {
    for (auto piece : util::words(util::make_valid_utf8(lsof->out))) {
      auto pid = listener_pid(piece);
      if (!pid) continue;
      auto exe = executable_of(*pid);
      if (exe && inside(*exe, runtime)) {
        killed = ::kill(*pid, SIGKILL) == 0 || killed;
      } else {
        // The first listener that is not ours, or whose executable cannot be read, ends the search
        // at once; listeners of ours killed before it stay killed.
        return false;
      }
    }
  }
  // After a kill, wait for the port to close; with nothing killed, succeed only if nothing
  // answers, so a listener lsof did not list still counts as in use.
  return killed ? wait_port_closed(port) : !port_open(port);
}

// --- the model thread -------------------------------------------------------

void ensure_models(const std::string& url, std::shared_ptr<SetupState> st) {
  std::vector<ModelEntry> missing;
  for (const auto& m : kModelTable)
    if (!llm::model_present(url, m.name)) missing.push_back(m);
  bool main_missing = std::any_of(missing.begin(), missing.end(),
                                  [](const ModelEntry& m) { return std::string_view(m.name) == kMainModel; });
  if (!main_missing) {
    // The readers can work already; the rest comes quietly.
    st->model_ready.store(true);
    for (const auto& m : missing) (void)llm::pull_model(url, m.name, [](uint64_t, uint64_t) {});
    return;
  }
  uint64_t done = 0;
  for (size_t i = 0; i < missing.size(); ++i) {
    // Example with both models missing: while the first pulls and the server reports a total of
    // 7.6e9, model_total is 0 + 7.6e9 + 1.82e9; afterwards done is 7.6e9 and the second model's
    // figures are added on top of it.
    uint64_t still_to_come = 0;
    for (size_t j = i + 1; j < missing.size(); ++j) still_to_come += missing[j].bytes;
    uint64_t last_total = 0;  // stays 0 when the server reports no progress
    auto pulled = llm::pull_model(url, missing[i].name, [&](uint64_t completed, uint64_t total) {
      st->model_done.store(done + completed, std::memory_order_relaxed);
      st->model_total.store(done + total + still_to_come, std::memory_order_relaxed);
      last_total = total;
    });
    if (!pulled) {
      st->set_error(pulled.error());
      st->model_ready.store(false);
      return;
    }
    // done grows by the server's last reported total, not the table's figure, so the next model's
    // progress starts where the real one ended.
    done += last_total;
  }
  st->model_ready.store(true);
}

// --- finding the runtime ----------------------------------------------------

struct Layout {
  fs::path engine;
  fs::path cache_runtime;
  fs::path archive;
  std::optional<fs::path> resource_runtime;
};

// The VANTOREL_ENGINE_SHA256 variable, when set, overrides the built-in digest; the record and
// runtime_intact use it trimmed.
std::string expected_archive_digest() {
  return diag::env("VANTOREL_ENGINE_SHA256").value_or(VT_ENGINE_SHA256);
}

// Half-made runtimes of a set-up that was cut short.
void remove_staging(const fs::path& engine) {
  std::error_code ec;
  for (fs::directory_iterator it(engine, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with(kStagingPrefix)) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
}

[[nodiscard]] Result<fs::path> make_staging(const fs::path& engine) {
  std::error_code ec;
  fs::create_directories(engine, ec);
  if (ec) return fail(fmt::format("create {}: {}", engine.string(), ec.message()));
  // mkdtemp replaces the six X's with unique characters and creates the folder, so staging folders
  // never collide and all carry kStagingPrefix for remove_staging.
  std::string dir = (engine / (std::string(kStagingPrefix) + "XXXXXX")).string();
  if (!::mkdtemp(dir.data())) return fail(fmt::format("create {}: {}", dir, std::strerror(errno)));
  return fs::path(dir);
}

// Puts a whole staged runtime in place of the cache's one and records it; the record
// goes first and comes back last, so a runtime without one is never trusted.
[[nodiscard]] Status install(const fs::path& staged, const Layout& l, std::string_view archive_digest) {
  // The old runtime is removed first because rename cannot replace a non-empty folder; an absent
  // one is no error, so a first install takes the same path.
  forget_runtime(l.cache_runtime);
  std::error_code ec;
  fs::remove_all(l.cache_runtime, ec);
  if (!ec) fs::rename(staged, l.cache_runtime, ec);
  if (ec) return fail(fmt::format("install {}: {}", l.cache_runtime.string(), ec.message()));
  util::files::sync_folder(l.engine);
  return record_runtime(l.cache_runtime, archive_digest);
}

// Runs `fill` on a fresh staging folder, installs what it left under the runtime's name,
// and removes the staging folder whatever happened.
template <class Fill>
[[nodiscard]] Status staged_install(const Layout& l, std::string_view archive_digest, Fill fill) {
  auto staging = make_staging(l.engine);
  if (!staging) return fail(staging.error());
  Status done = fill(*staging / kRuntimeName);
  if (done) done = install(*staging / kRuntimeName, l, archive_digest);
  std::error_code ec;
  fs::remove_all(*staging, ec);
  return done;
}

[[nodiscard]] Status unpack(const Layout& l, std::string_view archive_digest) {
  return staged_install(l, archive_digest, [&](const fs::path& runtime) -> Status {
    // tar extracts into the staging folder, so the archive must hold a top-level folder named
    // ollama-rt for runtime_ready to find the server and runner in it.
    auto tar = process::run("/usr/bin/tar", {"xzf", l.archive.string(), "-C", runtime.parent_path().string()});
    if (!tar || tar->status != 0 || !runtime_ready(runtime)) return fail("the analysis engine could not be unpacked");
    return {};
  });
}

[[nodiscard]] Result<fs::path> download_runtime(const Layout& l, SetupState& st) {
  st.stage.store(1, std::memory_order_relaxed);
  std::string url = diag::env("VANTOREL_ENGINE_URL").value_or(VT_ENGINE_URL);
  std::string digest = expected_archive_digest();
  auto got = fetch::download_file_checked(url, l.archive, digest, [&](uint64_t done, uint64_t total) {
    st.engine_done.store(done, std::memory_order_relaxed);
    st.engine_total.store(total, std::memory_order_relaxed);
  });
  if (!got) return fail(got.error());
  st.stage.store(2, std::memory_order_relaxed);
  // The recorded digest is trimmed; the archive is deleted whether unpacking worked or not, so a
  // failed set-up downloads it again.
  auto unpacked = unpack(l, util::trim(digest));
  std::error_code ec;
  fs::remove(l.archive, ec);
  if (!unpacked) return fail(unpacked.error());
  return l.cache_runtime;
}

[[nodiscard]] Result<fs::path> choose_runtime(const Layout& l, SetupState& st) {
  if (l.resource_runtime && runtime_ready(*l.resource_runtime)) {
    // A path with white space in it is copied out once and used from the cache.
    if (!has_white_space(l.resource_runtime->string())) return *l.resource_runtime;
    // An empty expected digest skips the digest comparison, so a cache runtime that came from a
    // download also passes here and is reused.
    if (!runtime_intact(l.cache_runtime, "")) {
      st.stage.store(2, std::memory_order_relaxed);
      auto copied = staged_install(l, "", [&](const fs::path& runtime) { return copy_tree(*l.resource_runtime, runtime); });
      if (!copied) return fail(copied.error());
    }
    return l.cache_runtime;
  }
  // A cache copy of the resources' runtime records an empty digest, which also skips the
  // comparison and passes here when its files are whole.
  if (runtime_intact(l.cache_runtime, expected_archive_digest())) return l.cache_runtime;
  std::error_code ec;
  if (fs::exists(l.cache_runtime, ec))
    diag::line("engine", "the runtime in the cache is incomplete or from another release: it is fetched again");
  return download_runtime(l, st);
}

void setup_body(const Folders& folders, EngineSlot& slot, const std::shared_ptr<SetupState>& st) {
  if (!folders.cache) return st->set_error("no cache directory available");
  Layout l;
  l.engine = *folders.cache / "engine";
  l.cache_runtime = l.engine / kRuntimeName;
  l.archive = *folders.cache / kArchiveName;
  if (folders.resources) l.resource_runtime = *folders.resources / kRuntimeName;
  remove_staging(l.engine);
  auto runtime = choose_runtime(l, *st);
  if (!runtime) return st->set_error(runtime.error());

  st->stage.store(3, std::memory_order_relaxed);
  if (!regular_file(*runtime / kServerFile)) return;
  for (auto file : {kServerFile, kRunnerFile, kRunnerAltFile}) make_executable(*runtime / file);
  if (auto child = start_ollama(*runtime, st)) slot.push(std::move(*child));
}

}  // namespace

void SetupState::set_error(std::string text) {
  std::lock_guard lock(error_mu_);
  error_ = std::move(text);
}

void SetupState::clear_error() {
  std::lock_guard lock(error_mu_);
  error_.reset();
}

std::optional<std::string> SetupState::error() const {
  std::lock_guard lock(error_mu_);
  return error_;
}

void SetupState::set_runtime(fs::path dir) {
  std::lock_guard lock(error_mu_);
  runtime_ = std::move(dir);
}

std::optional<fs::path> SetupState::runtime() const {
  std::lock_guard lock(error_mu_);
  return runtime_;
}

std::shared_ptr<SetupState> state() {
  static auto* st = new std::shared_ptr<SetupState>(std::make_shared<SetupState>());  // outlives detached threads
  return *st;
}

Folders platform_folders() { return {paths::cache_dir(), paths::resource_dir()}; }

namespace {
// VANTOREL_ENGINE_PORT moves the server off the product's port, so the window's
// own tests never meet a running application's server.
uint16_t configured_port() {
  const char* text = std::getenv("VANTOREL_ENGINE_PORT");
  if (!text || !*text) return kPort;
  unsigned value = 0;
  // Example: 8080 gives 8080; 80x stops parsing at x and falls back to kPort, as do 0, 70000 and
  // -1, which from_chars into unsigned rejects.
  auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
  if (ec != std::errc{} || *end != '\0' || value == 0 || value > 65535) return kPort;
  return static_cast<uint16_t>(value);
}
}  // namespace

void run_setup(const App&, std::shared_ptr<EngineSlot> slot) { run_setup(platform_folders(), *slot, configured_port()); }

void run_setup(const Folders& folders, EngineSlot& slot, uint16_t port) {
  auto st = state();
  // exchange returns the previous flag: a second caller sees true and returns without touching the
  // first run's error or port.
  if (st->running.exchange(true)) return;  // one set-up at a time
  st->port.store(port);
  st->clear_error();
  setup_body(folders, slot, st);
  st->running.store(false, std::memory_order_release);
}

bool runtime_ready(const fs::path& dir) { return regular_file(dir / kServerFile) && regular_file(dir / kRunnerFile); }

fs::path record_path(const fs::path& runtime) {
  // Example: /c/engine/ollama-rt gives /c/engine/ollama-rt.record.json, beside the folder, so the
  // record is not among the files it lists and does not move with a renamed folder.
  return runtime.parent_path() / (runtime.filename().string() + ".record.json");
}

Status record_runtime(const fs::path& runtime, std::string_view archive_digest) {
  Json files = Json::object();
  std::error_code ec;
  // Symlinks and non-regular entries are skipped; keys are paths relative to the runtime with
  // forward slashes, such as lib/ollama/llama-server, and values are sizes only, not contents.
  for (fs::recursive_directory_iterator it(runtime, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (it->is_symlink(ignored) || !it->is_regular_file(ignored)) continue;
    files[fs::relative(it->path(), runtime, ignored).generic_string()] = it->file_size(ignored);
  }
  if (ec) return fail(fmt::format("read {}: {}", runtime.string(), ec.message()));
  Json record{{"archive", std::string(archive_digest)}, {"files", std::move(files)}};
  return util::files::replace(record_path(runtime), util::dump_pretty(record) + "\n", 0644);
}

bool runtime_intact(const fs::path& runtime, std::string_view expected_archive) {
  if (!runtime_ready(runtime)) return false;
  std::ifstream in(record_path(runtime), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto record = util::parse_json(text);
  if (!record || !record->is_object()) return false;
  const std::string archive = record->value("archive", "");
  expected_archive = util::trim(expected_archive);
  // Digests are compared ignoring ASCII case and only when both are known: abc and ABC match, and
  // an empty side on either skips the check.
  if (!archive.empty() && !expected_archive.empty() && !util::equal_ascii_ci(archive, expected_archive)) return false;
  auto files = record->find("files");
  if (files == record->end() || !files->is_object() || files->empty()) return false;
  for (const auto& [name, size] : files->items()) {
    std::error_code ec;
    const fs::path file = runtime / name;
    // symlink_status makes a link in place of a recorded file fail, as does any size that differs
    // from the recorded one.
    if (!size.is_number_unsigned() || !fs::is_regular_file(fs::symlink_status(file, ec)) ||
        fs::file_size(file, ec) != size.get<uint64_t>() || ec)
      return false;
  }
  return true;
}

void forget_runtime(const fs::path& runtime) {
  std::error_code ec;
  fs::remove(record_path(runtime), ec);
}

// Copies files and folders recursively with their permission bits and stops at the first error; a
// partial copy is left for staged_install to remove.
Status copy_tree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return fail(fmt::format("create {}: {}", to.string(), ec.message()));
  fs::directory_iterator it(from, ec);
  if (ec) return fail(fmt::format("read {}: {}", from.string(), ec.message()));
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return fail(ec.message());
    const fs::path& src = it->path();
    bool dir = it->is_directory(ec);  // follows links: a linked folder is copied as a folder
    if (ec) return fail(ec.message());
    if (dir) {
      if (auto sub = copy_tree(src, to / src.filename()); !sub) return sub;
      continue;
    }
    fs::path dst = to / src.filename();
    // copy_file follows links, so a link to a file arrives as a plain copy of its target.
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(dst, fs::status(src, ec).permissions(), ec);
    if (ec) return fail(fmt::format("copy {}: {}", src.string(), ec.message()));
  }
  if (ec) return fail(ec.message());
  return {};
}

bool connected_to_itself(int fd) {
  sockaddr_in local{}, peer{};
  socklen_t local_len = sizeof local, peer_len = sizeof peer;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) == 0 &&
         getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) == 0 && local.sin_port == peer.sin_port &&
         local.sin_addr.s_addr == peer.sin_addr.s_addr;
}

bool port_open(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool open = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (!open && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t len = sizeof err;
    open = poll(&p, 1, 300) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
  }
  // With no listener, a connect to a port in the ephemeral range can pick that same port
  // as its own and connect to itself: that is not a server.
  if (open && connected_to_itself(fd)) open = false;
  close(fd);
  return open;
}

std::optional<process::Child> start_ollama(const fs::path& runtime, std::shared_ptr<SetupState> st) {
  const uint16_t port = st->port.load();
  if (!free_port(runtime, port)) {
    st->set_error(fmt::format("port {} is in use by another program", port));
    return std::nullopt;
  }
  kill_orphan_runners(runtime);
  // Recorded before spawning, so exit_hook can still end this runtime's runners if a later step
  // fails.
  st->set_runtime(runtime);
  const std::string url = fmt::format("http://127.0.0.1:{}", port);
  llm::set_server_url(url);
  // The server binds the loopback port and keeps at most one model loaded and one request running
  // at a time.
  auto child = process::spawn((runtime / kServerFile).string(), {"serve"},
                              {{"OLLAMA_HOST", fmt::format("127.0.0.1:{}", port)},
                               {"OLLAMA_MAX_LOADED_MODELS", "1"},
                               {"OLLAMA_NUM_PARALLEL", "1"}});
  if (!child) {
    st->set_error(fmt::format("the analysis engine could not be started: {}", child.error()));
    forget_runtime(runtime);  // the next set-up replaces it
    return std::nullopt;
  }
  // At most 40 probes, each up to 300 ms plus a 300 ms sleep; a server that keeps running without
  // opening the port still falls through, returns its child and starts the model thread.
  for (int i = 0; i < 40 && !port_open(port); ++i) {
    if (auto status = child->ended()) {
      st->set_error(fmt::format("the analysis engine could not be started: it ended at once (status {})", *status));
      forget_runtime(runtime);
      return std::nullopt;
    }
    std::this_thread::sleep_for(300ms);
  }
  threads::spawn_detached("model set-up", [st, url] { ensure_models(url, st); });
  return std::move(*child);
}

void kill_orphan_runners(const fs::path& runtime) {
  std::error_code ec;
  fs::directory_iterator it("/proc", ec);
  // Numeric /proc entries are process ids; listener_pid rejects names like self and our own pid,
  // so only this runtime's processes are signalled.
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    auto pid = listener_pid(it->path().filename().string());
    if (!pid) continue;
    auto exe = executable_of(*pid);
    if (exe && inside(*exe, runtime)) ::kill(*pid, SIGKILL);
  }
}

// Each field is read separately, so values may come from different moments; ollama is a fresh
// probe, up to 300 ms, on every call.
Json status() {
  auto st = state();
  return Json{{"stage", st->stage.load(std::memory_order_relaxed)},
              {"engineDone", st->engine_done.load(std::memory_order_relaxed)},
              {"engineTotal", st->engine_total.load(std::memory_order_relaxed)},
              {"ollama", port_open(st->port.load())},
              {"modelReady", st->model_ready.load()},
              {"modelDone", st->model_done.load(std::memory_order_relaxed)},
              {"modelTotal", st->model_total.load(std::memory_order_relaxed)},
              {"error", util::or_null(st->error())},
              {"parser", engine::kParser},
              {"ramGb", memory::read_ram_gb()}};
}

}  // namespace vantorel::sidecar
