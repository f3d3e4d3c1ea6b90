// The run's "article" event carries the reading view of the manuscript.
#include <gtest/gtest.h>

#include <string>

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
}

}  // namespace
}  // namespace vantorel::analysis
