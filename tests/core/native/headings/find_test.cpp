#include "native/headings/find.h"

#include <gtest/gtest.h>

#include <tuple>

#include "page_builder.h"

namespace {

using namespace vantorel;
using test::kSpacing;
using test::labels_of;
using test::PageBuilder;

constexpr float kGap = 0.03f;  // twice the line spacing: a line with space above

const std::string kTwelveWords = "2 Sleep and mood of the residents in twelve homes over winter";
const std::string kThirteenWords = "2 Sleep and mood of the residents in twelve homes over two winters";
const std::string kNinetyChars =
    "2 Nocturnal wakefulness, daytime sleepiness and evening agitation among elderly inpatients";
const std::string kNinetyOneChars =
    "2 Nocturnal wakefulness, daytime sleepiness and evening agitation among elderly outpatients";

struct Case {
  const char* name;
  PageBuilder page;
  std::string candidate;  // also the bold line when `bold`
  bool bold;
  float confidence;  // 0 when the candidate must not be recorded
};

PageBuilder around(const std::string& text, float gap_above = kGap, float x0 = test::kLeft, float x1 = 0.4f,
                   float h = test::kBodyH) {
  PageBuilder b;
  b.prose(3).line(text, gap_above, x0, x1, h).prose(4);
  return b;
}

TEST(HeadingsFind, SignalsVerdictAndRejections) {
  std::vector<Case> cases = {
      {"bold short line", around("Sleep outcomes"), "Sleep outcomes", true, 0.7f},
      {"caps, bold and a section word", around("3 RESULTS"), "3 RESULTS", true, 0.9f},
      {"plain line with space above only", around("Sleep outcomes"), "Sleep outcomes", false, 0},
      {"lower-case start", around("sleep outcomes"), "sleep outcomes", true, 0},
      {"repeated column header", around("Age Age"), "Age Age", true, 0},
      {"statistics words", around("Mean SD Median IQR"), "Mean SD Median IQR", true, 0},
      {"statistics marks", around("Residents n (%)"), "Residents n (%)", true, 0},
      {"an asterisk", around("Sleep outcomes*"), "Sleep outcomes*", true, 0},
      {"comma list", around("Sleep, mood, falls, naps"), "Sleep, mood, falls, naps", true, 0},
      {"article type before the abstract", around("Original article"), "Original article", true, 0},
      {"volume banner", around("Volume 12 of the series"), "Volume 12 of the series", true, 0},
      {"tiny type", around("Sleep outcomes", kGap, test::kLeft, 0.3f, 0.005f), "Sleep outcomes", true, 0},
      {"more than 12 words",
       around("Sleep outcomes in the homes of the trial over the weeks of the study", kGap, 0.1f, 0.8f),
       "Sleep outcomes in the homes of the trial over the weeks of the study", true, 0},
      // Full-width bold numbered lines: only their length decides.
      {"numbered, 12 words", around(kTwelveWords, kGap, 0.1f, 0.8f), kTwelveWords, true, 0.9f},
      {"numbered, 13 words", around(kThirteenWords, kGap, 0.1f, 0.8f), kThirteenWords, true, 0},
      {"numbered, 90 characters", around(kNinetyChars, kGap, 0.1f, 0.8f), kNinetyChars, true, 0.9f},
      {"numbered, 91 characters", around(kNinetyOneChars, kGap, 0.1f, 0.8f), kNinetyOneChars, true, 0},
  };
  {
    PageBuilder b;  // centred in the column, with space above and below
    b.prose(3)
        .line("Study design and conduct", kGap, 0.38f, 0.62f)
        .line("the residents of the homes slept rather better.", kGap, 0.1f, 0.9f)
        .prose(3);
    cases.push_back({"centred with space around", b, "Study design and conduct", false, 0.7f});
  }
  {
    PageBuilder b;  // the same layout, but contribution initials
    b.prose(3)
        .line("J.S. K.L. designed the study", kGap, 0.35f, 0.65f)
        .line("the residents of the homes slept rather better.", kGap, 0.1f, 0.9f)
        .prose(3);
    cases.push_back({"contribution initials", b, "J.S. K.L. designed the study", false, 0});
  }
  {
    PageBuilder b;
    b.prose(3)
        .line("Sleep scores by week", kGap)
        .line("Figure 1. Mean scores by week in the homes", kSpacing, 0.1f, 0.8f)
        .prose(4);
    cases.push_back({"title over a caption", b, "Sleep scores by week", true, 0});
  }
  {
    PageBuilder b;
    b.prose(3)
        .line("Figure legends", kGap)
        .line("Figure 1. Mean scores by week in the homes", kSpacing, 0.1f, 0.8f)
        .prose(4);
    cases.push_back({"a legends heading over a caption", b, "Figure legends", true, 0.7f});
  }
  {
    PageBuilder b;
    b.prose(3)
        .line("Sleep was rated by the nurses of every home", kGap, 0.1f, 0.7f)
        .line("and mood was rated by the staff on the evening shift.", kSpacing, 0.1f, 0.9f)
        .prose(3);
    cases.push_back({"sentence running on", b, "Sleep was rated by the nurses of every home", true, 0});
  }
  {
    PageBuilder b;
    b.prose(3, "").line("Sleep outcomes", kSpacing).prose(4);
    cases.push_back({"continues the sentence above", b, "Sleep outcomes", true, 0});
  }
  // A full line of a narrow column (five words) above the candidate.
  for (const auto& [name, ending, gap, confidence] :
       {std::tuple{"carries on a full line that ends open", ",", kSpacing, 0.0f},
        std::tuple{"below a full line that ends its sentence", ".", kSpacing, 0.7f},
        std::tuple{"with space above a full line that ends open", ",", kGap, 0.7f}}) {
    PageBuilder b;
    b.prose(3).line(std::string("the homes slept rather better") + ending, kSpacing, 0.1f, 0.9f);
    b.line("Sleep outcomes", gap).prose(4);
    cases.push_back({name, b, "Sleep outcomes", true, confidence});
  }
  // A bold line that fills the column and runs on into a body line one spacing below.
  for (const auto& [name, ending, x1, confidence] :
       {std::tuple{"a full emphasised line that runs on", "were", 0.9f, 0.0f},
        std::tuple{"an emphasised line short of the edge", "were", 0.6f, 0.7f}}) {
    PageBuilder b;
    const std::string line = std::string("Sleep and mood ") + ending;
    b.prose(3).line(line, kSpacing, test::kLeft, x1).prose(4);
    cases.push_back({name, b, line, true, confidence});
  }
  // A plain line with space above and below (layout score 2) over a line at the left edge.
  for (const auto& [name, x1, confidence] : {std::tuple{"an indented line that runs to the right edge", 0.9f, 0.0f},
                                             std::tuple{"an indented line that ends short of it", 0.5f, 0.7f}}) {
    PageBuilder b;
    b.prose(3).line("Sleep outcomes and mood", kGap, 0.14f, x1);
    b.line("the residents of the homes slept rather better and longer", 0.02f, 0.1f, 0.9f).prose(4);
    cases.push_back({name, b, "Sleep outcomes and mood", false, confidence});
  }
  {
    PageBuilder b;
    b.prose(3).line("12 34 56 78", kGap).line("Sleep outcomes", kSpacing).prose(4);
    cases.push_back({"below a numeric row", b, "Sleep outcomes", true, 0});
  }
  {
    PageBuilder b;
    b.prose(3).line("Outcomes measured:", kGap).line("1) sleep quality and mood", kSpacing).prose(4);
    cases.push_back({"label over a list", b, "Outcomes measured:", true, 0});
  }
  {
    PageBuilder b;  // only short lines follow
    b.prose(3).line("Sleep outcomes", kGap);
    for (const char* w : {"Short", "Lines", "Only", "Here"}) b.line(w, kGap);
    b.prose(3);
    cases.push_back({"no prose within four lines", b, "Sleep outcomes", true, 0});
  }
  for (const Case& c : cases) {
    test::TablePages pages{{1, c.page.rows()}};
    native::headings::BoldLines bold;
    if (c.bold) bold.emplace_back(1, c.candidate);
    const auto found = test::detect(pages, bold);
    const auto it = std::ranges::find(found, c.candidate, &types::Section::label);
    if (c.confidence == 0) {
      EXPECT_EQ(it, found.end()) << c.name;
      continue;
    }
    ASSERT_NE(it, found.end()) << c.name;
    EXPECT_FLOAT_EQ(it->confidence, c.confidence) << c.name;
    EXPECT_EQ(found.size(), 1u) << c.name;
  }
}

// A bold head that runs on into a long body line ("Cloning of the gene. A fragment…").
TEST(HeadingsFind, RunInBoldHeads) {
  const std::string line =
      "Cloning of the gene. A fragment of 500 bp was amplified from the leaf tissue with degenerate primers";
  PageBuilder b;
  b.prose(3).line(line, kGap, 0.1f, 0.9f).line("and then cloned in the vector.", kSpacing, 0.1f, 0.5f).prose(4);
  const test::TablePages pages{{1, b.rows()}};
  struct Case {
    const char* what;
    native::headings::BoldLines starts;
    std::vector<std::string> want;
  } cases[] = {
      {"the bold head is the label", {{1, "Cloning of the gene."}}, {"Cloning of the gene."}},
      {"no bold start, no heading", {}, {}},
      {"a bold start of another page", {{2, "Cloning of the gene."}}, {}},
      {"a head of more than 12 words",
       {{1, "Cloning of the gene. A fragment of 500 bp was amplified from the leaf"}},
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(labels_of(test::detect(pages, {}, std::nullopt, c.starts)), c.want) << c.what;
}

TEST(HeadingsFind, RecordsTheBoxOfTheLine) {
  PageBuilder b;
  b.prose(3).line("Sleep outcomes", kGap, 0.12f, 0.35f, 0.012f).prose(4);
  test::TablePages pages{{2, b.rows()}};
  const auto found = test::detect(pages, {{2, "Sleep outcomes"}});
  ASSERT_EQ(found.size(), 1u);
  const types::Section& s = found[0];
  EXPECT_EQ(s.page, 2u);
  ASSERT_TRUE(s.at);
  EXPECT_FLOAT_EQ(s.at->l, 0.12f);
  EXPECT_FLOAT_EQ(s.at->t, 0.16f);
  EXPECT_NEAR(s.at->w, 0.23f, 1e-6);
  EXPECT_FLOAT_EQ(s.at->h, 0.012f);
  EXPECT_EQ(s.level, 0);
  EXPECT_TRUE(s.also.empty() && s.locate.empty() && s.imrad.empty());
}

TEST(HeadingsFind, NothingFromNoPagesOrEmptyPages) {
  EXPECT_TRUE(native::headings::find({}, std::nullopt, {}).empty());
  test::TablePages pages{{1, {}}, {2, {{"17", 0.5f, 0.95f, 0.52f, 0.01f}}}};  // a page number only
  EXPECT_TRUE(test::detect(pages, {{1, "17"}}).empty());
}

}  // namespace
