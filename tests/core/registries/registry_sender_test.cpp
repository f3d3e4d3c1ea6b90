// The shared registry sender, the OpenAlex allowance clock and Semantic Scholar's
// pacing, against the registry stand-in with clocks and a sleeper of the test's own.
#include <gtest/gtest.h>

#include <thread>

#include "env_var.h"
#include "registries/api_keys.h"
#include "registries/s2.h"
#include "registries/sender.h"
#include "registry_standin.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::FakeTiming;
using test::RegistryStandin;
using test::Reply;
using Headers = std::vector<std::pair<std::string, std::string>>;

// No key from the environment (a blank variable hides any key file).
struct NoKeys {
  // Blank variables for both keys, so neither registry gets one.
  test::EnvVar openalex{"VANTOREL_OPENALEX_KEY", ""};
  test::EnvVar s2{"VANTOREL_S2_KEY", ""};
};

// A JSON GET to the path on the server with the single query pair q=x and a 5 s default timeout.
registry::Request request_to(const RegistryStandin& standin, const std::string& path,
                             std::chrono::milliseconds timeout = 5s) {
  return registry::json_get(standin.url(path), {{"q", "x"}}, timeout);
}

// A reply with the given status, an empty JSON body and optional headers.
Reply status(int code, Headers headers = {}) { return Reply{code, "{}", std::move(headers)}; }

// A success shows "(answered N)", so a case can expect a status like 304 to come back as an
// answer.
std::string failure_text(const std::expected<util::http::Response, openalex::LookupError>& r) {
  return r ? "(answered " + std::to_string(r->head.status) + ")" : r.error().text();
}

// Up to three attempts are made, waiting 2 s and then 4 s. A Retry-After of up to 8 s, spaces and
// plus allowed, replaces the wait. A longer one ends at once, with busy text for a 429 and error
// text for a 5xx. A date falls back to 2 s and 4 s, and a 404 fails at once.
TEST(registry_sender, RetriesWaitAsAskedAndGiveUp) {
  NoKeys no_keys;
  struct Case {
    const char* name;
    std::string service;
    std::vector<Reply> replies;
    std::vector<std::chrono::milliseconds> sleeps;
    size_t requests;
    std::string outcome;  // a failure's text, or "(answered N)"
  };
  const std::string date = "Wed, 21 Oct 2015 07:28:00 GMT";
  std::vector<Case> cases = {
      {"three 503s", "OpenAlex", {status(503)}, {2s, 4s}, 3, "OpenAlex answered with an error (503)"},
      {"retry-after obeyed", "OpenAlex", {status(429, {{"Retry-After", "3"}}), status(200)}, {3s}, 2, "(answered 200)"},
      {"retry-after too long", "OpenAlex", {status(429, {{"Retry-After", "30"}})}, {}, 1, openalex::kBusyText},
      {"date falls back", "ORCID", {status(429, {{"Retry-After", date}}), status(429, {{"Retry-After", date}}), status(200)},
       {2s, 4s}, 3, "(answered 200)"},
      {"busy on attempt 3", "PubMed", {status(429, {{"Retry-After", "0"}})}, {0s, 0s}, 3, openalex::kBusyText},
      {"eight is still obeyed", "ORCID", {status(500, {{"Retry-After", " +8 "}}), status(200)}, {8s}, 2, "(answered 200)"},
      {"nine is not", "ORCID", {status(502, {{"Retry-After", "9"}})}, {}, 1, "ORCID answered with an error (502)"},
      {"404 not retried", "OpenAlex", {status(404)}, {}, 1, "OpenAlex answered with an error: 404 Not Found"},
      {"3xx is an answer", "PubMed", {status(304)}, {}, 1, "(answered 304)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTiming timing;
    RegistryStandin standin;
    standin.script("/r", c.replies);
    auto got = openalex::send(request_to(standin, "/r"), c.service);
    EXPECT_EQ(failure_text(got), c.outcome);
    // A busy failure is flagged by is_busy as well as carrying kBusyText.
    if (!got && c.outcome == openalex::kBusyText) {
      EXPECT_TRUE(got.error().is_busy());
    }
    EXPECT_EQ(timing.sleeps(), c.sleeps);
    EXPECT_EQ(standin.seen().size(), c.requests);
  }
}

// A time-out or a refused connection is tried once more after 1 s, which is why the hang is seen
// twice.
TEST(registry_sender, OnlyAFirstTimeOutOrRefusalIsRetried) {
  NoKeys no_keys;
  {
    FakeTiming timing;
    RegistryStandin standin;
    standin.script("/hang", {Reply{.hang = true}});
    // Long enough for a loaded machine to take the request in: the count below needs it.
    auto got = openalex::send(request_to(standin, "/hang", 1s), "OpenAlex");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), "OpenAlex could not be reached: Timeout was reached");
    EXPECT_EQ(timing.sleeps(), (std::vector<std::chrono::milliseconds>{1s}));
    EXPECT_EQ(standin.seen().size(), 2u);
  }
  {
    // The retry to Semantic Scholar waits another 100 ms, making up its 1100 ms spacing on top of
    // the 1 s already slept.
    FakeTiming timing;
    auto port = std::to_string(test::free_loopback_port());
    auto got = openalex::send(registry::json_get("http://127.0.0.1:" + port + "/x", {}, 5s), "Semantic Scholar");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), "Semantic Scholar could not be reached: Couldn't connect to server");
    // The retry's pacing counts the second already slept.
    EXPECT_EQ(timing.sleeps(), (std::vector<std::chrono::milliseconds>{1s, 100ms}));
  }
}

// The OpenAlex key is trimmed and sent as the api_key query parameter. The Semantic Scholar key
// goes in the x-api-key header, ORCID and PubMed get neither, and every request carries accept and
// user-agent.
TEST(registry_sender, KeysGoOnlyToTheirRegistry) {
  test::EnvVar openalex_key{"VANTOREL_OPENALEX_KEY", " oa-key "};
  test::EnvVar s2_key{"VANTOREL_S2_KEY", "s2-key"};
  FakeTiming timing;
  RegistryStandin standin;
  standin.script("/r", {status(200)});
  for (const char* service : {"OpenAlex", "Semantic Scholar", "ORCID", "PubMed"})
    ASSERT_TRUE(openalex::send(request_to(standin, "/r"), service)) << service;
  auto seen = standin.seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].query, (Headers{{"q", "x"}, {"api_key", "oa-key"}}));
  EXPECT_FALSE(seen[0].headers.contains("x-api-key"));
  EXPECT_EQ(seen[1].query, (Headers{{"q", "x"}}));
  EXPECT_EQ(seen[1].headers["x-api-key"], "s2-key");
  for (size_t i : {2u, 3u}) {
    EXPECT_EQ(seen[i].query, (Headers{{"q", "x"}}));
    EXPECT_FALSE(seen[i].headers.contains("x-api-key"));
  }
  for (const auto& s : seen) {
    EXPECT_EQ(s.headers.at("accept"), "application/json");
    EXPECT_TRUE(s.headers.at("user-agent").starts_with("Vantorel-Doriv (")) << s.headers.at("user-agent");
  }

  // Once the variables are blank, neither the parameter nor the header is sent.
  NoKeys none;
  ASSERT_TRUE(openalex::send(request_to(standin, "/r"), "OpenAlex"));
  ASSERT_TRUE(openalex::send(request_to(standin, "/r"), "Semantic Scholar"));
  seen = standin.seen();
  EXPECT_FALSE(seen[4].has_param("api_key"));
  EXPECT_FALSE(seen[5].headers.contains("x-api-key"));
}

// The texts of a 404, a 503, a time-out, a refused connection and an unreadable body, and anything
// written to stderr, must hold neither the key nor the api_key parameter nor the host address. The
// 50 ms timeout keeps the hang short.
TEST(registry_sender, KeyNeverInFailureText) {
  const std::string key = "sekrit-KEY-1234";
  test::EnvVar openalex_key{"VANTOREL_OPENALEX_KEY", key};
  FakeTiming timing;
  RegistryStandin standin;
  standin.script("/404", {status(404)});
  standin.script("/503", {status(503)});
  standin.script("/hang", {Reply{.hang = true}});
  standin.script("/garbled", {Reply{200, "<html>?api_key=" + key}});
  auto refused = "http://127.0.0.1:" + std::to_string(test::free_loopback_port()) + "/x";

  testing::internal::CaptureStderr();
  std::vector<std::string> texts;
  for (const auto& url : {standin.url("/404"), standin.url("/503"), standin.url("/hang"), refused}) {
    auto got = openalex::send(registry::json_get(url, {{"search", "Doe"}}, 50ms), "OpenAlex");
    ASSERT_FALSE(got) << url;
    texts.push_back(got.error().text());
  }
  auto garbled = openalex::fetch_json(request_to(standin, "/garbled"), "OpenAlex");
  ASSERT_FALSE(garbled);
  texts.push_back(garbled.error().text());
  texts.push_back(testing::internal::GetCapturedStderr());

  for (const auto& t : texts) {
    EXPECT_EQ(t.find(key), std::string::npos) << t;
    EXPECT_EQ(t.find("api_key="), std::string::npos) << t;
    EXPECT_EQ(t.find("127.0.0.1"), std::string::npos) << t;
  }
  // The unreadable-answer text names only the byte where parsing failed, not the body that held
  // the key.
  EXPECT_EQ(texts[4], "OpenAlex sent an unreadable answer: not valid JSON (at byte 1)");
  // The key did go out, on every attempt.
  for (const auto& s : standin.seen()) EXPECT_EQ(s.param("api_key"), key) << s.path;
}

// Each case starts from a clock set to now + 500 s, so "unchanged" shows.
TEST(registry_sender, AllowanceClockFollowsOpenAlexAnswers) {
  struct Case {
    long status;
    Headers headers;
    std::optional<uint64_t> after;  // seconds from now; none = cleared
  };
  // On a 429, a retry-after of 120 moves the clock, but 20 alone does not. Remaining "0", even
  // spaced, moves it to the reset or to 3600 s. A negative, exponent, empty or overflowing value
  // falls back, 503 and 404 leave it, and 200 or 204 clear it.
  std::vector<Case> cases = {
      {429, {{"retry-after", "120"}}, 120},
      {429, {{"x-ratelimit-remaining", "0"}}, 3600},
      {429, {{"x-ratelimit-remaining", "0"}, {"x-ratelimit-reset", "45"}}, 45},
      {429, {{"x-ratelimit-reset", "61"}}, 61},
      {429, {{"retry-after", "20"}}, 500},
      {429, {{"retry-after", "-5"}}, 500},
      {429, {{"retry-after", "1e3"}}, 500},
      {429, {{"retry-after", ""}}, 500},
      {429, {{"retry-after", "60"}, {"x-ratelimit-remaining", "1"}}, 500},
      {429, {{"retry-after", "20"}, {"x-ratelimit-remaining", " 0"}}, 20},
      {429, {{"retry-after", "9999999999999999999999"}, {"x-ratelimit-remaining", "0"}}, 3600},
      {503, {{"retry-after", "120"}}, 500},
      {404, {}, 500},
      {200, {}, std::nullopt},
      {204, {}, std::nullopt},
  };
  FakeTiming timing;
  auto head = [](long status, Headers headers) {
    util::http::Head h;
    h.status = status;
    h.has_status = true;
    h.headers = std::move(headers);
    return h;
  };
  for (const auto& c : cases) {
    openalex::note_allowance(head(429, {{"retry-after", "500"}}));
    openalex::note_allowance(head(c.status, c.headers));
    auto want = c.after ? std::optional(timing.wall_seconds() + *c.after) : std::nullopt;
    EXPECT_EQ(openalex::allowance_spent_until(), want) << c.status << " " << (c.headers.empty() ? "" : c.headers[0].second);
  }

  // Read while ahead, none once reached; the stored time stays.
  openalex::note_allowance(head(429, {{"retry-after", "120"}}));
  auto start = timing.wall();
  timing.set_wall(start + 119s);
  EXPECT_EQ(openalex::allowance_spent_until(), timing.wall_seconds() + 1);
  timing.set_wall(start + 120s);
  EXPECT_EQ(openalex::allowance_spent_until(), std::nullopt);
  timing.set_wall(start);
  EXPECT_EQ(openalex::allowance_spent_until(), timing.wall_seconds() + 120);
  // The clock is shared across tests, so it is cleared before this test ends.
  openalex::note_allowance(head(200, {}));
}

// Every attempt feeds the clock, not only the last. A 503 followed by a 429 with 90 s leaves it 90
// s ahead, and a 429 followed by a 200 leaves it cleared.
TEST(registry_sender, EveryOpenAlexAttemptFeedsTheClock) {
  NoKeys no_keys;
  FakeTiming timing;
  RegistryStandin standin;
  standin.script("/late-busy", {status(503), status(429, {{"retry-after", "90"}})});
  standin.script("/recovers", {status(429, {{"retry-after", "0"}, {"x-ratelimit-remaining", "0"}}), status(200)});
  standin.script("/elsewhere", {status(429, {{"retry-after", "300"}})});

  auto busy = openalex::send(request_to(standin, "/late-busy"), "OpenAlex");
  ASSERT_FALSE(busy);
  EXPECT_TRUE(busy.error().is_busy());
  EXPECT_EQ(openalex::allowance_spent_until(), timing.wall_seconds() + 90);

  EXPECT_TRUE(openalex::send(request_to(standin, "/recovers"), "OpenAlex"));
  EXPECT_EQ(openalex::allowance_spent_until(), std::nullopt);

  EXPECT_FALSE(openalex::send(request_to(standin, "/elsewhere"), "Semantic Scholar"));
  EXPECT_EQ(openalex::allowance_spent_until(), std::nullopt);  // only OpenAlex moves it
}

// Semantic Scholar requests start at least 1100 ms apart, and that spacing holds across threads.
// The jthreads join when the block ends, and only the later of them sleeps.
TEST(registry_sender, SemanticScholarRequestsStartSpacedOut) {
  NoKeys no_keys;
  FakeTiming timing;
  RegistryStandin standin;
  standin.script("/s2/paper", {status(200)});
  auto look_up = [&] { EXPECT_TRUE(openalex::send(request_to(standin, "/s2/paper"), "Semantic Scholar")); };
  {
    // Started together: the second waits on the first's turn, then the whole spacing.
    std::jthread first(look_up), second(look_up);
  }
  EXPECT_EQ(standin.seen().size(), 2u);
  EXPECT_EQ(timing.sleeps(), (std::vector<std::chrono::milliseconds>{1100ms}));

  // With 300 ms already gone, the next request waits only the 800 ms left.
  timing.pass(300ms);
  look_up();
  EXPECT_EQ(timing.sleeps().back(), 800ms);  // only the rest of the spacing

  // Retries are paced as well: the 0 s wait is followed by the whole spacing.
  standin.script("/s2/busy", {status(429, {{"retry-after", "0"}}), status(200)});
  // After 5 s the first attempt goes at once. The retry sleeps 0 s for Retry-After and then the
  // full spacing.
  timing.pass(5s);
  EXPECT_TRUE(openalex::send(request_to(standin, "/s2/busy"), "Semantic Scholar"));
  auto sleeps = timing.sleeps();
  EXPECT_EQ(std::vector(sleeps.end() - 2, sleeps.end()), (std::vector<std::chrono::milliseconds>{0ms, 1100ms}));
}

// A Semantic Scholar key holding CR and LF is left out entirely, so only the Accept header
// remains.
TEST(registry_sender, AKeyThatWouldBreakTheHeaderIsNotSent) {
  test::EnvVar s2_key{"VANTOREL_S2_KEY", "abc\r\nX-Injected: 1"};
  FakeTiming timing;
  auto prepared = s2::prepare(registry::json_get("http://127.0.0.1:1/x", {}, 1s));
  EXPECT_EQ(prepared.headers, (std::vector<std::string>{"Accept: application/json"}));
}

}  // namespace
}  // namespace vantorel
