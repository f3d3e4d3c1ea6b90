/*
 * Checks assign_columns, which sets each Line's column and reorders the lines in place. The pages
 * are synthetic layouts of left, right, straddling and narrow middle boxes. The cases cover the
 * eight-line minimum, the share of straddling lines that gives up two columns, pages already
 * assigned, equal tops and a full-width title.
 */
#include "native/lines/columns.h"

#include <gtest/gtest.h>

#include "runs.h"

namespace {

using namespace vantorel;
using native::lines::assign_columns;
using native::lines::Line;

// Lines named by their text; `y` counts down so that sorting is visible.
struct Layout {
  // Counts of each kind of line: left half, right half, across both, and a narrow box around 0.5.
  size_t left = 0, right = 0, straddling = 0, middle = 0;
};

std::vector<Line> page_of(const Layout& p) {
  std::vector<Line> out;
  // y starts at 0.9 and drops 0.01 per line in the order L, R, S, M. The input is therefore in
  // falling y, and any sort by rising y shows in the result.
  float y = 0.9f;
  auto add = [&](const char* kind, size_t n, float x0, float x1) {
    for (size_t i = 0; i < n; ++i, y -= 0.01f) out.push_back({.text = kind, .page = 1, .x0 = x0, .x1 = x1, .y = y});
  };
  add("L", p.left, 0.1f, 0.45f);
  add("R", p.right, 0.55f, 0.9f);
  add("S", p.straddling, 0.1f, 0.9f);
  add("M", p.middle, 0.49f, 0.51f);
  return out;
}

std::string order(const std::vector<Line>& lines) {
  std::string out;
  for (const auto& l : lines) out += l.text + std::to_string(l.column);
  return out;
}

TEST(assign_columns, TwoColumnTestOnTheLineBoxes) {
  struct Case {
    const char* name;
    Layout layout;
    std::string want;  // text then column of each line, in the resulting order
  } cases[] = {
      {"seven lines stay as they are", {.left = 4, .right = 3}, "L0L0L0L0R0R0R0"},
      {"eight lines are examined", {.left = 4, .right = 4}, "L0L0L0L0R1R1R1R1"},
      {"one column sorted by y", {.left = 3, .right = 5}, "R0R0R0R0R0L0L0L0"},
      {"3 straddling of 20", {.left = 4, .right = 13, .straddling = 3},
       "S0S0S0L0L0L0L0R1R1R1R1R1R1R1R1R1R1R1R1R1"},
      {"4 straddling of 20", {.left = 4, .right = 12, .straddling = 4}, "S0S0S0S0R0R0R0R0R0R0R0R0R0R0R0R0L0L0L0L0"},
      {"narrow middle lines count on both sides", {.left = 0, .right = 0, .middle = 8}, "M1M1M1M1M1M1M1M1"},
  };
  for (const auto& c : cases) {
    auto lines = page_of(c.layout);
    assign_columns(lines);
    EXPECT_EQ(order(lines), c.want) << c.name;
    // From eight lines on, consecutive lines in one column must come in strictly rising y.
    if (lines.size() < 8) continue;
    for (size_t i = 1; i < lines.size(); ++i)
      if (lines[i].column == lines[i - 1].column) {
        EXPECT_LT(lines[i - 1].y, lines[i].y) << c.name;
      }
  }
}

TEST(assign_columns, AssignedPagesAndEqualTopsKeepTheirOrder) {
  auto lines = page_of({.left = 4, .right = 4});
  // A single line already carrying column 2 makes assign_columns leave the whole page as given.
  lines[5].column = 2;
  auto before = order(lines);
  assign_columns(lines);
  EXPECT_EQ(order(lines), before);

  std::vector<Line> same;
  for (int i = 0; i < 8; ++i) same.push_back({.text = std::to_string(i), .x0 = 0.1f, .x1 = 0.9f, .y = i < 4 ? 0.5f : 0.2f});
  assign_columns(same);
  // The four lines at y 0.2 come before the four at 0.5, and each group keeps its input order.
  EXPECT_EQ(order(same), "4050607000102030");
}

TEST(assign_columns, FullWidthTitleReadsWithTheLeftColumn) {
  std::vector<Line> lines = {{.text = "R", .x0 = 0.55f, .x1 = 0.9f, .y = 0.3f}};
  for (int i = 0; i < 4; ++i) {
    float y = 0.2f + 0.1f * static_cast<float>(i);
    lines.push_back({.text = "R", .x0 = 0.55f, .x1 = 0.9f, .y = y + 0.05f});
    lines.push_back({.text = "L", .x0 = 0.1f, .x1 = 0.45f, .y = y});
  }
  lines.push_back({.text = "T", .x0 = 0.1f, .x1 = 0.9f, .y = 0.1f});
  assign_columns(lines);
  EXPECT_EQ(order(lines), "T0L0L0L0L0R1R1R1R1R1");
}

}  // namespace
