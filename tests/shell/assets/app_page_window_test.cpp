// The boot page in the real window under Xvfb, driven through WebKitWebDriver: it boots, the
// app scheme serves each asset with its type (and the page with its policy), and the policy
// holds: inline scripts without the digest and other origins are refused.
#include <gtest/gtest.h>

#include "assets.h"
#include "loopback.h"
#include "window_suite.h"

namespace vantorel::test {
namespace {

// A 1 × 1 PNG.
constexpr const char* kDotPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

// Fixture that takes its window and its run() helper from WindowSuite.
class AppAssetsWindow : public WindowSuite<AppAssetsWindow> {};

TEST_F(AppAssetsWindow, ThePageBootsWithItsBootScriptAndIcons) {
  // The script runs in the page and hands its result back through done(), which the page code
  // calls once its checks are finished.
  Json page = run(R"JS(
    done({
      fallback: typeof window.__vtShowError,
      placeholders: document.querySelectorAll('i[data-icon]').length,
      icons: document.querySelectorAll('svg.bi').length,
      tip: document.querySelectorAll('#vtTip').length,
      landing: !document.getElementById('landing').hidden,
      workspace: document.getElementById('workspace').hidden,
    });
  )JS");
  // The icon count is copied from the result itself, so this equality checks only the other
  // fields; the count is bounded separately below.
  EXPECT_EQ(page, Json::parse(R"({"fallback": "function", "placeholders": 0, "icons": )" +
                              page.value("icons", Json(0)).dump() +
                              R"(, "tip": 1, "landing": true, "workspace": true})"));
  // More than 30 rendered icons, and no placeholders left above, shows the placeholders were
  // replaced.
  EXPECT_GT(page.value("icons", 0), 30);
}

TEST_F(AppAssetsWindow, TheAppSchemeServesEachAssetWithItsType) {
  Json paths = Json::array();
  for (const auto& a : assets::table()) paths.push_back(std::string(a.path));
  // The missing path goes last, so its result follows the results for the table's entries.
  paths.push_back("/assets/missing.js");
  // A fetch that rejects yields [path, message] instead of rejecting, so one failure cannot reject
  // the whole Promise.all.
  Json served = run(R"JS(
    Promise.all(arguments[0].map(p => fetch(p).then(r => [p, r.status, r.headers.get('Content-Type'),
        r.headers.get('Content-Security-Policy')], e => [p, String(e)])))
      .then(done);
  )JS",
                    Json::array({paths}));
  // Promise.all keeps input order, so served[i] lines up with the i-th table entry.
  ASSERT_EQ(served.size(), paths.size()) << served;
  size_t i = 0;
  for (const auto& a : assets::table()) {
    // Only the index page carries a policy header; every other asset is expected to answer with a
    // null one.
    Json want = {std::string(a.path), 200, std::string(a.content_type), nullptr};
    if (a.path == "/index.html") want[3] = std::string(assets::content_security_policy());
    EXPECT_EQ(served[i++], want);
  }
  // The appended missing path must answer 404.
  EXPECT_EQ(served[i][1], 404) << served[i];
}

TEST_F(AppAssetsWindow, ThePolicyRefusesInlineScriptsAndOtherOrigins) {
  LoopbackServer other;
  // A server on another origin; its body is not a real PNG, because the page must refuse the
  // request before any bytes matter.
  other.server.Get("/dot.png", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("not really a png", "image/png");
  });
  other.start();
  // arguments holds the PNG's base64 text and the other server's address.
  Json result = run(R"JS(
    const [png, other] = arguments;
    const violations = [];
    document.addEventListener('securitypolicyviolation', e => violations.push(e.effectiveDirective + ' ' + e.blockedURI));
    const loads = src => new Promise(resolve => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth > 0 ? 'shown' : 'empty');
      img.onerror = () => resolve('refused');
      img.src = src;
    });
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true;';
    document.head.append(script);
    const bytes = Uint8Array.from(atob(png), c => c.charCodeAt(0));
    Promise.all([
      loads('data:image/png;base64,' + png),
      loads(URL.createObjectURL(new Blob([bytes], { type: 'image/png' }))),
      loads(other + '/dot.png'),
      fetch(other + '/dot.png').then(() => 'fetched', () => 'refused'),
      loads('vtpage://localhost/999/1.png'),
    ]).then(([data, blob, otherImage, otherFetch, vtpage]) => setTimeout(() => done({
      data, blob, otherImage, otherFetch, vtpage,
      inlineRan: window.__inlineRan === true,
      violations: violations.sort(),
    }), 100));
  )JS",
                    Json::array({kDotPng, other.url()}));
  // data: and blob: images load because the policy lists both in img-src.
  EXPECT_EQ(result["data"], "shown") << result;
  EXPECT_EQ(result["blob"], "shown") << result;
  EXPECT_EQ(result["otherImage"], "refused") << result;
  EXPECT_EQ(result["otherFetch"], "refused") << result;
  // The inline script injected without the digest must not have run.
  EXPECT_EQ(result["inlineRan"], false) << result;
  // The page-image scheme is admitted: with no such page it answers 404, but no rule refuses it.
  const std::string origin = other.url();
  // The violations are sorted, so the order in which events fire does not matter. The page's 100
  // ms pause lets late events arrive before done(), and the vtpage load adds no entry.
  EXPECT_EQ(result["violations"], Json::array({"connect-src " + origin + "/dot.png", "img-src " + origin + "/dot.png",
                                               "script-src-elem inline"}))
      << result;
}

}  // namespace
}  // namespace vantorel::test
