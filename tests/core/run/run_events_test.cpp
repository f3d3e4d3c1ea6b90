// The text path through the pipeline and the in-process host: the events of the run in
// their stage order between the settled texts and "done", and what they carry.
#include <gtest/gtest.h>

#include "run/engine.h"
#include "run_support.h"

namespace vantorel::analysis {
namespace {

using namespace std::chrono_literals;
using host::Event;

// "stage authors", "status Reading the title…", or the bare event name.
std::vector<std::string> labelled(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    if (e.name == "stage")
      out.push_back("stage " + e.payload["id"].get<std::string>());
    else if (e.name == "status")
      out.push_back("status " + e.payload["text"].get<std::string>());
    else
      out.push_back(e.name);
  }
  return out;
}

std::vector<Event> analysed_by_pipeline(const std::string& fixture, bool toc) {
  host::Host host;
  Json args{{"pdf", test::fixture_bytes(fixture)}, {"name", fixture}, {"scale", 0.5}, {"toc", toc}};
  EXPECT_TRUE(host.call("analyze_manuscript", args));
  auto events = host.wait_terminal(60s);
  EXPECT_TRUE(events) << "no terminal event";
  return events.value_or(std::vector<Event>{});
}

const std::vector<std::string> kBeforeTheRun = {"stage render", "status Rendering pages…", "doctext", "page", "page",
                                                "doctext"};

std::vector<std::string> text_path(bool outline) {
  std::vector<std::string> rows = {"stage structure",
                                   "status Reading the manuscript structure…",
                                   "crosscheck",
                                   "counts",
                                   "status Checking the abstract…",
                                   "counts",
                                   "article",
                                   "stage authors",
                                   "status Reading the authors from the title page…",
                                   "crosscheck",
                                   "counts",
                                   "status Reading the title…",
                                   "counts",
                                   "counts",
                                   "section",
                                   "section",
                                   "section",
                                   "section"};
  if (outline) rows.insert(rows.end(), {"stage sections", "status Outlining the section hierarchy…"});
  rows.insert(rows.end(), {"provenance", "sections", "crosscheck", "crosscheck", "done"});
  return rows;
}

class analysis_run_events : public testing::TestWithParam<bool> {};

TEST_P(analysis_run_events, TheTwoPageArticleReportsEveryStageInOrder) {
  const bool outline = GetParam();
  auto rows = labelled(analysed_by_pipeline("intake-article.pdf", outline));
  auto expected = kBeforeTheRun;
  for (auto& r : text_path(outline)) expected.push_back(r);
  EXPECT_EQ(rows, expected);
}

INSTANTIATE_TEST_SUITE_P(outline, analysis_run_events, testing::Bool(),
                         [](const auto& info) { return info.param ? "WithOutline" : "WithoutOutline"; });

class analysis_run_payloads : public testing::Test {
 protected:
  static void SetUpTestSuite() { events_ = new std::vector<Event>(analysed_by_pipeline("intake-article.pdf", true)); }
  static void TearDownTestSuite() { delete events_; }
  static std::vector<Json> all(const std::string& name) { return test::payloads(*events_, name); }
  static std::vector<Event>* events_;
};
std::vector<Event>* analysis_run_payloads::events_ = nullptr;

TEST_F(analysis_run_payloads, CountsGoOutFiveTimesAndOnlyTheLastCarriesKeywords) {
  auto counts = all("counts");
  ASSERT_EQ(counts.size(), 5u);
  for (size_t i = 0; i < counts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(counts[i]["authorsPending"], i < 2);
    EXPECT_EQ(counts[i]["pagesRead"], 2);
    EXPECT_EQ(counts[i]["pagesTotal"], 2);
    if (i < 4) {
      EXPECT_TRUE(counts[i]["keywords"].is_null());
      EXPECT_FALSE(counts[i]["tiles"].contains("keywords"));
    }
  }
  EXPECT_EQ(counts[4]["keywords"], Json::array());
  EXPECT_EQ(counts[4]["tiles"]["keywords"]["reason"], "keywords.not-read");
}

TEST_F(analysis_run_payloads, ProvenanceCarriesTheStampAndTheLedger) {
  auto provenance = all("provenance");
  ASSERT_EQ(provenance.size(), 1u);
  const Json& engine = provenance[0]["engine"];
  EXPECT_EQ(engine, (Json{{"revision", engine::revision()},
                          {"model", llm::VlmConfig{}.model},
                          {"schema", 1},
                          {"structure", "native"},
                          {"parser", 148}}));
  EXPECT_TRUE(provenance[0]["ledger"].is_array());
}

TEST_F(analysis_run_payloads, NumberCountersAppearOnlyWithTheNumbersStage) {
  auto checks = all("crosscheck");
  ASSERT_EQ(checks.size(), 4u);
  EXPECT_TRUE(checks[0]["numbersChecked"].is_null());
  EXPECT_TRUE(checks[1]["numbersChecked"].is_null());
  EXPECT_EQ(checks[2]["numbersChecked"]["abstractResults"], 0);
  EXPECT_EQ(checks[3]["numbers"], Json::array());
}

}  // namespace
}  // namespace vantorel::analysis
