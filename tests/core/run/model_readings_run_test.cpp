// The title, keyword and page-map readings inside whole runs, the model client pointed at
// the stand-in: what the counts and section events carry afterwards.
#include <gtest/gtest.h>

#include "loopback.h"
#include "run_support.h"

namespace vantorel::analysis {
namespace {

using nlohmann::json;

// This is `kTitle` with a leading label. The model returns it, and the run is expected to keep the
// title without the label.
const char* kModelTitle =
    "Original research article Evening light exposure and sleep quality in older adults living in residential care "
    "homes: A cluster-randomised pilot trial";
const char* kTitle =
    "Evening light exposure and sleep quality in older adults living in residential care homes: A cluster-randomised "
    "pilot trial";

class ModelReadingsRun : public test::RenderedSuite<ModelReadingsRun> {
 public:
  static constexpr const char* kFixture = "article-2col.pdf";

 protected:
  // The counts of a run whose title and keyword prompts meet these rules; every other
  // prompt gets an empty object.
  static std::vector<Json> counts_with(const json& title_rule, const json& keywords_rule) {
    // Each rule is tied to a fragment of its prompt, so the title reply and the keywords reply
    // cannot be swapped.
    json t = title_rule;
    t["contains"] = "These are the first pages";
    json k = keywords_rule;
    k["contains"] = "KEYWORD LIST";
    test::ModelStandin s({{"models", {"gemma4:12b"}}, {"chat", {t, k}}, {"default", {{"json", json::object()}}}});
    auto run = test::analyse(*bytes_, *pages_, {}, {}, test::standin_config(s));
    EXPECT_TRUE(run.outcome) << run.outcome.error();
    // This status is expected in every run through this helper, even one whose keywords request
    // fails.
    EXPECT_TRUE(test::has_status(run.events, "Reading the keywords…"));
    return test::payloads(run.events, "counts");
  }

};

TEST_F(ModelReadingsRun, TitleLlmAcceptedTitleLosesItsLabelAndKeywordsArePlaced) {
  const json printed = {"sleep quality", "light exposure", "residential care", "older adults", "cluster trial"};
  json listed = printed;
  // The model adds a sixth keyword that is not printed, and only the five printed ones are
  // expected, in printed order.
  listed.push_back("melatonin");
  auto counts = counts_with({{"json", {{"title", kModelTitle}}}}, {{"json", {{"keywords", listed}}}});
  ASSERT_GE(counts.size(), 2u);
  const Json& last = counts.back();
  EXPECT_EQ(last["title"], kTitle);
  ASSERT_EQ(last["keywords"].size(), 5u) << last["keywords"].dump();
  for (size_t i = 0; i < 5; ++i) {
    const Json& k = last["keywords"][i];
    SCOPED_TRACE(k.dump());
    EXPECT_EQ(k["text"], printed[i]);
    EXPECT_EQ(k["page"], 1);
    // Every keyword keeps page 1 and the whole printed line. The anchors share one top within
    // 1e-6, and each left edge lies strictly right of the one before it.
    EXPECT_EQ(k["line"], "Keywords: sleep quality; light exposure; residential care; older adults; cluster trial");
    ASSERT_TRUE(k.contains("at"));
    EXPECT_NEAR(k["at"]["t"].get<double>(), last["keywords"][0]["at"]["t"].get<double>(), 1e-6);
    if (i > 0) {
      EXPECT_GT(k["at"]["l"].get<double>(), last["keywords"][i - 1]["at"]["l"].get<double>());
    }
  }
}

TEST_F(ModelReadingsRun, KeywordsLlmFailuresLeaveTheRulesTitleAndAnEmptyList) {
  // The first run has an empty model title and a keywords request that fails with 500. The second
  // has a title and a keyword that do not appear in the document. Both must keep the title read by
  // rules, non-empty and unchanged from the first counts event, with an empty keyword list.
  const auto rules_title = counts_with({{"json", {{"title", ""}}}}, {{"status", 500}});
  const auto hallucinated =
      counts_with({{"json", {{"title", "Morning light and mood in adolescents at boarding schools"}}}},
                  {{"json", {{"keywords", {"melatonin"}}}}});
  ASSERT_GE(rules_title.size(), 2u);
  ASSERT_GE(hallucinated.size(), 2u);
  EXPECT_EQ(hallucinated.back()["title"], rules_title.back()["title"]);
  EXPECT_EQ(rules_title.back()["title"], rules_title.front()["title"]);
  EXPECT_NE(rules_title.back()["title"], "");
  EXPECT_EQ(rules_title.back()["keywords"], Json::array());
  EXPECT_EQ(hallucinated.back()["keywords"], Json::array());
}

// words-199.pdf (one page, too few words for the text layer) and no-text.pdf (an image).
class DocmapRun : public testing::Test {
 protected:
  static test::Analysed run_on(const char* fixture) {
    const auto bytes = test::fixture_bytes(fixture);
    const auto pages = test::rendered(bytes);
    // Both fixtures must render to a single page.
    EXPECT_EQ(pages.size(), 1u);
    const json reading = {{"page_type", "manuscript"},
                          {"title", "Field notes from twelve sites"},
                          {"section_headings", {"Field notes", "Results"}}};
    // Every request that carries an image gets this same reading.
    test::ModelStandin s({{"models", {"gemma4:12b"}}, {"chat", {{{"image", true}, {"json", reading}}}}});
    auto run = test::analyse(bytes, pages, {}, {}, test::standin_config(s));
    EXPECT_EQ(s.requests().size(), 2u) << "two passes, one heading: no verification";
    return run;
  }
};

TEST_F(DocmapRun, APageWithoutEnoughTextIsReadByTheVisionModel) {
  auto run = run_on("words-199.pdf");
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  // The order is fixed: the stage, four statuses, one section, counts, then crosscheck. Indexes 3
  // and 4 are the two vision passes.
  EXPECT_EQ(test::names(run.events),
            (std::vector<std::string>{"stage", "status", "status", "status", "status", "section", "counts", "crosscheck"}));
  EXPECT_EQ(run.events[3].payload["text"], "Reading page 1 of 1 (pass 1/2)…");
  EXPECT_EQ(run.events[4].payload["text"], "Reading page 1 of 1 (pass 2/2)…");
  // Only the first of the two headings read comes out as a section, at full confidence and level
  // 0.
  EXPECT_EQ(run.events[5].payload, (Json{{"label", "Field notes"}, {"page", 1}, {"confidence", 1.0}, {"level", 0}}));
  const Json& counts = run.events[6].payload;
  EXPECT_EQ(counts["title"], "Field notes from twelve sites");
  // The title comes from the model, while the 199 body words come from the page's text.
  EXPECT_EQ(counts["bodyWords"], 199);
  ASSERT_EQ(run.outcome->sections.size(), 1u);
  EXPECT_EQ(run.outcome->sections[0].label, "Field notes");
}

// The image-only page gets the same model reading, yet the title is its only effect: no section
// event and no sections.
TEST_F(DocmapRun, AnImageOnlyPageGivesTheTitleButNoHeading) {
  auto run = run_on("no-text.pdf");
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_TRUE(test::payloads(run.events, "section").empty());
  EXPECT_EQ(test::payloads(run.events, "counts").at(0)["title"], "Field notes from twelve sites");
  EXPECT_TRUE(run.outcome->sections.empty());
}

}  // namespace
}  // namespace vantorel::analysis
