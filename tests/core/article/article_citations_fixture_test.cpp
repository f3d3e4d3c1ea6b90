// The reading view's citations as `vt-inspect article` prints them, on a numbered, an
// author-year and a superscript fixture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspect_tool.h"
#include "util/json.h"

namespace vantorel {
namespace {

Json citations_of(const std::string& fixture) {
  return test::inspect_json("article", fixture).value("citations", Json::array());
}

std::vector<std::string> field(const Json& citations, const char* key) {
  std::vector<std::string> out;
  for (const auto& c : citations) out.push_back(c.value(key, std::string()));
  return out;
}

TEST(ArticleCitations, NumberedFixture) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const Json cites = citations_of("article-2col.pdf");
  ASSERT_EQ(cites.size(), 9u);
  // "(grant NF-2041)" would be an author-year span without refs: a numbered document drops it.
  EXPECT_EQ(field(cites, "form"), std::vector<std::string>(9, "bracket"));
  EXPECT_EQ(cites[1]["text"], "[2, 3]");
  EXPECT_EQ(cites[1]["refs"], Json::array({2, 3}));
  EXPECT_EQ(cites[1]["block"], cites[0]["block"]);
  EXPECT_EQ(cites[1]["end"].get<int>() - cites[1]["start"].get<int>(), 6);
  std::vector<uint32_t> refs;
  for (const auto& c : cites)
    for (const auto& n : c["refs"]) refs.push_back(n);
  EXPECT_EQ(refs, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(ArticleCitations, AuthorYearFixture) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const Json cites = citations_of("refs-author-year.pdf");
  ASSERT_FALSE(cites.empty());
  for (const auto& c : cites) EXPECT_EQ(c["form"], "author-year") << c["text"];
  const auto texts = field(cites, "text");
  const auto at = std::ranges::find(texts, "(Dubois, 2016; Northland Health Survey Group, 2019)");
  ASSERT_NE(at, texts.end());
  EXPECT_EQ(cites[at - texts.begin()]["refs"], Json::array({4, 15}));
}

TEST(ArticleCitations, SuperscriptFixture) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const Json cites = citations_of("cite-superscript.pdf");
  // Neither the raised 2 of "cm2" nor the raised 3 after "Fig." is a citation.
  EXPECT_EQ(field(cites, "lead"), (std::vector<std::string>{"adults", "trials", "reviews", "cohort"}));
  EXPECT_EQ(field(cites, "form"), std::vector<std::string>(4, "superscript"));
  EXPECT_EQ(cites[1]["refs"], Json::array({2, 3}));
}

}  // namespace
}  // namespace vantorel
