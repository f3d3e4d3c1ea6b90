// Start-up without a window: the context thread, the PDFium folder, the exit hook
// and the embedded page.
#include <gtest/gtest.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "assets.h"
#include "context.h"
#include "startup.h"
#include "fixtures.h"

// Checks start-up pieces that need no window. build_context runs its generator on a thread with at
// least kContextStack bytes of stack, and ends the process with status 101 and the reason when the
// generator throws or returns a failure. pdfium_dir chooses the folder holding libpdfium.so,
// exit_hook kills the slot's children, and assets::find and decode serve the embedded page;
// environ is declared for posix_spawnp.
extern char** environ;

namespace vantorel::startup {
namespace {

namespace fs = std::filesystem;

// The calling thread's stack size from its attributes, or 0 if pthread_getattr_np fails.
size_t own_stack_size() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

TEST(window_startup, TheContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
  size_t stack = 0;
  auto ctx = build_context([&]() -> Result<context::Context> {
    // Measured inside the generator, so it is the stack of the thread build_context runs it on.
    stack = own_stack_size();
    return context::generate();
  });
  EXPECT_GE(stack, kContextStack);
  EXPECT_EQ(ctx.window.label, "main");
  EXPECT_EQ(ctx.window.title, "vantorel-local");
  EXPECT_FALSE(ctx.csp.empty());
}

TEST(window_startup_death, AContextThatFailsEndsTheProcessWithStatus101) {
  // The threadsafe style runs each death test in a fresh run of the test binary, which suits code
  // that starts a thread before it dies.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both a thrown exception and a returned failure must exit with 101 and print the reason after
  // the fixed prefix.
  EXPECT_EXIT(build_context([]() -> Result<context::Context> { throw std::runtime_error("no assets"); }),
              testing::ExitedWithCode(101), "generated application context failed during creation: no assets");
  EXPECT_EXIT(build_context([]() -> Result<context::Context> { return fail("bad table"); }),
              testing::ExitedWithCode(101), "failed during creation: bad table");
}

class window_startup_pdfium : public testing::Test {
 protected:
  void SetUp() override {
    // The pid in the name keeps test processes running at once apart.
    root_ = fs::temp_directory_path() / ("vt-pdfium-" + std::to_string(getpid()));
    fs::create_directories(root_ / "app" / "bin");
  }
  void TearDown() override { fs::remove_all(root_); }
  void library_in(const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream(dir / "libpdfium.so") << "x";
  }
  fs::path root_;
};

// No library anywhere gives nullopt; resources/lib is used once it has one; an app/Frameworks
// folder then wins, returned unnormalised as the exe's folder joined with ../Frameworks; without
// an exe only resources/lib counts.
TEST_F(window_startup_pdfium, TheFrameworksFolderWinsAndIsNamedAsJoined) {
  fs::path exe = root_ / "app" / "bin" / "vantorel-local";
  fs::path resources = root_ / "app" / "bin";
  EXPECT_EQ(pdfium_dir(exe, resources), std::nullopt);
  library_in(resources / "lib");
  EXPECT_EQ(pdfium_dir(exe, resources), resources / "lib");
  library_in(root_ / "app" / "Frameworks");
  EXPECT_EQ(pdfium_dir(exe, resources)->string(), (root_ / "app" / "bin" / "../Frameworks").string());
  EXPECT_EQ(pdfium_dir(std::nullopt, resources), resources / "lib");
  EXPECT_EQ(pdfium_dir(std::nullopt, std::nullopt), std::nullopt);
}

TEST(window_startup, TheExitHookKillsEveryModelServerChild) {
  EngineSlot slot;
  std::vector<pid_t> pids;
  for (int i = 0; i < 2; ++i) {
    pid_t pid = 0;
    char sleep[] = "sleep", secs[] = "30";
    char* argv[] = {sleep, secs, nullptr};
    ASSERT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
    pids.push_back(pid);
    slot.push(process::Child(pid));
  }
  slot.push(process::Child(pids[0]));  // one that has ended by then: ignored
  // The hook must leave the slot empty.
  exit_hook(slot);
  for (pid_t pid : pids) {
    int status = 0;
    // waitpid succeeds here, so the hook only signalled the children and left reaping them to the
    // caller.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  EXPECT_TRUE(slot.drain().empty());
}

TEST(window_assets, ThePageDecodesToItsSourceBytes) {
  const assets::Asset* page = assets::find("/");
  ASSERT_NE(page, nullptr);
  // "/" and "/index.html" must map to the same Asset entry.
  EXPECT_EQ(page, assets::find("/index.html"));
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  auto bytes = assets::decode(*page);
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(*bytes, test::read_bytes(std::string(VT_SOURCE_DIR) + "/frontend/dist/index.html"));
  // The stored brotli bytes are fewer than the decoded size.
  EXPECT_LT(page->brotli.size(), page->size);
  EXPECT_EQ(assets::find("/missing.js"), nullptr);
}

TEST(window_assets, ADamagedAssetIsAnErrorNotACrash) {
  const uint8_t junk[] = {0xff, 0xff, 0xff, 0x00};
  // Data that cannot decode to the declared 100 bytes; decode must return an error.
  assets::Asset broken{"/x.js", "text/javascript", 100, junk};
  EXPECT_FALSE(assets::decode(broken));
}

}  // namespace
}  // namespace vantorel::startup
