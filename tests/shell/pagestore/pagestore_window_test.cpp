// "vtpage" in the real window under Xvfb: a page URL of a run shows the stored PNG,
// a width query re-renders it, and the next run's generation makes the URL fail to load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "fixtures.h"
#include "library.h"
#include "loopback.h"
#include "pipeline.h"
#include "webdriver.h"

namespace vantorel::test {
namespace {

using namespace std::chrono_literals;

TEST(pagestore_window, APageUrlLoadsTheStoredPngAndAnswers404AfterTheNextRun) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
  if (application_binary().empty()) GTEST_SKIP() << "VT_BUILD_DIR is not set";

  // The window's library is this test's folder; the manuscript is stored beforehand, with a
  // record, or the window's start would remove it as left behind.
  DataHome data;
  const auto article = fixture_bytes("intake-article.pdf");
  const std::string key = pipeline::manuscript_key("intake-article.pdf", article.size());
  library::store_pdf(key, article);
  library::save_analysis(key, "{}");

  auto driver = WebDriver::open(application_binary());
  ASSERT_TRUE(driver) << driver.error();
  for (int i = 0; i < 100 && (*driver)->url().value_or("") != "app://localhost/index.html"; ++i)
    std::this_thread::sleep_for(100ms);

  auto r = (*driver)->execute_async(R"JS(
    const key = arguments[0];
    const done = arguments[arguments.length - 1];
    // Re-opens the stored manuscript: a new generation and its "page" events.
    const reopen = () => new Promise((resolve, reject) => {
      const pages = [];
      const stops = [
        window.vtBridge.listen('page', e => pages.push(e.payload)),
        window.vtBridge.listen('done', () => { stops.forEach(s => s()); resolve(pages); }),
        window.vtBridge.listen('error', e => { stops.forEach(s => s()); reject(new Error(e.payload.message)); }),
      ];
      window.vtBridge.invoke('library_open', { pdfKey: key, scale: 0.5 }).catch(reject);
    });
    const shown = url => new Promise(resolve => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth);
      img.onerror = () => resolve(-1);
      img.src = url;
    });
    (async () => {
      const first = await reopen();
      const url = first[0].url;
      const image = await shown(url);
      const wide = await shown(url + '?w=' + first[0].width * 2);
      const second = await reopen();
      // A fresh query keeps WebKit's in-memory image cache out of the answer.
      const imageAfter = await shown(url + '?again=1');
      const current = await shown(second[0].url);
      done({ first: first.map(p => p.url), width: first[0].width, image, wide,
             second: second.map(p => p.url), imageAfter, current });
    })().catch(e => done({ error: String(e) }));
  )JS",
                                       Json::array({key}), 60s);
  ASSERT_TRUE(r) << r.error();
  const Json& v = *r;
  ASSERT_FALSE(v.contains("error")) << v;
  ASSERT_EQ(v["first"].size(), 2u) << v;
  ASSERT_EQ(v["second"].size(), 2u) << v;
  EXPECT_NE(v["first"][0], v["second"][0]);

  // The page's policy lets images (not fetch) reach "vtpage"; headers are checked on the handler itself.
  EXPECT_EQ(v["image"], v["width"]) << v;
  const uint32_t bucket = (v["width"].get<uint32_t>() * 2 + 255) / 256 * 256;
  EXPECT_NEAR(v["wide"].get<double>(), bucket, 1.0) << v;
  EXPECT_EQ(v["imageAfter"], -1) << v;
  EXPECT_GT(v["current"], 0) << v;
}

}  // namespace
}  // namespace vantorel::test
