#include "native/lines/rotated.h"

#include <gtest/gtest.h>

#include "runs.h"

namespace {

using namespace vantorel;
using native::lines::rotated_regions;
using native::lines::sideways;
using test::run;

TEST(lines_sideways, TallNarrowBoxesAndShortUprightWords) {
  struct Case {
    pdf::TextRun run;
    bool sideways;
  } cases[] = {
      {run("x", 0.1f, 0.1f, 0.004f, 0.06f), true},  // tall and narrow, whatever the text
      {run("x", 0.1f, 0.1f, 0.013f, 0.05f), false},
      {run("ab", 0.1f, 0.1f, 0.02f, 0.03f), false},  // two alphanumerics are too few to judge
      {run("abc", 0.1f, 0.1f, 0.02f, 0.03f), true},
      {run("a-b-c", 0.1f, 0.1f, 0.02f, 0.03f), true},
      {run("abc", 0.1f, 0.1f, 0.03f, 0.05f), false},  // not narrow enough
      {run("abc", 0.1f, 0.1f, 0.02f, 0.025f), false},  // not tall enough
      {run("a b", 0.1f, 0.1f, 0.001f, 0.04f), false},
  };
  for (const auto& c : cases) EXPECT_EQ(sideways(c.run), c.sideways) << c.run.text << " " << c.run.w;
}

// A rotated caption reads bottom to top: its words stack upwards in one narrow
// column, each ending 0.005 above the next.
std::vector<pdf::TextRun> stack_up(float l, float bottom, const std::vector<std::pair<std::string, float>>& words) {
  std::vector<pdf::TextRun> out;
  for (const auto& [text, h] : words) {
    float t = bottom - h;
    out.push_back(run(text, l, t, 0.012f, h));
    bottom = t - 0.005f;
  }
  return out;
}

// Upright body text, a rotated "Table 3" caption in two lines (the second only
// partly beside the label word) and a table body to its right.
std::vector<pdf::TextRun> rotated_table_page() {
  std::vector<pdf::TextRun> runs = {run("An upright line of body text.", 0.1f, 0.05f, 0.8f, 0.012f)};
  for (auto& r : stack_up(0.2f, 0.8f, {{"Table", 0.04f}, {"3", 0.01f}, {"Results", 0.05f}, {"by", 0.02f}, {"arm", 0.03f}}))
    runs.push_back(r);
  for (auto& r : stack_up(0.214f, 0.8f, {{"(continued", 0.04f}, {"caption)", 0.05f}})) runs.push_back(r);
  for (int row = 0; row < 3; ++row)
    for (auto& r : stack_up(0.25f + 0.03f * static_cast<float>(row), 0.78f, {{"12.5", 0.03f}, {"Control", 0.05f}}))
      runs.push_back(r);
  return runs;
}

TEST(lines_rotated_regions, LabelWithItsNumberAndCaption) {
  auto runs = rotated_table_page();
  auto regions = rotated_regions(runs);
  ASSERT_EQ(regions.size(), 1u);
  const auto& g = regions[0];
  // Pieces stacked on the label's number, then the runs beside the label word only.
  EXPECT_EQ(g.label, "Table 3 Results by arm (continued");
  EXPECT_FLOAT_EQ(g.x0, 0.2f - 0.005f);
  EXPECT_FLOAT_EQ(g.x1, 0.31f + 0.012f + 0.005f);
  EXPECT_FLOAT_EQ(g.y0, 0.695f);  // grown over the runs to the right of the label word, not above it
  EXPECT_FLOAT_EQ(g.y1, 0.8f);
}

TEST(lines_rotated_regions, LabelsNeedANumber) {
  // The label word alone: labelled "Table", which is no label.
  std::vector<pdf::TextRun> word = {run("Table", 0.2f, 0.6f, 0.012f, 0.04f)};
  EXPECT_TRUE(rotated_regions(word).empty());

  // The first run above is no number: the number below is taken.
  auto down = stack_up(0.2f, 0.6f, {{"Figure", 0.05f}, {"text", 0.03f}});
  down.push_back(run("2.", 0.2f, 0.605f, 0.012f, 0.01f));
  down.push_back(run("Caption", 0.2f, 0.62f, 0.012f, 0.05f));
  auto regions = rotated_regions(down);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].label, "Figure 2. Caption");

  // A number in a wide run is not in the label's column.
  std::vector<pdf::TextRun> wide = {run("Table", 0.2f, 0.6f, 0.012f, 0.04f), run("3", 0.2f, 0.585f, 0.03f, 0.01f)};
  EXPECT_TRUE(rotated_regions(wide).empty());
}

TEST(lines_rotated_regions, NumberOpeningTheCaptionRun) {
  // The label word in a run of its own, the number opening the caption's run above it.
  struct Case {
    std::vector<std::string> above;
    const char* label;  // nullptr: no region
  } cases[] = {
      {{"1: Compounds identified", "by GC-MS"}, "Table 1: Compounds identified by GC-MS"},
      {{"2.Yields by batch"}, "Table 2.Yields by batch"},
      {{"3 Baseline characteristics"}, "Table 3 Baseline characteristics"},
      {{"4 | Primers used"}, "Table 4 | Primers used"},
      {{"5 \u2013 Doses given"}, "Table 5 \u2013 Doses given"},
      {{"12.5"}, nullptr},  // cell values stacked on the word are no caption
      {{"3 mg"}, nullptr},
      {{"5-HT levels"}, nullptr},
      {{"123: Too many digits"}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, float>> words = {{"Table", 0.04f}};
    for (const auto& piece : c.above) words.push_back({piece, 0.1f});
    auto regions = rotated_regions(stack_up(0.2f, 0.8f, words));
    if (!c.label) {
      EXPECT_TRUE(regions.empty()) << c.above[0];
      continue;
    }
    ASSERT_EQ(regions.size(), 1u) << c.above[0];
    EXPECT_EQ(regions[0].label, c.label);
  }
}

TEST(lines_rotated_regions, ALabelInsideAnEarlierRegionStartsNone) {
  auto runs = rotated_table_page();
  runs.push_back(run("Table 4: more", 0.3f, 0.2f, 0.012f, 0.1f));
  EXPECT_EQ(rotated_regions(runs).size(), 1u);
  runs.push_back(run("Figure 5: far", 0.6f, 0.2f, 0.012f, 0.1f));
  auto regions = rotated_regions(runs);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[1].label, "Figure 5: far");
}

}  // namespace
