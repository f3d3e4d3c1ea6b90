// The run's "article" event carries the reading view of the manuscript.
#include <gtest/gtest.h>

#include <string>

#include "inspect_tool.h"
#include "run_support.h"

namespace vantorel::analysis {
namespace {

TEST(ReadingViewRun, TheArticleEventCarriesTheTwoColumnArticle) {
  const auto bytes = test::fixture_bytes("article-2col.pdf");
  const auto run = test::analyse(bytes, test::rendered(bytes));
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  const auto articles = test::payloads(run.events, "article");
  ASSERT_EQ(articles.size(), 1u);
  const Json& a = articles[0];
  ASSERT_EQ(a["abstractParagraphs"].size(), 1u);
  EXPECT_TRUE(a["abstractParagraphs"][0].get<std::string>().starts_with("Background: Poor sleep"));
  std::vector<std::string> heads;
  for (const Json& s : a["sections"]) heads.push_back(s["head"]);
  EXPECT_NE(std::ranges::find(heads, "2.1 Participants"), heads.end());
  EXPECT_NE(std::ranges::find(heads, "4 Discussion"), heads.end());
  EXPECT_EQ(a["typesetting"]["columnedPages"], 4);
  EXPECT_GT(a["typesetting"]["paragraphs"].get<int>(), 0);

  // The citations are those `vt-inspect article` locates in the same reading view.
  ASSERT_FALSE(a.value("citations", Json::array()).empty());
  if (!test::inspect_available()) return;
  EXPECT_EQ(a["citations"], test::inspect_json("article", "article-2col.pdf")["citations"]);
}

}  // namespace
}  // namespace vantorel::analysis
