// Page images from the pool of render processes: the same pages, in page order, whatever
// the workers do, and no worker left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fixtures.h"
#include "pdf/intake.h"
#include "pdf/render_pool.h"

namespace vantorel::pdf {
namespace {

const std::string kTestWorker = std::string(VT_TEST_STATE_DIR) + "/vt-render-test";
constexpr float kScale = 0.5f;

// Points the run at the test build of the worker with the given switches.
class Switched {
 public:
  Switched(const std::string& worker, const std::string& switches) {
    setenv("VANTOREL_RENDER_WORKER", worker.c_str(), 1);
    setenv("VT_RENDER_TEST", switches.c_str(), 1);
  }
  ~Switched() {
    unsetenv("VANTOREL_RENDER_WORKER");
    unsetenv("VT_RENDER_TEST");
  }
};

struct Rasterized {
  std::vector<uint32_t> sent;  // pages in the order the sink saw them
  std::vector<PageImage> pages;
};

Rasterized rasterize(const std::string& fixture) {
  Rasterized out;
  auto pages = rasterize_bytes_streaming(test::fixture_bytes(fixture), 60, kScale,
                                         [&](const PageImage& p, uint32_t) { out.sent.push_back(p.page); });
  EXPECT_TRUE(pages) << pages.error();
  if (pages) out.pages = std::move(*pages);
  return out;
}

Rasterized in_process(const std::string& fixture) {
  Switched none("/nonexistent/vt-render", "");
  return rasterize(fixture);
}

bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

void expect_same_pages(const std::vector<PageImage>& got, const std::vector<PageImage>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].page, want[i].page);
    EXPECT_TRUE(got[i].png == want[i].png) << "page " << want[i].page;
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(to_json(got[i].runs), to_json(want[i].runs));
  }
}

TEST(RenderPool, PagesArriveInOrderAndMatchTheInProcessRendering) {
  const auto reference = in_process("article-2col.pdf");
  ASSERT_EQ(reference.sent, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // Page 1 is made slow: the others finish first, and must still wait for it.
  Switched slow(kTestWorker, "slow:1,slow:3");
  const auto pooled = rasterize("article-2col.pdf");
  EXPECT_EQ(pooled.sent, reference.sent);
  expect_same_pages(pooled.pages, reference.pages);
}

// The second page's large CMYK image is held back in its worker until the pages after it
// have come from the other worker: none of them waited behind it. Through the rasteriser,
// with that page slow, the pages still go out in order.
TEST(RenderPool, ASlowPageHoldsUpNoOtherPage) {
  const auto reference = in_process("slow-page.pdf");
  ASSERT_EQ(reference.sent, (std::vector<uint32_t>{1, 2, 3, 4}));
  const auto gate = std::filesystem::path(VT_TEST_STATE_DIR) / "render-pool-gate";
  std::filesystem::remove(gate);
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0) << std::strerror(errno);
  render_pool::Options options{.program = kTestWorker,
                               .workers = 2,
                               .page_timeout = std::chrono::seconds(20),
                               .environment = {"VT_RENDER_TEST=hold:2", "VT_RENDER_GATE=" + gate.string()}};
  auto pool = render_pool::Pool::start(test::fixture_bytes("slow-page.pdf"), kScale, 4, options);
  ASSERT_TRUE(pool);
  for (uint32_t index : {0u, 2u, 3u}) {
    auto page = pool->take(index, {});
    ASSERT_TRUE(page && *page) << "page " << index + 1;
    EXPECT_TRUE((*page)->png == reference.pages[index].png) << "page " << index + 1;
  }
  const int let_go = open(gate.c_str(), O_WRONLY);
  ASSERT_GE(let_go, 0);
  close(let_go);
  auto slow = pool->take(1, {});
  ASSERT_TRUE(slow && *slow);
  EXPECT_TRUE((*slow)->png == reference.pages[1].png);
  std::filesystem::remove(gate);

  Switched slow_page(kTestWorker, "slow:2");
  const auto pooled = rasterize("slow-page.pdf");
  EXPECT_EQ(pooled.sent, reference.sent);
  expect_same_pages(pooled.pages, reference.pages);
}

TEST(RenderPool, AWorkerThatAbortsCostsItsPageOnly) {
  const auto reference = in_process("article-2col.pdf");
  Switched aborting(kTestWorker, "abort:2");
  const auto pooled = rasterize("article-2col.pdf");
  EXPECT_EQ(pooled.sent, (std::vector<uint32_t>{1, 3, 4, 5}));
  auto without_page_2 = reference.pages;
  without_page_2.erase(without_page_2.begin() + 1);
  expect_same_pages(pooled.pages, without_page_2);
}

// One worker failing in each way: the page it was on gets its error text, the pages after it
// fall to the caller, and the worker is gone.
TEST(RenderPool, AFailingWorkerIsEndedAndItsPageReported) {
  struct Case {
    const char* switches;
    std::chrono::milliseconds timeout;
    const char* error;
  };
  using std::chrono::milliseconds;
  const Case cases[] = {
      {"abort:1", milliseconds(60'000), "render page 1: the render process stopped by signal 6"},
      {"hang:1", milliseconds(300), "render page 1: the render process did not finish within 0.3 s"},
      {"garbage:1", milliseconds(60'000), "render page 1: the render process sent output that could not be read"},
  };
  const auto bytes = test::fixture_bytes("two-column.pdf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches);
    render_pool::Options options{.program = kTestWorker,
                                 .workers = 1,
                                 .page_timeout = c.timeout,
                                 .environment = {std::string("VT_RENDER_TEST=") + c.switches}};
    auto pool = render_pool::Pool::start(bytes, kScale, 4, options);
    ASSERT_TRUE(pool);
    const auto pids = pool->workers();
    ASSERT_EQ(pids.size(), 1u);
    auto first = pool->take(0, {});
    ASSERT_TRUE(first);
    ASSERT_FALSE(*first);
    EXPECT_EQ(first->error(), c.error);
    EXPECT_FALSE(pool->take(1, {}));  // no worker left: the caller renders it
    EXPECT_TRUE(gone(pids[0]));
  }
}

TEST(RenderPool, ACancelledRunEndsItsWorkersAtOnce) {
  render_pool::Options options{.program = kTestWorker, .workers = 3, .environment = {"VT_RENDER_TEST=hang:1"}};
  auto pool = render_pool::Pool::start(test::fixture_bytes("two-column.pdf"), kScale, 4, options);
  ASSERT_TRUE(pool);
  const auto pids = pool->workers();
  ASSERT_EQ(pids.size(), 3u);
  EXPECT_FALSE(pool->take(0, [] { return true; }));
  EXPECT_TRUE(pool->workers().empty());
  for (pid_t pid : pids) EXPECT_TRUE(gone(pid));

  // Through the rasteriser: cancelled after the first page, it stops with its error.
  Switched slow(kTestWorker, "slow:2");
  std::vector<uint32_t> sent;
  auto pages = rasterize_bytes_streaming(test::fixture_bytes("two-column.pdf"), 60, kScale,
                                         [&](const PageImage& p, uint32_t) { sent.push_back(p.page); },
                                         [&] { return !sent.empty(); });
  ASSERT_FALSE(pages);
  EXPECT_EQ(pages.error(), kCancelled);
  EXPECT_EQ(sent, std::vector<uint32_t>{1});
}

TEST(RenderPool, WorkerCountLeavesACoreAndStopsAtSix) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(render_pool::worker_count(1), std::min(1u, cores - 1));
  EXPECT_EQ(render_pool::worker_count(60), std::min(6u, cores - 1));
  EXPECT_LE(render_pool::memory_limit(6), uint64_t{2} << 30);
}

}  // namespace
}  // namespace vantorel::pdf
