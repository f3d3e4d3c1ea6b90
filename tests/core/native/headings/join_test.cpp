// Headings over two lines, numbered labels and lists, on hand-built pages.
#include <gtest/gtest.h>

#include "native/headings/find.h"
#include "native/headings/join.h"
#include "page_builder.h"

namespace {

using namespace vantorel;
using test::kSpacing;
using test::labels_of;
using test::PageBuilder;
using Labels = std::vector<std::string>;

constexpr float kGap = 0.03f;

// Page 1 holds the abstract heading, so that page 2 lies after the abstract's page.
PageBuilder abstract_page() {
  PageBuilder b;
  b.line("Abstract", 0).prose(4);
  return b;
}

const std::string kLong =
    "Sleep quality and daytime napping of the residents in the homes with warm evening";  // 14 words
const std::string kTail = "lighting and control";

struct TwoLineCase {
  const char* name;
  uint32_t page;     // of the two lines
  std::string tail;  // the second line
  bool tail_bold;
  float gap_after_tail;
  bool joined;
};

TEST(HeadingsTwoLine, LongEmphasisedLineWithAShortLowerCaseTail) {
  const TwoLineCase cases[] = {
      {"joined, past the 12-word limit", 2, kTail, true, kGap, true},
      {"on the abstract's own page", 1, kTail, true, kGap, false},
      {"tail ends a sentence", 2, kTail + ".", true, kGap, false},
      {"tail in body type", 2, kTail, false, kGap, false},
      {"no space below the tail", 2, kTail, true, kSpacing, false},
      {"tail of seven words", 2, "lighting and control homes of the trial", true, kGap, false},
  };
  for (const TwoLineCase& c : cases) {
    PageBuilder b = c.page == 1 ? abstract_page() : PageBuilder();
    b.prose(3).line(kLong, kGap, test::kLeft, 0.88f).line(c.tail, kSpacing, test::kLeft, 0.3f);
    b.line("the residents of the homes slept rather better at night.", c.gap_after_tail, test::kLeft, test::kRight)
        .prose(2);
    test::TablePages pages;
    if (c.page == 2) pages.add(1, abstract_page().rows());
    pages.add(c.page, b.rows());
    native::headings::BoldLines bold = {{1, "Abstract"}, {c.page, kLong}};
    if (c.tail_bold) bold.emplace_back(c.page, c.tail);
    const auto found = test::detect(pages, bold);
    const Labels want = c.joined ? Labels{"Abstract", kLong + " " + c.tail} : Labels{"Abstract"};
    EXPECT_EQ(labels_of(found), want) << c.name;
    if (c.joined && found.size() == 2) {
      ASSERT_TRUE(found[1].at);
      EXPECT_NEAR(found[1].at->w, 0.78f, 1e-5) << c.name;
      EXPECT_NEAR(found[1].at->h, kSpacing + test::kBodyH, 1e-5) << c.name;
      EXPECT_FLOAT_EQ(found[1].confidence, 0.7f);
    }
  }
}

struct WrapCase {
  const char* name;
  std::string first, second;
  float first_x1;
  Labels want;
};

TEST(HeadingsWrappedJoin, HeadingThatReachesTheColumnEdgeTakesTheNextLine) {
  const WrapCase cases[] = {
      {"joined",
       "Secondary Outcomes and Adverse",
       "Events During Follow-Up",
       0.85f,
       {"Secondary Outcomes and Adverse Events During Follow-Up"}},
      {"the next word would have fitted",
       "Secondary Outcomes and Adverse",
       "Events During Follow-Up",
       0.6f,
       {"Secondary Outcomes and Adverse", "Events During Follow-Up"}},
      {"broken short of the edge after a word no title ends on",
       "Determination of Antioxidant Activity by",
       "DPPH Assay",
       0.6f,
       {"Determination of Antioxidant Activity by DPPH Assay"}},
      {"a section word stays alone",
       "Secondary Outcomes and Adverse",
       "Methods",
       0.85f,
       {"Secondary Outcomes and Adverse", "Methods"}},
      {"the first line ends with a colon",
       "Secondary Outcomes and Adverse:",
       "Events During Follow-Up",
       0.85f,
       {"Secondary Outcomes and Adverse:", "Events During Follow-Up"}},
  };
  for (const WrapCase& c : cases) {
    PageBuilder b;
    b.prose(3).line(c.first, kGap, test::kLeft, c.first_x1).line(c.second, kSpacing, test::kLeft, 0.35f).prose(4);
    test::TablePages pages{{1, b.rows()}};
    const auto found = test::detect(pages, {{1, c.first}, {1, c.second}});
    EXPECT_EQ(labels_of(found), c.want) << c.name;
    if (c.want.size() == 1 && found.size() == 1) {
      ASSERT_TRUE(found[0].at);
      EXPECT_NEAR(found[0].at->w, c.first_x1 - test::kLeft, 1e-5);
      EXPECT_NEAR(found[0].at->h, kSpacing + test::kBodyH, 1e-5);
    }
  }
}

struct LabelLine {
  std::string text;
  float gap;  // above
  float x1 = 0.7f;
};

struct LabelCase {
  const char* name;
  std::vector<LabelLine> lines;  // after three body lines
  Labels want;
};

TEST(HeadingsNumberedLabel, RunInTextAndWrappedTails) {
  const LabelCase cases[] = {
      {"run-in sentence cut off",
       {{"2.1 Study design. Participants were enrolled at three sites", kGap}},
       {"2.1 Study design."}},
      {"run-in words on the next line",
       {{"2.1 Study population and", kGap}, {"design. We enrolled residents of twelve homes in two regions", kSpacing}},
       {"2.1 Study population and design."}},
      {"a short tail with space below",
       {{"2.2 Secondary outcomes and adverse", kGap}, {"events during follow-up", kSpacing}},
       {"2.2 Secondary outcomes and adverse events during follow-up"}},
      {"a tail after a slash", {{"2.3 Risk and/", kGap}, {"or benefit", kSpacing}}, {"2.3 Risk and/or benefit"}},
      {"an initial inside the run-in head",
       {{"2.4 Growth of Ocimum sanctum L. Leaves. Seeds were sown", kGap}},
       {"2.4 Growth of Ocimum sanctum L. Leaves."}},
      {"a head ending in an acronym, the stop set apart",
       {{"2.5 Migration by OSEO . Matrix proteins were measured", kGap}},
       {"2.5 Migration by OSEO ."}},
      {"a head of statistics words cut before the run-in sentence",
       {{"2.6 Statistical Analysis. Values are means ± SEM of 3", kGap}},
       {"2.6 Statistical Analysis."}},
      {"a head over two full lines, run in on the second",
       {{"2.7 Determination of the Total Phenolic Content", kGap, 0.9f},
        {"in Leaf Extracts. The content was read at 760 nm", kSpacing, 0.9f}},
       {"2.7 Determination of the Total Phenolic Content in Leaf Extracts."}},
      {"a first line short of the edge takes no run-in head below",
       {{"2.8 Determination of the Total Phenolic", kGap, 0.6f},
        {"Content in Leaf Extracts. The content was read", kSpacing, 0.9f}},
       {"2.8 Determination of the Total Phenolic"}},
      {"a number with a dotted word is no run-in head",
       {{"8.9 K.Cal/Mol (Fig 5). The enzyme was bound by four bonds to amino acids", kGap}},
       {}},
      {"a lower-case roman number", {{"ii) Myocyte protein expression", kGap}}, {"ii) Myocyte protein expression"}},
  };
  for (const LabelCase& c : cases) {
    PageBuilder b;
    b.prose(3);
    for (const auto& [text, gap, x1] : c.lines) b.line(text, gap, test::kLeft, x1);
    b.line("the residents of the homes slept rather better at night.", kGap, test::kLeft, test::kRight).prose(3);
    test::TablePages pages{{1, b.rows()}};
    EXPECT_EQ(labels_of(test::detect(pages)), c.want) << c.name;
  }
}

TEST(HeadingsNumberedLabel, AnEmphasisedTailJoinsWithoutSpaceBelow) {
  for (bool bold : {true, false}) {
    PageBuilder b;
    b.prose(3).line("2.2 Surgical procedure and", kGap, test::kLeft, 0.7f).line("hemodynamic studies", kSpacing, test::kLeft, 0.3f);
    b.line("the residents of the homes slept rather better at night.", kSpacing, test::kLeft, test::kRight).prose(3);
    test::TablePages pages{{1, b.rows()}};
    const native::headings::BoldLines emphasis{{1, "2.2 Surgical procedure and"}, {1, "hemodynamic studies"}};
    EXPECT_EQ(labels_of(test::detect(pages, bold ? emphasis : native::headings::BoldLines{})),
              Labels{bold ? "2.2 Surgical procedure and hemodynamic studies" : "2.2 Surgical procedure and"})
        << bold;
  }
}

TEST(HeadingsUnnumberedLabel, RunInSentenceCutAtItsFirstEnd) {
  const std::pair<const char*, const char*> cases[] = {
      {"Enzyme assay of OkHMGR. Full length", "Enzyme assay of OkHMGR."},
      {"Why sleep? The residents were asked", "Why sleep?"},
      {"Growth of E. coli strains", "Growth of E. coli strains"},  // a one-letter word before the point
      {"Control vs. Treated homes", "Control vs. Treated homes"},  // an abbreviation
      {"Sleep and Mood. sleep was scored", "Sleep and Mood. sleep was scored"},  // no capital after it
      {"Discussion", "Discussion"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(native::headings::unnumbered_label(text), want) << text;

}

TEST(HeadingsListItem, NumberedAndLetteredListsAndWrappedNumbers) {
  const LabelCase cases[] = {
      {"numbered list",
       {{"1. Screening visit", kGap}, {"2. Patients were enrolled", kSpacing}, {"3. Follow-up visit", kSpacing}},
       {}},
      {"over an indented continuation",
       {{"1. Screening visit", kGap}, {"   of every resident", kSpacing}, {"2. Patients were enrolled", kSpacing}},
       {}},
      {"a lone numbered line", {{"2. Patients were enrolled", kGap}}, {"2. Patients were enrolled"}},
      {"numbers that do not follow",
       {{"1. Screening visit", kGap}, {"3. Follow-up visit", 2.2f * kSpacing}},
       {"1. Screening visit", "3. Follow-up visit"}},
  };
  for (const LabelCase& c : cases) {
    PageBuilder b;
    b.prose(3);
    for (const auto& [text, gap, x1] : c.lines) {
      const float x0 = text.starts_with(" ") ? 0.13f : test::kLeft;
      b.line(std::string(text.substr(text.find_first_not_of(' '))), gap, x0, 0.5f);
    }
    b.line("the residents of the homes slept rather better at night.", kGap, test::kLeft, test::kRight).prose(3);
    test::TablePages pages{{1, b.rows()}};
    EXPECT_EQ(labels_of(test::detect(pages)), c.want) << c.name;
  }
  {
    PageBuilder b;  // lettered items, each emphasised
    b.prose(3).line("S1: Baseline data", kGap).line("S2: Follow-up data", kSpacing).prose(4);
    test::TablePages pages{{1, b.rows()}};
    EXPECT_EQ(labels_of(test::detect(pages, {{1, "S1: Baseline data"}, {1, "S2: Follow-up data"}})), Labels{});
  }
  for (const std::string end : {"", "."}) {
    PageBuilder b;  // a number that ends the sentence above, not aligned with it
    b.prose(3, end).line("3 Patients in total", kSpacing, 0.2f, 0.5f).prose(4);
    test::TablePages pages{{1, b.rows()}};
    EXPECT_EQ(labels_of(test::detect(pages)), end.empty() ? Labels{} : Labels{"3 Patients in total"}) << end;
  }
}

}  // namespace
