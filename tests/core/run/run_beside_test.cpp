// The reading runs beside the rendering: it ends while a page is still held in its render
// worker, and what it reported goes out only after the last page, as a run over the
// rendered pages reports it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "pdf/open_document.h"
#include "pdf/rasterization.h"
#include "pdf/render_pool.h"
#include "run/deferred.h"
#include "run_support.h"

namespace vantorel::test {
namespace {

constexpr const char* kFixture = "article-2col.pdf";

TEST(RunBeside, TheReadingEndsWhileAPageIsHeldAndReportsAfterTheLastPage) {
  if (pdf::render_pool::worker_count(5) == 0) GTEST_SKIP() << "one core: the pages render in-process";
  const auto gate = std::filesystem::path(VT_TEST_STATE_DIR) / "run-beside-gate";
  std::filesystem::remove(gate);
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0) << std::strerror(errno);
  setenv("VANTOREL_RENDER_WORKER", (std::string(VT_TEST_STATE_DIR) + "/vt-render-test").c_str(), 1);
  setenv("VT_RENDER_TEST", "hold:3", 1);
  setenv("VT_RENDER_GATE", gate.c_str(), 1);

  const auto bytes = fixture_bytes(kFixture);
  auto doc = pdf::OpenDocument::open(bytes);
  ASSERT_TRUE(doc) << doc.error();
  host::Host host;
  pipeline::Window window(host.app());
  analysis::Deferred reading(window);
  std::mutex mutex;
  std::vector<uint32_t> sent;
  pdf::Rasterization rendering(
      *doc, 60, 0.5f,
      [&](const pdf::PageImage& page, uint32_t) {
        std::lock_guard lock(mutex);
        sent.push_back(page.page);
      },
      {}, [&](const std::vector<pdf::PageImage>&) { reading.open(); });
  const auto pages = rendering.read();
  const analysis::RunPages run_pages{pages, [&]() -> const std::vector<pdf::PageImage>& { return *rendering.images(); },
                                     {}};
  const auto outcome = analysis::run(&*doc, run_pages, 5, 5, {}, {}, reading);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_TRUE(host.events().empty());
  {
    std::lock_guard lock(mutex);
    EXPECT_LT(sent.size(), 3u);
  }

  const int let_go = open(gate.c_str(), O_WRONLY);
  ASSERT_GE(let_go, 0);
  close(let_go);
  const auto& images = rendering.images();
  ASSERT_TRUE(images) << images.error();
  EXPECT_TRUE(rendering.as_read());
  EXPECT_EQ(sent, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  const auto events = host.events();
  const auto want = analyse(bytes, *images).events;
  ASSERT_EQ(events.size(), want.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].name, want[i].name) << i;
    EXPECT_EQ(events[i].payload, want[i].payload) << events[i].name;
  }
  unsetenv("VANTOREL_RENDER_WORKER");
  unsetenv("VT_RENDER_TEST");
  unsetenv("VT_RENDER_GATE");
  std::filesystem::remove(gate);
}

}  // namespace
}  // namespace vantorel::test
