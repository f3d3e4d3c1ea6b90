// Model presence and pulls against the stand-in model server.
#include <gtest/gtest.h>

#include "loopback.h"
#include "models/llm.h"

namespace llm = vantorel::llm;
using nlohmann::json;
using vantorel::test::LoopbackServer;
using vantorel::test::ModelStandin;

namespace {

using Steps = std::vector<std::pair<uint64_t, uint64_t>>;

struct Recorder {
  // Each progress call appends its (done, total) pair in order.
  Steps steps;
  llm::PullProgress fn() {
    return [this](uint64_t done, uint64_t total) { steps.emplace_back(done, total); };
  }
};

TEST(engine_models, PresenceAsksShowWithTheModelOnly) {
  ModelStandin s(json{{"models", {"gemma4:12b"}}, {"show", {{"broken:1", {{"status", 500}}}}}});
  EXPECT_TRUE(llm::model_present(s.url(), "gemma4:12b"));
  // A trailing double slash on the base URL still reaches the server.
  EXPECT_TRUE(llm::model_present(s.url() + "//", "gemma4:12b"));
  EXPECT_FALSE(llm::model_present(s.url(), "glm-ocr:q8_0"));
  // A show request that fails with 500 counts as absent.
  EXPECT_FALSE(llm::model_present(s.url(), "broken:1"));
  auto reqs = s.requests();
  // Each check sends one show request, and its body holds only the model name.
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[1]["path"], "/api/show");
  EXPECT_EQ(reqs[1]["body"], (json{{"model", "gemma4:12b"}}));
}

TEST(engine_models, PullReportsProgressAndAddsTheModel) {
  ModelStandin s(json{{"pull", {{"*", {{"total", 900}, {"steps", 3}}}}}});
  Recorder r;
  auto st = llm::pull_model(s.url() + "/", "glm-ocr:q8_0", r.fn());
  ASSERT_TRUE(st) << st.error();
  // A total of 900 over 3 steps reports 300, 600 and 900.
  EXPECT_EQ(r.steps, (Steps{{300, 900}, {600, 900}, {900, 900}}));
  // Once the pull succeeds, the server lists the model.
  EXPECT_TRUE(llm::model_present(s.url(), "glm-ocr:q8_0"));
  // The pull asks for a streamed reply.
  EXPECT_EQ(s.requests().front()["body"], (json{{"model", "glm-ocr:q8_0"}, {"stream", true}}));
}

TEST(engine_models, PullOutcomes) {
  ModelStandin s(json{{"pull",
                       {{"quiet:1", {{"progress", false}}},
                        {"bad:1", {{"steps", 2}, {"error", "pull model manifest: file does not exist"}}},
                        {"denied:1", {{"status", 500}}},
                        {"cut:1", {{"cut_after", 2}}}}}});
  struct Case {
    const char* model;
    std::optional<std::string> error;  // exact text, or a prefix ending in ": "
    size_t steps;
  };
  // A pull with no progress lines still succeeds. An error line after two steps gives its own
  // text. A 500 status gives a message with the status line.
  for (const Case& c : {Case{"quiet:1", std::nullopt, 0},
                        Case{"bad:1", "pull model manifest: file does not exist", 2},
                        Case{"denied:1", "model download returned status 500 Internal Server Error", 0}}) {
    Recorder r;
    auto st = llm::pull_model(s.url(), c.model, r.fn());
    EXPECT_EQ(st ? std::nullopt : std::optional(st.error()), c.error) << c.model;
    EXPECT_EQ(r.steps.size(), c.steps) << c.model;
  }
  // A stream cut short is a read failure: the transport's own text, no prefix.
  auto cut = llm::pull_model(s.url(), "cut:1", [](uint64_t, uint64_t) {});
  ASSERT_FALSE(cut);
  EXPECT_FALSE(cut.error().starts_with("model download failed"));
  // A cut or failed pull leaves the model absent.
  EXPECT_FALSE(llm::model_present(s.url(), "cut:1"));
  EXPECT_FALSE(llm::model_present(s.url(), "bad:1"));
}

TEST(engine_models, ProgressNeedsBothCountsAndSkipsNoise) {
  LoopbackServer srv;
  srv.server.Post("/api/pull", [](const auto&, httplib::Response& res) {
    res.set_content("{\"status\":\"pulling manifest\"}\n  \nnot json\n{\"completed\":5}\n"
                    "{\"completed\":-1,\"total\":9}\n{\"completed\":5,\"total\":9}\n{\"status\":\"success\"}",
                    "application/x-ndjson");
  });
  srv.start();
  Recorder r;
  ASSERT_TRUE(llm::pull_model(srv.url(), "m", r.fn()));
  // Only a line with both counts and a non-negative done value is reported. Status-only, blank,
  // non-JSON and completed-only lines are skipped.
  EXPECT_EQ(r.steps, (Steps{{5, 9}}));
}

TEST(engine_models, NoServer) {
  LoopbackServer srv;
  srv.start();
  std::string url = srv.url();
  // Stopping the server leaves a URL where nothing answers.
  srv.server.stop();
  EXPECT_FALSE(llm::model_present(url, "gemma4:12b"));
  auto st = llm::pull_model(url, "gemma4:12b", [](uint64_t, uint64_t) {});
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().starts_with("model download failed (is the AI runner up?): ")) << st.error();
}

}  // namespace
