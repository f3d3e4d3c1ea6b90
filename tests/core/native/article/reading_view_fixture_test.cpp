// The reading view of typeset fixtures, as vt-inspect prints it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspect_tool.h"
#include "util/json.h"

namespace {

using namespace vantorel;

// Each fixture test reads the reading view through one vt-inspect "article" run, so the same JSON
// carries the sections, the abstract, the front matter and the typesetting counters.
Json article_of(const std::string& fixture) { return test::inspect_json("article", fixture); }

// Flattens the paragraphs of every section in section order; abstract paragraphs and front matter
// sit under other keys and are not included.
std::vector<std::string> paragraphs_of(const Json& article) {
  std::vector<std::string> out;
  for (const Json& s : article["sections"])
    for (const Json& p : s["paragraphs"]) out.push_back(p);
  return out;
}

// Matches by substring, so an empty result means no body paragraph carries the text; the tests use
// it both to keep text out (empty) and to prove a passage came through whole (exactly one match).
std::vector<std::string> paragraphs_holding(const Json& article, const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& p : paragraphs_of(article))
    if (p.contains(text)) out.push_back(p);
  return out;
}

TEST(ReadingViewFixture, TwoColumnArticle) {
  // The fixture tests need the built vt-inspect binary, so without VT_BUILD_DIR they are skipped
  // rather than failed.
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  const Json a = article_of("article-2col.pdf");
  ASSERT_EQ(a["abstractParagraphs"].size(), 1u);
  const std::string abstract = a["abstractParagraphs"][0];
  EXPECT_TRUE(abstract.starts_with("Background: Poor sleep is common")) << abstract;
  EXPECT_TRUE(abstract.ends_with("cheap enough to be tested widely.")) << abstract;
  EXPECT_TRUE(paragraphs_holding(a, "Global sleep quality improved more in homes").empty());

  // Only heads starting with a digit 1 to 9 are collected, so unnumbered heads do not affect the
  // comparison, while the wrapped 3.1 heading must come out as one head.
  std::vector<std::string> numbered;
  for (const Json& s : a["sections"])
    if (const std::string head = s["head"]; !head.empty() && head[0] >= '1' && head[0] <= '9') numbered.push_back(head);
  EXPECT_EQ(numbered, (std::vector<std::string>{"1 Introduction", "2 Methods", "2.1 Participants", "3 Results",
                                                "3.1 Secondary outcomes and adverse events during follow-up",
                                                "4 Discussion"}));
  EXPECT_TRUE(paragraphs_holding(a, "events during follow-up").empty());  // the heading's second line

  // One paragraph from the foot of the left column to the top of the right one.
  const auto changing = paragraphs_holding(a, "Changing the light is an attractive alternative: it needs no prescription");
  // One match plus the start and end checks together show that the column break neither split the
  // paragraph nor cut its ends.
  ASSERT_EQ(changing.size(), 1u);
  EXPECT_TRUE(changing[0].starts_with("Changing the light")) << changing[0];
  EXPECT_TRUE(changing[0].ends_with("under the control of staff [5].")) << changing[0];

  // The left column of page 4 runs on below the top of the reference list on the right.
  EXPECT_EQ(paragraphs_holding(a, "which would make a larger trial simple to run.").size(), 1u);

  // Running head, caption, table cells and reference entries stay out.
  for (const char* out : {"Running head", "Figure 1. Mean global", "Age, years 150", "Women 104 (69)",
                          "Sleep score at baseline", "Drugs Older Adults", "Environ Care"})
    EXPECT_TRUE(paragraphs_holding(a, out).empty()) << out;

  // Four columned pages are expected, and each listed counter must be above zero, so every step it
  // counts fired at least once on this fixture.
  const Json& log = a["typesetting"];
  EXPECT_EQ(log["columnedPages"], 4);
  for (const char* counter : {"furnitureLines", "hyphensHealed", "captionLines", "cellLines", "linesJoined", "paragraphs"})
    EXPECT_GT(log[counter].get<int>(), 0) << counter;
}

TEST(ReadingViewFixture, SubmissionPackageKeepsCoverSheetAndLetterOut) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  const Json a = article_of("submission-package.pdf");
  // Without this check the absence checks below would also pass on an article with no text at all.
  ASSERT_FALSE(paragraphs_of(a).empty());
  for (const char* out : {"Manuscript Number", "Order of Authors", "Suggested Reviewers", "Editorial Manager",
                          "Dear Dr Hallworth", "Kind regards", "Manuscript Draft"})
    EXPECT_TRUE(paragraphs_holding(a, out).empty()) << out;
  // The cover sheet and the letter are counted as two boilerplate pages.
  EXPECT_EQ(a["typesetting"]["boilerplatePages"], 2);
}

TEST(ReadingViewFixture, FrontMatterBlocks) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  const Json a = article_of("front-matter.pdf");
  const Json& front = a["frontMatter"];
  std::vector<std::string> heads;
  for (const Json& b : front) heads.push_back(b["head"]);
  // The blocks are expected in this order in the frontMatter array.
  ASSERT_EQ(heads, (std::vector<std::string>{"Highlights", "Graphical abstract", "Plain language summary", "Key points",
                                             "Article information"}));
  EXPECT_EQ(front[0]["items"], Json({"Older adults who walked every day slept longer at night.",
                                     "The effect was largest in those who walked in the morning."}));
  EXPECT_TRUE(front[0]["beforeAbstract"].get<bool>());

  // The graphical abstract yields a picture region rather than text: no paragraphs, no items key,
  // and a figure on page 1 taller than 0.08.
  const Json& graphical = front[1];
  EXPECT_EQ(graphical["paragraphs"], Json::array());
  EXPECT_FALSE(graphical.contains("items"));
  ASSERT_TRUE(graphical.contains("figure"));
  EXPECT_EQ(graphical["figure"]["page"], 1);
  EXPECT_GT(graphical["figure"]["h"].get<double>(), 0.08);

  EXPECT_EQ(front[2]["paragraphs"], Json({"We asked older people who live at home to wear a small monitor on the wrist "
                                          "for eight weeks. People who went for a walk on most days slept longer."}));
  EXPECT_FALSE(front[2]["beforeAbstract"].get<bool>());
  EXPECT_EQ(front[4]["paragraphs"], Json({"Received 3 March 2023; accepted 9 June 2023; published 1 July 2023.",
                                          "Copyright \xc2\xa9 2023 The Authors. This is an open access article under an "
                                          "invented licence."}));

  // The abstract leaves the body: it is one abstract paragraph, no section is headed "Abstract",
  // and front matter text is not repeated in any paragraph.
  ASSERT_EQ(a["abstractParagraphs"].size(), 1u);
  for (const Json& s : a["sections"]) EXPECT_NE(s["head"], "Abstract");
  EXPECT_TRUE(paragraphs_holding(a, "Plain language summary").empty());
  EXPECT_TRUE(paragraphs_holding(a, "Received 3 March").empty());
}

}  // namespace
