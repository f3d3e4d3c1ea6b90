// The engine set-up end to end: the stand-in runtime archive is built at test time,
// fetched, checked and unpacked; the server starts on the set-up's port and gets its
// models. Each test gives the set-up a free port of its own, never the product's.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <thread>

#include "loopback.h"
#include "models/llm.h"
#include "sidecar.h"
#include "util/fetch.h"
#include "util/sha256.h"

namespace fs = std::filesystem;
namespace sidecar = vantorel::sidecar;
using nlohmann::json;
using vantorel::EngineSlot;
using vantorel::test::LoopbackServer;
using vantorel::test::TempDir;
using namespace std::chrono_literals;

namespace {

// Drives sidecar::run_setup end to end against a temporary cache. Each test lays out an archive, a
// cached runtime or a resource folder, sets VANTOREL_ENGINE_URL and VANTOREL_ENGINE_SHA256, runs
// the set-up on a free loopback port, and then checks sidecar::status() or sidecar::state(), the
// children left in the EngineSlot and the files left on disk. MODEL_STANDIN_RULES names a rules
// file that decides how the model server answers, and MODEL_STANDIN_LOG names a file where each
// request lands as one JSON line, which requests() reads back. Model work settles after run_setup
// returns, so tests poll settled_status() before judging model fields. The fixture does not reset
// state() between runs, and FailuresBeforeTheServer relies on a stage left by an earlier run. Two
// free tests cover the self-connect check on a socket and kill_orphan_runners.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets its own TempDir, cache path and EngineSlot; port is picked when the fixture
// object is built, so SetUp checks that nothing listens there yet.
class sidecar_setup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fails at once if the runtime tree has not been built, rather than failing later inside the
    // set-up.
    ASSERT_TRUE(fs::exists(vantorel::test::standin_runtime() / "ollama")) << "build the model-standin target first";
    ASSERT_FALSE(sidecar::port_open(port)) << "port " << port << " is already taken";
    cache = dir.path() / "cache";
    // Rules start as an empty object, so a test that writes none still has a valid rules file.
    write_rules(json::object());
    // Each test's requests go to a log inside its own folder, so requests() sees only this test's
    // calls.
    setenv("MODEL_STANDIN_LOG", (dir.path() / "requests.ndjson").c_str(), 1);
    // Both engine variables are cleared so a test that sets neither sees no URL or digest from an
    // earlier test.
    unsetenv("VANTOREL_ENGINE_URL");
    unsetenv("VANTOREL_ENGINE_SHA256");
  }

  void TearDown() override {
    // Children are killed with SIGKILL and reaped so no server holds the port for the next test;
    // drain() empties the slot, so a child the test already drained and stopped is not stopped
    // twice.
    for (auto& child : slot.drain()) stop(child.pid());
    for (pid_t pid : others) stop(pid);
  }

  // The child's exit status once it has ended within the time limit, else nothing.
  static std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      // WNOHANG keeps the loop from blocking; the raw status is returned so callers can use
      // WIFSIGNALED and WTERMSIG.
      if (waitpid(pid, &status, WNOHANG) == pid) return status;
      // Polls every 20 ms, so a 10 s limit allows about 500 checks.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  static void stop(pid_t pid) {
    // SIGKILL cannot be caught, so the blocking waitpid that follows returns once the child dies
    // and reaps it.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  void write_rules(const json& rules) {
    auto path = dir.path() / "rules.json";
    // The file is rewritten in full, so each call replaces the previous rules before the next
    // run_setup.
    std::ofstream(path) << rules.dump();
    setenv("MODEL_STANDIN_RULES", path.c_str(), 1);
  }

  // sidecar.tar.gz of the staged stand-in tree (ollama-rt/...), and its digest.
  fs::path build_archive(const fs::path& tree_parent, const std::string& name = "sidecar.tar.gz") {
    // The archive is kept under published/, outside cache, so checks that the set-up left no
    // archive in cache never see this copy.
    fs::path archive = dir.path() / "published" / name;
    fs::create_directories(archive.parent_path());
    // The archive holds one top-level ollama-rt folder, so tree_parent must contain one; a failing
    // tar only records a failure and the path is still returned.
    EXPECT_EQ(vantorel::test::run_program("/usr/bin/tar", {"czf", archive.string(), "-C", tree_parent.string(),
                                                            "ollama-rt"}),
              0);
    return archive;
  }

  void publish(const fs::path& archive) {
    setenv("VANTOREL_ENGINE_URL", ("file://" + archive.string()).c_str(), 1);
    setenv("VANTOREL_ENGINE_SHA256", fetch_digest(archive).c_str(), 1);
  }

  // The digest comes from the fetch module's own SHA-256 of the file.
  static std::string fetch_digest(const fs::path& p) { return *vantorel::fetch::sha256_file(p); }

  // Lays the built runtime out as parent/ollama-rt, the layout the set-up uses in a cache's engine
  // folder and in a resource folder.
  void copy_runtime_to(const fs::path& parent) {
    fs::create_directories(parent);
    fs::copy(vantorel::test::standin_runtime(), parent / "ollama-rt", fs::copy_options::recursive);
  }

  // A runtime as a finished set-up leaves it in `cache`.
  fs::path put_in_cache(const fs::path& cache_dir) {
    copy_runtime_to(cache_dir / "engine");
    fs::path runtime = cache_dir / "engine" / "ollama-rt";
    // Writes the record that FailuresBeforeTheServer and ADamagedRuntimeIsReplaced treat as
    // marking a finished runtime; without it the copy looks like an unpack that never ended.
    EXPECT_TRUE(sidecar::record_runtime(runtime, ""));
    return runtime;
  }

  // The status once the model thread has settled (ready or failed).
  static json settled_status() {
    // Polls every 50 ms for up to 20 s and returns the last status even if it never settled, so a
    // timeout shows as a failed expectation on modelReady or error, not a hang.
    auto until = std::chrono::steady_clock::now() + 20s;
    json s = sidecar::status();
    // The loop ends as soon as modelReady is true or error holds anything other than null.
    while (std::chrono::steady_clock::now() < until && !s["modelReady"].get<bool>() && s["error"].is_null()) {
      std::this_thread::sleep_for(50ms);
      s = sidecar::status();
    }
    return s;
  }

  std::vector<json> requests() const {
    std::vector<json> out;
    std::ifstream in(dir.path() / "requests.ndjson");
    // Each line is parsed as its own JSON object, in the order written; a missing log yields an
    // empty list.
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }

  // The one server the set-up started.
  pid_t server_pid() {
    // Draining is the only way to look at the children, so every one is pushed back afterwards and
    // stays owned by the slot for TearDown; an empty slot gives -1.
    auto children = slot.drain();
    EXPECT_EQ(children.size(), 1u);
    pid_t pid = children.empty() ? -1 : children[0].pid();
    for (auto& c : children) slot.push(std::move(c));
    return pid;
  }

  // /proc/<pid>/exe names the file the process executed, so comparing it with weakly_canonical
  // paths shows which copy of the runtime runs.
  static fs::path exe_of(pid_t pid) { return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe"); }

  uint16_t port = vantorel::test::free_loopback_port();
  TempDir dir{"vt-engine"};
  fs::path cache;
  EngineSlot slot;
  // Processes a test starts outside the slot; TearDown kills them, and a test clears the list once
  // it has reaped them itself.
  std::vector<pid_t> others;
};

TEST_F(sidecar_setup, FileUrlEndToEnd) {
  fs::path archive = build_archive(vantorel::test::standin_runtime().parent_path());
  publish(archive);
  sidecar::run_setup(sidecar::Folders{cache, std::nullopt}, slot, port);

  json s = settled_status();
  EXPECT_EQ(s["stage"], 3);
  EXPECT_EQ(s["error"], nullptr);
  EXPECT_EQ(s["ollama"], true);
  EXPECT_EQ(s["modelReady"], true);
  EXPECT_EQ(s["modelTotal"], 2000);
  EXPECT_EQ(s["modelDone"], s["modelTotal"]);
  EXPECT_EQ(s["engineTotal"], fs::file_size(archive));
  EXPECT_EQ(s["engineDone"], s["engineTotal"]);
  EXPECT_EQ(s["parser"], 148);
  EXPECT_GT(s["ramGb"].get<uint64_t>(), 0u);

  EXPECT_TRUE(sidecar::runtime_ready(cache / "engine" / "ollama-rt"));
  EXPECT_FALSE(fs::exists(cache / "sidecar.tar.gz"));
  EXPECT_FALSE(fs::exists(cache / "sidecar.tar.part"));
  EXPECT_EQ(vantorel::llm::server_url_setting(), "http://127.0.0.1:" + std::to_string(port));

  pid_t pid = server_pid();
  // The running server is the unpacked copy under cache, not the tree the archive was built from.
  EXPECT_EQ(exe_of(pid), fs::weakly_canonical(cache / "engine" / "ollama-rt" / "ollama"));
  // /proc/<pid>/environ holds NUL-separated NAME=value entries, so appending '\0' makes each find
  // match a whole value and not a prefix of a longer one.
  std::string environ = slurp("/proc/" + std::to_string(pid) + "/environ");
  for (const std::string& var : {"OLLAMA_HOST=127.0.0.1:" + std::to_string(port), std::string("OLLAMA_MAX_LOADED_MODELS=1"),
                                 std::string("OLLAMA_NUM_PARALLEL=1")})
    EXPECT_NE(environ.find(var + '\0'), std::string::npos) << var;

  // With empty rules neither model counts as present, so the set-up asks /api/show for each model
  // and only then /api/pull for each, in this fixed order.
  std::vector<std::string> asked;
  for (const auto& r : requests()) asked.push_back(r["path"].get<std::string>() + " " + r["body"]["model"].get<std::string>());
  EXPECT_EQ(asked, (std::vector<std::string>{"/api/show gemma4:12b", "/api/show glm-ocr:q8_0", "/api/pull gemma4:12b",
                                             "/api/pull glm-ocr:q8_0"}));
}

TEST_F(sidecar_setup, SecondSetupDuringADownloadReturnsAtOnce) {
  std::string body = slurp(build_archive(vantorel::test::standin_runtime().parent_path()));
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  LoopbackServer srv;
  // The handler sends the first 64 KiB at once and holds every later chunk until release is set,
  // which parks the first run_setup in its download stage.
  srv.server.Get("/releases/latest/download/sidecar.tar.gz", [&](const auto&, httplib::Response& res) {
    res.set_content_provider(body.size(), "application/gzip", [&](size_t offset, size_t, httplib::DataSink& sink) {
      // Offset 0 is the first chunk; any later offset blocks on the condition variable.
      if (offset > 0) {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return release; });
      }
      // Chunks are at most 64 KiB; for example a 150 KiB body goes out as 64, 64 and 22 KiB, and
      // only the first is sent without waiting.
      size_t n = std::min<size_t>(64 * 1024, body.size() - offset);
      return sink.write(body.data() + offset, n);
    });
  });
  srv.start();
  setenv("VANTOREL_ENGINE_URL", srv.url("/releases/latest/download/sidecar.tar.gz").c_str(), 1);
  setenv("VANTOREL_ENGINE_SHA256", vantorel::util::sha256_hex(body).c_str(), 1);

  std::thread first([&] { sidecar::run_setup(sidecar::Folders{cache, std::nullopt}, slot, port); });
  auto st = sidecar::state();
  // Waits up to 4 s (400 × 10 ms) for engine_done to reach exactly the first chunk, where the
  // download is held.
  for (int i = 0; i < 400 && st->engine_done.load() != 64 * 1024; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(st->stage.load(), 1);
  EXPECT_TRUE(st->running.load());
  EXPECT_EQ(st->engine_total.load(), body.size());

  auto t0 = std::chrono::steady_clock::now();
  // The second call must return in under 500 ms while the first is still running, instead of
  // waiting for it.
  sidecar::run_setup(sidecar::Folders{cache, std::nullopt}, slot, port);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
  EXPECT_TRUE(st->running.load());
  {
    // The flag is set under the lock before notify_all, so the provider's wait cannot miss the
    // release.
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  // The first set-up has returned after the join, but the model fields may still be settling,
  // hence settled_status.
  first.join();
  json s = settled_status();
  EXPECT_EQ(s["error"], nullptr);
  EXPECT_EQ(s["modelReady"], true);
  EXPECT_EQ(s["engineDone"], body.size());
  EXPECT_EQ(server_pid() > 0, true);
}

TEST_F(sidecar_setup, RuntimeInTheCacheSkipsTheDownload) {
  put_in_cache(cache);
  // The URL names a file that does not exist and SetUp cleared the digest, so any download attempt
  // would fail; no error and engineDone 0 show the cached runtime was used.
  setenv("VANTOREL_ENGINE_URL", ("file://" + (dir.path() / "nothing-here.tar.gz").string()).c_str(), 1);
  // Only the first model is reported present.
  write_rules(json{{"models", {"gemma4:12b"}}});
  sidecar::run_setup(sidecar::Folders{cache, std::nullopt}, slot, port);

  json s = settled_status();
  EXPECT_EQ(s["stage"], 3);
  EXPECT_EQ(s["error"], nullptr);
  EXPECT_EQ(s["engineDone"], 0);
  EXPECT_EQ(s["modelReady"], true);  // only the OCR model missing: ready at once, pulled quietly
  EXPECT_EQ(s["modelDone"], 0);
  EXPECT_EQ(s["modelTotal"], 0);
  EXPECT_EQ(server_pid() > 0, true);
}

// A resources path with a space is copied into cache/engine and run from there.
TEST_F(sidecar_setup, ResourceFolderWithASpaceIsCopiedOnce) {
  fs::path resources = dir.path() / "Vantorel Doriv" / "Resources";
  copy_runtime_to(resources);
  write_rules(json{{"models", {"gemma4:12b", "glm-ocr:q8_0"}}});
  sidecar::Folders folders{cache, resources};
  sidecar::run_setup(folders, slot, port);
  EXPECT_EQ(sidecar::state()->error(), std::nullopt);
  EXPECT_EQ(sidecar::state()->stage.load(), 3);
  EXPECT_TRUE(sidecar::runtime_ready(cache / "engine" / "ollama-rt"));
  EXPECT_EQ(exe_of(server_pid()), fs::weakly_canonical(cache / "engine" / "ollama-rt" / "ollama"));
  EXPECT_EQ(settled_status()["modelReady"], true);
  // Stops and empties the first run's server so server_pid() after the second run finds only the
  // new one.
  for (auto& c : slot.drain()) stop(c.pid());

  // A later start-up uses the copy: a file added to the resources since is not copied.
  std::ofstream(resources / "ollama-rt" / "added-later") << "x";
  sidecar::run_setup(folders, slot, port);
  EXPECT_EQ(sidecar::state()->error(), std::nullopt);
  EXPECT_FALSE(fs::exists(cache / "engine" / "ollama-rt" / "added-later"));
  EXPECT_EQ(exe_of(server_pid()), fs::weakly_canonical(cache / "engine" / "ollama-rt" / "ollama"));
}

// Without a space in the path the runtime runs straight from resources and no cache/engine folder
// is made.
TEST_F(sidecar_setup, ResourceFolderWithoutSpaceIsUsedInPlace) {
  fs::path resources = dir.path() / "resources";
  copy_runtime_to(resources);
  write_rules(json{{"models", {"gemma4:12b", "glm-ocr:q8_0"}}});
  sidecar::run_setup(sidecar::Folders{cache, resources}, slot, port);
  EXPECT_EQ(sidecar::state()->error(), std::nullopt);
  EXPECT_FALSE(fs::exists(cache / "engine"));
  EXPECT_EQ(exe_of(server_pid()), fs::weakly_canonical(resources / "ollama-rt" / "ollama"));
}

TEST_F(sidecar_setup, ListenersOnThePort) {
  put_in_cache(cache);
  write_rules(json{{"models", {"gemma4:12b", "glm-ocr:q8_0"}}});
  // Starts program serve bound to the port through OLLAMA_HOST and waits up to 2 s (100 × 20 ms)
  // for the port to accept; the pid is returned even if it never opened.
  auto listen_with = [&](const fs::path& program) {
    auto child = vantorel::process::spawn(program.string(), {"serve"}, {{"OLLAMA_HOST", "127.0.0.1:" + std::to_string(port)}});
    EXPECT_TRUE(child);
    pid_t pid = child ? child->pid() : -1;
    for (int i = 0; i < 100 && !sidecar::port_open(port); ++i) std::this_thread::sleep_for(20ms);
    return pid;
  };

  // Another program on the port is left alone, and no server is started.
  pid_t foreign = listen_with(vantorel::test::standin_program());
  others.push_back(foreign);
  sidecar::run_setup(sidecar::Folders{cache, std::nullopt}, slot, port);
  EXPECT_EQ(sidecar::state()->error(), "port " + std::to_string(port) + " is in use by another program");
  // waitpid with WNOHANG returns 0 while the child is still alive, which shows the set-up did not
  // end it.
  EXPECT_EQ(waitpid(foreign, nullptr, WNOHANG), 0) << "the foreign listener was killed";
  EXPECT_TRUE(slot.drain().empty());
  stop(foreign);
  others.clear();

  // A server left over from our own runtime is ended and replaced.
  pid_t leftover = listen_with(cache / "engine" / "ollama-rt" / "ollama");
  others.push_back(leftover);
  sidecar::run_setup(sidecar::Folders{cache, std::nullopt}, slot, port);
  // Gives the set-up's kill up to 10 s, then checks it was SIGKILL.
  auto wstatus = wait_for_exit(leftover, std::chrono::seconds(10));
  ASSERT_TRUE(wstatus) << "the leftover server was not ended";
  // Cleared before the checks because wait_for_exit has already reaped the child, so TearDown must
  // not signal that pid again.
  others.clear();
  EXPECT_TRUE(WIFSIGNALED(*wstatus) && WTERMSIG(*wstatus) == SIGKILL);
  EXPECT_EQ(sidecar::state()->error(), std::nullopt);
  EXPECT_EQ(server_pid() > 0, true);
  EXPECT_TRUE(sidecar::port_open(port));
}

TEST_F(sidecar_setup, AFailedPullShowsItsError) {
  // The pull rule makes the server answer the first model's pull with an error, which status()
  // reports word for word while ollama stays true.
  write_rules(json{{"pull", {{"gemma4:12b", {{"error", "pull model manifest: file does not exist"}}}}}});
  put_in_cache(cache);
  sidecar::run_setup(sidecar::Folders{cache, std::nullopt}, slot, port);
  json s = settled_status();
  EXPECT_EQ(s["error"], "pull model manifest: file does not exist");
  EXPECT_EQ(s["modelReady"], false);
  EXPECT_EQ(s["ollama"], true);
}

TEST_F(sidecar_setup, FailuresBeforeTheServer) {
  LoopbackServer srv;
  srv.server.Get("/gone", [](const auto&, httplib::Response& res) { res.status = 404; });
  srv.start();

  // An archive that unpacks but lacks the runner.
  TempDir partial;
  copy_runtime_to(partial.path());
  fs::remove(partial.path() / "ollama-rt" / "lib" / "ollama" / "llama-server");
  fs::path no_runner = build_archive(partial.path(), "no-runner.tar.gz");

  // A runtime whose server is no program at all.
  fs::path broken = dir.path() / "broken-cache";
  copy_runtime_to(broken / "engine");
  // Overwrites the server with text, so exec fails with ENOEXEC; the record is written so the
  // set-up accepts the runtime and tries to start it.
  std::ofstream(broken / "engine" / "ollama-rt" / "ollama", std::ios::trunc) << "not a program";
  ASSERT_TRUE(sidecar::record_runtime(broken / "engine" / "ollama-rt", ""));

  // One run's inputs paired with the exact error text and stage it must leave.
  struct Case {
    std::optional<fs::path> cache;
    std::string url;
    std::string digest;
    std::string error;
    std::optional<int> stage;  // none: the earlier stage stays
  };
  // Cases run in order and share state(): the run without a cache keeps whatever stage came
  // before, a download failure leaves stage 1, an unpack failure stage 2 and a start failure stage
  // 3.
  for (const Case& c : {
           Case{std::nullopt, "", "", "no cache directory available", std::nullopt},
           Case{cache, srv.url("/gone"), "", "download " + srv.url("/gone") + ": HTTP status 404 Not Found", 1},
           Case{cache, "file://" + no_runner.string(), fetch_digest(no_runner),
                "the analysis engine could not be unpacked", 2},
           Case{broken, "", "", "the analysis engine could not be started: Exec format error", 3},
       }) {
    // Read before the run, for the cases that give no stage of their own.
    int stage_before = sidecar::state()->stage.load();
    setenv("VANTOREL_ENGINE_URL", c.url.c_str(), 1);
    setenv("VANTOREL_ENGINE_SHA256", c.digest.c_str(), 1);
    sidecar::run_setup(sidecar::Folders{c.cache, std::nullopt}, slot, port);
    EXPECT_EQ(sidecar::state()->error(), c.error);
    EXPECT_EQ(sidecar::state()->stage.load(), c.stage.value_or(stage_before)) << c.error;
    EXPECT_FALSE(sidecar::state()->running.load());
    EXPECT_TRUE(slot.drain().empty());
    // These checks use the fixture's cache even in the broken-cache case, which must leave that
    // folder untouched as well.
    EXPECT_FALSE(fs::exists(cache / "sidecar.tar.gz"));
    // Nothing half made stays, and a runtime that failed is not trusted again.
    EXPECT_FALSE(fs::exists(cache / "engine" / "ollama-rt"));
    // Without a cache there is no record path to check.
    if (c.cache) {
      EXPECT_FALSE(fs::exists(*c.cache / "engine" / "ollama-rt.record.json")) << c.error;
    }
    std::error_code ec;
    // The error_code form makes a missing engine folder end the loop without throwing; every entry
    // still in it is reported.
    for (fs::directory_iterator it(cache / "engine", ec), end; !ec && it != end; it.increment(ec))
      ADD_FAILURE() << "left behind: " << it->path();
  }
}

// A runtime cut short, or one half unpacked when the set-up was stopped, is fetched
// again; so is one whose server ends as soon as it starts, at the next set-up.
TEST_F(sidecar_setup, ADamagedRuntimeIsReplaced) {
  fs::path archive = build_archive(vantorel::test::standin_runtime().parent_path());
  publish(archive);
  write_rules(json{{"models", {"gemma4:12b", "glm-ocr:q8_0"}}});
  const fs::path runtime = cache / "engine" / "ollama-rt";
  const auto server_size = fs::file_size(vantorel::test::standin_runtime() / "ollama");
  // A set-up that must fetch again: engine_done equals the whole archive, the server has its full
  // size, the runtime matches the archive digest, no staging folder is left and one server runs.
  auto fetched_again = [&](const char* what) {
    sidecar::run_setup(sidecar::Folders{cache, std::nullopt}, slot, port);
    EXPECT_EQ(sidecar::state()->error(), std::nullopt) << what;
    EXPECT_EQ(sidecar::state()->engine_done.load(), fs::file_size(archive)) << what;
    EXPECT_EQ(fs::file_size(runtime / "ollama"), server_size) << what;
    EXPECT_TRUE(sidecar::runtime_intact(runtime, fetch_digest(archive))) << what;
    EXPECT_FALSE(fs::exists(cache / "engine" / ".staging-x1y2z3")) << what;
    EXPECT_GT(server_pid(), 0) << what;
    // The model thread is done with this server before it is stopped.
    EXPECT_EQ(settled_status()["modelReady"], true) << what;
    for (auto& c : slot.drain()) stop(c.pid());
    // Reset by hand so the next round cannot pass on the previous round's count.
    sidecar::state()->engine_done.store(0);
  };

  put_in_cache(cache);
  // Halves the server while its record stays, so the record alone does not show the damage.
  fs::resize_file(runtime / "ollama", server_size / 2);
  fetched_again("a server cut short");

  // With no record and a staging folder present, the cache looks like an unpack that stopped
  // midway, and the set-up must remove that staging folder.
  fs::remove(sidecar::record_path(runtime));
  fs::create_directories(cache / "engine" / ".staging-x1y2z3" / "ollama-rt");
  fetched_again("an unpack that never finished");

  // A record whose digest differs from VANTOREL_ENGINE_SHA256 must also lead to a new fetch.
  ASSERT_TRUE(sidecar::record_runtime(runtime, "0000"));
  fetched_again("a runtime of another release");

  // A server that ends at once is reported as such, and replaced at the next set-up.
  fs::remove(runtime / "ollama");
  // A script that exits with status 3, recorded with the right digest, so the runtime passes its
  // checks and fails only when started.
  std::ofstream(runtime / "ollama") << "#!/bin/sh\nexit 3\n";
  fs::permissions(runtime / "ollama", fs::perms::owner_all);
  ASSERT_TRUE(sidecar::record_runtime(runtime, fetch_digest(archive)));
  sidecar::run_setup(sidecar::Folders{cache, std::nullopt}, slot, port);
  EXPECT_EQ(sidecar::state()->error(), "the analysis engine could not be started: it ended at once (status 3)");
  // A server that ended is not kept in the slot.
  EXPECT_TRUE(slot.drain().empty());
  // The next set-up no longer accepts that runtime and fetches the archive again.
  fetched_again("a server that did not start");
}

// A connect that picks its own target port as its local port reaches itself, not a
// server: made here on purpose by binding the port first.
TEST(sidecar_port, ASocketConnectedToItselfIsNoServer) {
  const uint16_t port = vantorel::test::free_loopback_port();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int one = 1;
  // SO_REUSEADDR lets the bind succeed even if the port was just used and sits in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // With nothing listening, a TCP socket connecting to its own bound address completes a
  // simultaneous open with itself, so connect succeeds.
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << "the socket connects to itself";
  EXPECT_TRUE(sidecar::connected_to_itself(fd));
  close(fd);

  // A real listener is the control case, where the local and remote ports differ.
  LoopbackServer server;
  server.start();
  int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  addr.sin_port = htons(static_cast<uint16_t>(server.port()));
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_FALSE(sidecar::connected_to_itself(client));
  close(client);
}

// Left-over runners of this runtime are ended; programs that merely look like them survive:
// the same program under another folder, a folder whose name extends the runtime's, and a
// process that carries the runner's path in its arguments.
TEST(sidecar_orphan_runners, OnlyProcessesOfThisRuntimeAreEnded) {
  TempDir dir("vt-orphans");
  const fs::path runtime = dir.path() / "ollama-rt";
  // Copies /usr/bin/sleep to root/lib/ollama/llama-server, so a process whose exe is that path is
  // only a sleep.
  auto runner_in = [&](const fs::path& root) {
    fs::path runner = root / "lib" / "ollama" / "llama-server";
    fs::create_directories(runner.parent_path());
    fs::copy_file("/usr/bin/sleep", runner);
    return runner;
  };
  const fs::path ours = runner_in(runtime);
  const fs::path replaced = runtime / "ollama";  // deleted after it started: still ours
  fs::copy_file("/usr/bin/sleep", replaced);

  struct Started {
    std::string what;
    pid_t pid;
    bool ours;
  };
  std::vector<Started> started;
  // Whatever an early failure leaves running is ended with the test.
  struct Reaper {
    std::vector<Started>& started;
    ~Reaper() {
      // All kills are sent before any wait, so one slow exit does not delay signalling the rest.
      for (const auto& s : started) kill(s.pid, SIGKILL);
      for (const auto& s : started) waitpid(s.pid, nullptr, 0);
    }
  } reaper{started};
  auto start = [&](std::string what, const std::string& program, std::vector<std::string> args, const fs::path& exe,
                   bool is_ours) {
    auto child = vantorel::process::spawn(program, args, {});
    ASSERT_TRUE(child) << what;
    pid_t pid = child->pid();
    started.push_back({what, pid, is_ours});
    // Wait until the child runs its program: before its exec it is still this test.
    std::error_code ec;
    // Polls up to 5 s (1000 × 5 ms); the error_code overload keeps a link that cannot be read yet
    // from throwing.
    for (int i = 0; i < 1000 && fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) != exe; ++i)
      std::this_thread::sleep_for(5ms);
    ASSERT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec), exe) << what;
  };
  start("our runner", ours.string(), {"600"}, ours, true);
  start("our replaced server", replaced.string(), {"600"}, replaced, true);
  start("a copy under another folder", runner_in(dir.path() / "other" / "ollama-rt").string(), {"600"},
        dir.path() / "other" / "ollama-rt" / "lib" / "ollama" / "llama-server", false);
  start("a folder named like the runtime", runner_in(dir.path() / "ollama-rt-old").string(), {"600"},
        dir.path() / "ollama-rt-old" / "lib" / "ollama" / "llama-server", false);
  // bash execs sleep with $0, the runner's path, as its argv[0], so the path shows in the command
  // line while exe is /usr/bin/sleep.
  start("the runner's path in the arguments", "/usr/bin/bash", {"-c", "exec -a \"$0\" /usr/bin/sleep 600", ours.string()},
        "/usr/bin/sleep", false);
  // Deleting the running server makes /proc/<pid>/exe show the path with " (deleted)" appended,
  // which kill_orphan_runners must still count as this runtime's.
  fs::remove(replaced);

  vantorel::sidecar::kill_orphan_runners(runtime);

  // A process the set-up killed died of SIGKILL at once; a survivor dies of our SIGTERM now.
  for (const auto& s : started) {
    // Survivors are ended here so the waitpid below does not block for 600 s.
    if (!s.ours) kill(s.pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(s.pid, &status, 0), s.pid) << s.what;
    ASSERT_TRUE(WIFSIGNALED(status)) << s.what;
    EXPECT_EQ(WTERMSIG(status), s.ours ? SIGKILL : SIGTERM) << s.what;
  }
  started.clear();
}

}  // namespace
