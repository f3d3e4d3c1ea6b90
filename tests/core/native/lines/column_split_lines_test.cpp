// The line builder with the real column split, on the runs of the two-column fixture.
#include <gtest/gtest.h>

#include <algorithm>

#include "column_split_support.h"
#include "native/lines/lines.h"

namespace {

using namespace vantorel;
using native::lines::Line;

std::vector<Line> page_lines(uint32_t page) {
  // Runs the whole line builder, lines_of_page, on the fixture named for the page, so page 1 reads
  // two-column-p1.json.
  return native::lines::lines_of_page(page, test::runs_fixture("two-column-p" + std::to_string(page) + ".json"));
}

size_t index_of(const std::vector<Line>& lines, std::string_view start) {
  // Returns lines.size() when no line starts with `start`, which the ASSERT_LT on the caption
  // guards against.
  auto it = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.text.starts_with(start); });
  return static_cast<size_t>(it - lines.begin());
}

// Within [from, to): the lines of each column come together, columns left to right,
// each top to bottom, and none reaches across a gutter.
void expect_columns(const std::vector<Line>& lines, size_t from, size_t to, size_t columns, const char* name) {
  ASSERT_LE(to, lines.size()) << name;
  std::vector<size_t> seen(columns);
  for (size_t i = from; i < to; ++i) {
    const Line& l = lines[i];
    ASSERT_LT(l.column, columns) << name << ": " << l.text;
    if (i > from) {
      EXPECT_GE(l.column, lines[i - 1].column) << name << ": " << l.text;
      if (l.column == lines[i - 1].column) {
        EXPECT_GT(l.y, lines[i - 1].y) << name << ": " << l.text;
      }
    }
    ++seen[l.column];
    // A line narrower than 1/columns of the page cannot cross a gutter. With two columns, for
    // example, every line must be under 0.5 wide.
    EXPECT_LT(l.x1 - l.x0, 1.0f / static_cast<float>(columns)) << name << ": " << l.text;
  }
  // Each column must hold at least ten lines of the range.
  for (size_t c = 0; c < columns; ++c) EXPECT_GE(seen[c], 10u) << name << " column " << c;
}

TEST(column_split_lines, TitleBlockThenTheLeftColumnThenTheRight) {
  auto lines = page_lines(1);
  ASSERT_GT(lines.size(), 60u);
  EXPECT_EQ(lines[0].text, "Tree cover and summer heat in primary schoolyards");
  EXPECT_TRUE(lines[1].text.starts_with("Anna Berg1, Carlos Diaz2,")) << lines[1].text;
  size_t intro = index_of(lines, "1 Introduction");
  // The introduction heading comes right after the last line of the block above, and every line
  // before it is in column 0.
  EXPECT_EQ(intro, index_of(lines, "against a reference instrument every week.") + 1);
  for (size_t i = 0; i < intro; ++i) EXPECT_EQ(lines[i].column, 0) << lines[i].text;
  expect_columns(lines, intro, lines.size(), 2, "page 1");
  EXPECT_EQ(lines[lines.size() - 2].text, "effect of trees more clearly.");  // then the page number
}

TEST(column_split_lines, AFullWidthCaptionBetweenTwoStretches) {
  auto lines = page_lines(2);
  size_t caption = index_of(lines, "Figure 1. Surface temperature");
  ASSERT_LT(caption, lines.size());
  expect_columns(lines, 0, caption, 2, "above the caption");
  size_t after = index_of(lines, "Wind, humidity and the colour");
  EXPECT_EQ(after, caption + 3);  // the caption's three lines
  expect_columns(lines, after, lines.size(), 2, "below the caption");
  // Each caption line lies below the last line above the caption and above the first line after
  // it.
  for (size_t i = caption; i < after; ++i) {
    EXPECT_GT(lines[i].y, lines[caption - 1].y);
    EXPECT_LT(lines[i].y, lines[after].y);
  }
}

TEST(column_split_lines, ThreeColumns) {
  auto lines = page_lines(3);
  EXPECT_EQ(lines[0].text, "Discussion");
  EXPECT_EQ(lines[0].column, 0);
  expect_columns(lines, 0, lines.size(), 3, "page 3");  // the page number goes with the middle column
}

TEST(column_split_lines, LabelsBesideAnAbstract) {
  auto lines = page_lines(4);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(test::texts({lines.begin(), lines.begin() + 5}),
            (std::vector<std::string>{"Background", "Methods", "Results", "Conclusions", "Abstract"}));
  EXPECT_EQ(lines[4].column, 1);
  // From the Abstract line to the end, every line is in column 1; only the four labels come before
  // it.
  EXPECT_TRUE(std::all_of(lines.begin() + 4, lines.end(), [](const Line& l) { return l.column == 1; }));
}

}  // namespace
