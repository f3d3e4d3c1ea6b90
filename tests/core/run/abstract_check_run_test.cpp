// The abstract check inside a whole run on article-2col.pdf, with the stand-in model
// server answering: agreement, a model abstract that ends early, and a model that fails.
#include <gtest/gtest.h>

#include "loopback.h"
#include "run_support.h"

namespace vantorel::analysis {
namespace {

using nlohmann::json;

class AbstractLlmRun : public test::RenderedSuite<AbstractLlmRun> {
 public:
  static constexpr const char* kFixture = "article-2col.pdf";

 protected:
  // A run whose abstract check meets this reply rule.
  static test::Analysed run_with(const json& reply) {
    // The reply is copied and given a "contains" fragment, so that only the prompt holding "Find
    // its ABSTRACT" gets it. Every other prompt falls to the "default" reply, an empty JSON
    // object.
    json rule = reply;
    rule["contains"] = "Find its ABSTRACT";
    test::ModelStandin s(json{{"models", {"gemma4:12b"}}, {"chat", {rule}}, {"default", {{"json", json::object()}}}});
    llm::VlmConfig cfg;
    cfg.url = s.url();
    cfg.model = "gemma4:12b";
    // One second is shorter than the 3000 ms delay of the "too slow" case below, so that case
    // times out.
    cfg.timeout_secs = 1;
    return test::analyse(*bytes_, *pages_, {}, {}, cfg);
  }

  static std::vector<Json> counts_of(const test::Analysed& run) { return test::payloads(run.events, "counts"); }

};

// These are the opening words of the abstract. Each reply that succeeds gives them back as
// "first", and the expected abstract text must start with them.
const char* kFirst = "Poor sleep is common among older adults who";

TEST_F(AbstractLlmRun, AnAgreeingModelLeavesTheStructureAsRead) {
  const char* after = "Keywords: sleep quality; light exposure; residential";
  auto run = run_with({{"json", {{"first", kFirst}, {"after", after}}}});
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  auto checks = test::payloads(run.events, "crosscheck");
  // The first crosscheck record goes out before the abstract check, so it must lack
  // "abstractCheck". The second carries the check, which is why at least two records are required.
  ASSERT_GE(checks.size(), 2u);
  EXPECT_FALSE(checks[0].contains("abstractCheck"));
  ASSERT_TRUE(checks[1].contains("abstractCheck")) << checks[1].dump();
  const Json& check = checks[1]["abstractCheck"];
  EXPECT_EQ(check["found"], true);
  EXPECT_EQ(check["agreed"], true);
  EXPECT_FALSE(check.contains("endsAtPart"));
  auto counts = counts_of(run);
  ASSERT_GE(counts.size(), 2u);
  // Agreement changes nothing: the second counts event keeps the first one's abstract text, and
  // "nativeWords" equals the word count read from the text.
  EXPECT_GT(counts[0]["abstractWords"].get<int>(), 150);
  EXPECT_EQ(counts[1]["abstractText"], counts[0]["abstractText"]);
  EXPECT_EQ(check["nativeWords"], counts[0]["abstractWords"]);
}

TEST_F(AbstractLlmRun, AModelAbstractEndingBeforeTheConclusionsIsReadAgainAsTheAbstract) {
  // An "after" that starts at the Conclusions part marks a model abstract that stops before it.
  // The check then disagrees, sets "endsAtPart", and the abstract is read again at the model's
  // shorter length.
  const char* after = "Conclusions: Warm, dim evening lighting in shared rooms";
  auto run = run_with({{"json", {{"first", kFirst}, {"after", after}}}});
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  auto checks = test::payloads(run.events, "crosscheck");
  ASSERT_GE(checks.size(), 2u);
  ASSERT_TRUE(checks[1].contains("abstractCheck")) << checks[1].dump();
  const Json& check = checks[1]["abstractCheck"];
  EXPECT_EQ(check["found"], true);
  EXPECT_EQ(check["agreed"], false);
  EXPECT_EQ(check["endsAtPart"], true);
  auto counts = counts_of(run);
  ASSERT_GE(counts.size(), 2u);
  // The second counts event takes "modelWords" as its word count. That count is below the native
  // one, the text starts at `kFirst` and holds no "Conclusions", and the outcome's final counts
  // match the event.
  EXPECT_EQ(counts[1]["abstractWords"], check["modelWords"]);
  EXPECT_LT(counts[1]["abstractWords"].get<int>(), counts[0]["abstractWords"].get<int>());
  EXPECT_TRUE(counts[1]["abstractText"].get<std::string>().starts_with(kFirst));
  EXPECT_EQ(counts[1]["abstractText"].get<std::string>().find("Conclusions"), std::string::npos);
  EXPECT_EQ(run.outcome->counts.counts.abstract_words, counts[1]["abstractWords"].get<uint32_t>());
}

TEST_F(AbstractLlmRun, AFailingModelLeavesNoCheckAndTheRunCompletes) {
  // Four failures: a delay longer than the timeout, a body that is not JSON, an HTTP 500, and JSON
  // without "first". Each must still finish the run with no abstract check in any record.
  const std::vector<std::pair<const char*, json>> cases = {
      {"too slow", {{"delay_ms", 3000}, {"json", {{"first", kFirst}}}}},
      {"garbage", {{"body", "<html>busy</html>"}}},
      {"an error status", {{"status", 500}}},
      {"no first", {{"json", {{"start", 1}}}}},
  };
  for (const auto& [name, reply] : cases) {
    auto run = run_with(reply);
    ASSERT_TRUE(run.outcome) << name << ": " << run.outcome.error();
    for (const auto& c : test::payloads(run.events, "crosscheck")) EXPECT_FALSE(c.contains("abstractCheck")) << name;
  }
  // No server at all.
  test::LoopbackServer gone;
  // The server is started only to get a URL, then stopped, so that requests to it find nothing
  // listening. This `cfg` keeps its default model and timeout.
  gone.start();
  llm::VlmConfig cfg;
  cfg.url = gone.url();
  gone.server.stop();
  auto run = test::analyse(*bytes_, *pages_, {}, {}, cfg);
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  // Once the server is gone, the outcome's `abstract_check` holds nothing.
  EXPECT_FALSE(run.outcome->crosscheck.abstract_check);
}

}  // namespace
}  // namespace vantorel::analysis
