// The libcurl client against a loopback server: whole and streamed bodies,
// statuses, cancelling, time-outs, cut-off bodies, redirects and file:// URLs.
#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <thread>

#include "loopback.h"
#include "util/http.h"

namespace http = vantorel::util::http;
using vantorel::test::LoopbackServer;
using vantorel::test::TempDir;
using namespace std::chrono_literals;

namespace {

// Sends `pieces` as chunks; a false `finish` drops the connection after them.
void chunked(httplib::Response& res, std::vector<std::string> pieces, bool finish = true) {
  // pieces is captured by value, so the provider owns its own copy after chunked returns; each
  // call writes every piece, and returning false without done() drops the connection mid-body.
  res.set_chunked_content_provider("application/x-ndjson", [pieces, finish](size_t, httplib::DataSink& sink) {
    for (const auto& p : pieces) sink.write(p.data(), p.size());
    if (!finish) return false;
    sink.done();
    return true;
  });
}

class download_http : public ::testing::Test {
 protected:
  // Each test gets a fresh server with these routes, all registered before start().
  void SetUp() override {
    auto& s = srv.server;
    s.Get("/text", [](const auto&, auto& res) { res.set_content("hello", "text/plain"); });
    s.Get("/missing", [](const auto&, auto& res) {
      res.status = 404;
      res.set_content("{\"error\":\"no such model\"}", "application/json");
    });
    s.Post("/echo", [](const httplib::Request& req, auto& res) {
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    // The second line is split across two pieces and ends in "\r\n", followed by a blank line and
    // an unterminated "last".
    s.Get("/lines", [](const auto&, auto& res) { chunked(res, {"one\n{\"a\"", ":1}\r\n\n", "last"}); });
    s.Get("/cut-lines", [](const auto&, auto& res) { chunked(res, {"one\n", "two\n"}, false); });
    s.Get("/slow", [](const auto&, auto& res) {
      // 600 ms is well past the 150 ms time-out used in FailuresByKind.
      std::this_thread::sleep_for(600ms);
      res.set_content("late", "text/plain");
    });
    s.Get("/short", [](const auto&, auto& res) {
      // Announces 100 bytes but sends 10, so the body arrives after the head and then falls short.
      res.set_content_provider(100, "application/octet-stream", [](size_t, size_t, httplib::DataSink& sink) {
        sink.write("0123456789", 10);
        return false;
      });
    });
    s.Get("/moved", [](const auto&, auto& res) {
      res.set_header("X-Hop", "first");
      res.set_redirect("/text");
    });
    s.Get("/fields", [](const auto&, auto& res) {
      // The padded "  7 " is expected back trimmed as "7".
      res.set_header("Retry-After", "  7 ");
      res.set_header("x-ratelimit-remaining", "0");
      res.set_content("{}", "application/json");
    });
    // The head and one byte, then nothing until the test ends.
    s.Get("/stall", [this](const auto&, auto& res) {
      // The first call sends one byte; every later call blocks on ended until TearDown sets done,
      // so the body stalls without the connection closing.
      res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write("x", 1);
        std::unique_lock lock(mu);
        ended.wait(lock, [&] { return done; });
        return false;
      });
    });
    // Counts requests that actually reach the handler; ConnectingAloneSendsNoRequest expects none.
    s.Get("/", [this](const auto&, auto& res) {
      ++asked;
      res.set_content("", "text/plain");
    });
    srv.start();
  }
  // done is set under mu before notify_all, so a stalled handler that is waiting, or about to
  // wait, wakes and returns false, and the server can stop.
  void TearDown() override {
    {
      std::lock_guard lock(mu);
      done = true;
    }
    ended.notify_all();
  }
  std::mutex mu;
  std::condition_variable ended;
  bool done = false;
  // Atomic because the handler runs on the server's thread while the test reads it on its own.
  std::atomic<int> asked = 0;
  LoopbackServer srv;
};

TEST_F(download_http, WholeBodyStatusAndReason) {
  // Request fields left out of the designated initialiser keep their defaults.
  auto ok = http::send({.url = srv.url("/text")});
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_TRUE(ok->head.has_status);
  EXPECT_EQ(ok->head.status, 200);
  EXPECT_EQ(ok->head.content_length, 5u);
  EXPECT_EQ(ok->body, "hello");

  // A 404 is not an error of send: the head and body come back, and success() is false.
  auto missing = http::send({.url = srv.url("/missing")});
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->head.success());
  EXPECT_EQ(missing->head.status_text(), "404 Not Found");
  EXPECT_EQ(missing->body, "{\"error\":\"no such model\"}");

  // json_post sets Content-Type to application/json; /echo answers "<content type>|<body>".
  auto echo = http::send(http::json_post(srv.url("/echo"), "{\"model\":\"m\"}", 5s));
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->body, "application/json|{\"model\":\"m\"}");
}

TEST_F(download_http, HeaderFieldsOfTheFinalResponseByAnyCase) {
  auto fields = http::send({.url = srv.url("/fields")});
  ASSERT_TRUE(fields);
  // Header lookup ignores case and trims the value.
  EXPECT_EQ(fields->head.header("retry-after"), "7");
  EXPECT_EQ(fields->head.header("X-RateLimit-Remaining"), "0");
  EXPECT_EQ(fields->head.header("x-missing"), std::nullopt);

  auto moved = http::send({.url = srv.url("/moved"), .follow_redirects = true});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->body, "hello");
  // After a followed redirect, only the final response's fields remain.
  EXPECT_EQ(moved->head.header("x-hop"), std::nullopt);  // the redirect's own fields are gone
  EXPECT_EQ(moved->head.header("content-type"), "text/plain");
}

TEST_F(download_http, StreamStopsAtTheHeadOfAFailure) {
  int pieces = 0;
  // The comma expression counts each piece and returns true; a failing status means the body sink
  // is never called.
  auto head = http::stream({.url = srv.url("/missing")}, [&](std::string_view) { return ++pieces, true; });
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 404);
  EXPECT_EQ(pieces, 0);
}

TEST_F(download_http, LinesAcrossPiecesAndAtTheEnd) {
  std::vector<std::string> lines;
  auto head = http::stream_lines({.url = srv.url("/lines")}, [&](std::string_view l) {
    lines.emplace_back(l);
    return true;
  });
  ASSERT_TRUE(head) << head.error().text;
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "{\"a\":1}", "", "last"}));
}

TEST_F(download_http, SinkCancels) {
  std::vector<std::string> lines;
  auto head = http::stream_lines({.url = srv.url("/lines")}, [&](std::string_view l) {
    lines.emplace_back(l);
    // Returning false after the first line cancels the transfer, so the error kind is cancelled
    // and no further lines arrive.
    return false;
  });
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error().kind, http::Error::Kind::cancelled);
  EXPECT_EQ(lines, std::vector<std::string>{"one"});
}

TEST_F(download_http, FailuresByKind) {
  auto timed_out = http::send({.url = srv.url("/slow"), .timeout = 150ms});
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().kind, http::Error::Kind::timeout);

  auto cut = http::send({.url = srv.url("/short")});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, http::Error::Kind::truncated);
  // after_head marks a failure that came once the response head had arrived.
  EXPECT_TRUE(cut.error().after_head);

  std::vector<std::string> lines;
  auto cut_stream = http::stream_lines({.url = srv.url("/cut-lines")}, [&](std::string_view l) {
    lines.emplace_back(l);
    return true;
  });
  ASSERT_FALSE(cut_stream);
  EXPECT_TRUE(cut_stream.error().after_head);
  // Lines that arrived before the cut are delivered before the error is returned.
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));

  // Nothing listens on the port the server had before it stopped.
  int port = srv.port();
  // The port is read before stop(), so the request goes to a port where nothing is listening.
  srv.server.stop();
  auto refused = http::send({.url = "http://127.0.0.1:" + std::to_string(port) + "/text", .timeout = 2s});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, http::Error::Kind::connect);
  EXPECT_FALSE(refused.error().after_head);
  EXPECT_FALSE(refused.error().text.empty());
  // The code texts name the failure, never the address.
  for (const auto& e : {refused.error(), timed_out.error()}) {
    EXPECT_FALSE(e.code_text.empty());
    EXPECT_EQ(e.code_text.find("127.0.0.1"), std::string::npos) << e.code_text;
    EXPECT_EQ(e.code_text.find(std::to_string(port)), std::string::npos) << e.code_text;
  }
}

TEST_F(download_http, BodiesAndLinesBeyondTheCapStop) {
  // "hello" is 5 bytes, so a cap of 4 fails with too_large and a cap of exactly 5 passes.
  auto whole = http::send({.url = srv.url("/text"), .max_body = 4});
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().kind, http::Error::Kind::too_large);
  EXPECT_TRUE(http::send({.url = srv.url("/text"), .max_body = 5}));
  EXPECT_EQ(http::too_large_text(http::kMaxBody), "the reply is larger than 16 MB");

  // By lines the cap is per line: "{"a":1}" is the first line longer than 6 bytes.
  std::vector<std::string> lines;
  // "one" is 3 bytes and passes; "{"a":1}" is 7 bytes, over the cap of 6, so streaming stops after
  // one line.
  auto streamed = http::stream_lines({.url = srv.url("/lines"), .max_body = 6}, [&](std::string_view l) {
    lines.emplace_back(l);
    return true;
  });
  ASSERT_FALSE(streamed);
  EXPECT_EQ(streamed.error().kind, http::Error::Kind::too_large);
  EXPECT_EQ(lines, std::vector<std::string>{"one"});
}

TEST_F(download_http, AStalledBodyFailsAtTheLowSpeedLimit) {
  // No overall time-out: only the low-speed limit ends this transfer.
  auto stalled = http::send({.url = srv.url("/stall"), .low_speed = http::LowSpeed{1, 1s}});
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, http::Error::Kind::timeout);
  EXPECT_TRUE(stalled.error().after_head);
}

TEST_F(download_http, RedirectsOnlyWhenAsked) {
  // Without follow_redirects the 302 itself is the reply.
  auto stay = http::send({.url = srv.url("/moved")});
  ASSERT_TRUE(stay);
  EXPECT_EQ(stay->head.status, 302);
  auto follow = http::send({.url = srv.url("/moved"), .follow_redirects = true});
  ASSERT_TRUE(follow);
  EXPECT_EQ(follow->head.status, 200);
  EXPECT_EQ(follow->body, "hello");
}

TEST(download_http_file, FileUrlsHaveNoStatus) {
  TempDir dir;
  auto path = dir.path() / "a b.txt";
  std::ofstream(path) << "file body";
  std::optional<uint64_t> announced;
  std::string body;
  // %20 in the URL stands for the space in "a b.txt"; the third callback receives the head before
  // any body.
  auto head = http::stream(
      {.url = "file://" + dir.path().string() + "/a%20b.txt"},
      [&](std::string_view p) { return body.append(p), true; },
      [&](const http::Head& h) { return announced = h.content_length, true; });
  ASSERT_TRUE(head) << head.error().text;
  // A file URL has no HTTP status, yet success() still holds; the announced length is the 9 bytes
  // of "file body".
  EXPECT_FALSE(head->has_status);
  EXPECT_TRUE(head->success());
  EXPECT_EQ(body, "file body");
  EXPECT_EQ(announced, 9u);

  auto missing = http::send({.url = "file://" + dir.path().string() + "/none"});
  ASSERT_FALSE(missing);
  // A missing file is a transport failure, not a status.
  EXPECT_EQ(missing.error().kind, http::Error::Kind::transport);
}

}  // namespace

// connects only opens a connection: the "/" handler never runs, so asked stays 0, while a refusing
// port gives false.
TEST_F(download_http, ConnectingAloneSendsNoRequest) {
  EXPECT_TRUE(http::connects({.url = srv.url("/"), .connect_timeout = 2s}));
  EXPECT_EQ(asked.load(), 0);
  const vantorel::test::RefusingPort refusing;
  EXPECT_FALSE(http::connects({.url = refusing.url() + "/", .connect_timeout = 2s}));
}
