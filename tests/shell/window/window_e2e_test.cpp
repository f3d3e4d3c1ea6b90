// The real window under Xvfb, driven through WebKitWebDriver: the page loads, commands
// and byte arrays cross the bridge, events come back, and the page keeps its origin.
#include <gtest/gtest.h>

#include "window_suite.h"

namespace vantorel::test {
namespace {

constexpr const char* kPage = "app://localhost/index.html";

class window_e2e : public WindowSuite<window_e2e> {};

TEST_F(window_e2e, LoadsThePageAndRoundTripsACommand) {
  EXPECT_EQ(driver_->title().value_or(""), "vantorel-local");
  EXPECT_EQ(driver_->url().value_or(""), kPage);
  run(R"JS(
    window.vtBridge.invoke('engine_status').then(status => {
      const out = document.createElement('output');
      out.id = 'answer';
      out.textContent = String(status.parser);
      document.body.append(out);
      done(null);
    }, e => done(String(e)));
  )JS");
  auto answer = driver_->text_of("#answer");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "148");

  Json refused = run(R"JS(
    Promise.allSettled([
      window.vtBridge.invoke('no_such_command'),
      window.vtBridge.invoke('page_data_url', { generation: -1, page: 1 }),
    ]).then(r => done(r.map(x => x.status + ': ' + (x.reason ? x.reason.message : ''))));
  )JS");
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0], "rejected: unknown command \"no_such_command\"");
  EXPECT_NE(refused[1].get<std::string>().find("\"generation\""), std::string::npos) << refused[1];
}

// Only the bridge script holds this run's token: a message posted to the handlers
// directly, as any frame of the page could, is refused and runs nothing.
using window_bridge = window_e2e;

TEST_F(window_bridge, MessagesWithoutItsTokenAreRefused) {
  Json r = run(R"JS(
    const h = window.webkit.messageHandlers;
    const post = (handler, message) => handler.postMessage(JSON.stringify(message))
      .then(a => 'answered: ' + JSON.stringify(a), e => e.message);
    Promise.all([
      post(h.ipc, { cmd: 'engine_status', args: {} }),
      post(h.ipc, { cmd: 'engine_status', args: {}, token: '0123456789abcdef0123456789abcdef' }),
      post(h.vtwindow, { op: 'size', a: 900, b: 640 }),
      window.vtBridge.invoke('engine_status').then(s => 'answered: ' + s.parser, e => e.message),
    ]).then(done);
  )JS");
  EXPECT_EQ(r, Json::parse(R"(["refused: not from the application's page", "refused: not from the application's page",
    "refused: not from the application's page", "answered: 148"])")) << r;
}

TEST_F(window_e2e, ByteArraysAndEventsCrossTheBridge) {
  // Five MB go up in two parts; a file that is not a PDF ends its run with "error".
  Json seen = run(R"JS(
    const events = [];
    const names = ['stage', 'status', 'doctext', 'page', 'error', 'done'];
    const stops = names.map(n => window.vtBridge.listen(n, e => {
      events.push(e.event + (e.event === 'stage' ? ':' + e.payload.id : ''));
      if (n === 'error' || n === 'done') { stops.forEach(s => s()); done({ answer, events }); }
    }));
    let answer = 'pending';
    const bytes = new Uint8Array(5 * 1024 * 1024).fill(7);
    window.vtBridge.invoke('analyze_manuscript', { pdf: bytes, name: 'notes.txt', scale: 1.5, toc: true })
      .then(a => { answer = a; }, e => done({ failed: String(e) }));
  )JS");
  EXPECT_EQ(seen["answer"], nullptr) << seen;
  EXPECT_EQ(seen["events"], Json::parse(R"(["stage:render", "status", "error"])")) << seen;
}

TEST_F(window_e2e, ACallbackChannelIsDecoded) {
  Json r = run(R"JS(
    const channel = new window.vtBridge.Channel(() => {});
    window.vtBridge.invoke('chat_stream', { messages: [{ role: 'user', content: 'hi' }], onText: channel })
      .then(a => done({ answer: a }), e => done({ error: e.message }));
  )JS");
  // The chat itself is not built yet: an error other than a refused argument.
  ASSERT_TRUE(r.contains("error")) << r;
  EXPECT_EQ(r["error"].get<std::string>().find("invalid argument"), std::string::npos) << r;
}

TEST_F(window_e2e, ThePagePlacesTheWindowAndTheBridgeRefusesNonsense) {
  // The window reports its geometry once the X server has applied it: poll, with a limit. The
  // page first places it on the left of the screen, 90 % high and centred (the width stays at
  // the window's minimum on a small screen).
  Json r = run(R"JS(
    const b = window.vtBridge;
    const refusals = Promise.allSettled([
      b.setWindowSize(0, 600), b.setWindowSize(900, 'tall'), b.setWindowPosition(NaN, 10), b.setWindowPosition(1e9, 0),
    ]).then(rs => rs.map(x => x.status === 'rejected' ? x.reason.message : 'accepted'));
    const settled = (test, limit) => new Promise(resolve => {
      const started = Date.now();
      const poll = () => (test() || Date.now() - started > limit ? resolve(test()) : setTimeout(poll, 50));
      poll();
    });
    const H = screen.availHeight;
    const height = Math.round(0.9 * H);
    const atStart = () => outerHeight === height && screenX === (Number(screen.availLeft) || 0)
      && screenY === (Number(screen.availTop) || 0) + Math.round((H - height) / 2);
    settled(atStart, 10000).then(startPlaced => Promise.all([b.setWindowSize(900.4, 640), b.setWindowPosition(30, 40)])
      .then(answers => settled(() => outerWidth === 900 && outerHeight === 640 && screenX === 30 && screenY === 40, 10000)
        .then(placed => refusals.then(refused => done({ startPlaced, answers, placed, refused,
          seen: [outerWidth, outerHeight, screenX, screenY] })))))
      .catch(e => done({ failed: String(e) }));
  )JS");
  EXPECT_EQ(r["startPlaced"], true) << r;
  EXPECT_EQ(r["answers"], Json::parse("[null, null]")) << r;
  EXPECT_EQ(r["placed"], true) << r;
  EXPECT_EQ(r["refused"], Json::parse(R"(["window width is out of range", "window height is not a number",
    "window x is not a number", "window x is out of range"])")) << r;
}

TEST_F(window_e2e, ThePageKeepsItsOriginAndOpensNoSecondView) {
  Json r = run(R"JS(
    const opened = window.open('app://localhost/index.html');
    const link = document.createElement('a');
    link.href = 'https://example.invalid/';
    document.body.append(link);
    link.click();
    location.href = 'file:///etc/hostname';
    setTimeout(() => done({ opened: opened === null, url: location.href }), 500);
  )JS");
  EXPECT_EQ(r["opened"], true) << r;
  EXPECT_EQ(r["url"], kPage) << r;
  EXPECT_EQ(driver_->url().value_or(""), kPage);
}

}  // namespace
}  // namespace vantorel::test
