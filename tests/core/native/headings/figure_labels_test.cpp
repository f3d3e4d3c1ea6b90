/*
 * Tests FigureLabels, which is built from figure and table regions plus the body text height.
 * label_at decides whether a line is a label inside artwork: by its place in a region, its type
 * size, and the lines around it. is_label_text checks whether a given text is printed only as such
 * a label on a page. A FigureLabels can also be built from page runs, taking their text height.
 */
#include "native/headings/headings.h"

#include <gtest/gtest.h>

#include "line_table.h"
#include "native/measures.h"

namespace {

using namespace vantorel;
using native::headings::FigureLabels;
using native::headings::LabelRegion;
using test::LineTable;
using test::lines_of_table;

constexpr float kTh = 0.01f;  // body text height
const std::string kProse = "the results of this study show a clear effect";  // 9 words

// A figure on page 1 from 0.2 to 0.5 and a table from 0.6 to 0.9.
const LabelRegion kFigure{0.1f, 0.2f, 0.9f, 0.5f, 1, false};
// The last field marks this region as a table; the figure above leaves it false.
const LabelRegion kTable{0.1f, 0.6f, 0.9f, 0.9f, 1, true};

// Every test below uses this pair of regions on page 1, unless it builds its own.
const FigureLabels kLabels({kFigure, kTable}, kTh);

// The lines are always built on page 1, so passing another page checks a page that has no regions.
bool label(const LineTable& rows, size_t i, bool strict, const FigureLabels& labels = kLabels, uint32_t page = 1) {
  return labels.label_at(page, lines_of_table(1, rows), i, strict);
}

// Regions are widened by 0.01 at both sides but not at the top. Measuring the line's bottom at y +
// h, an overhang of 0.0015 below the region passes and 0.0025 fails.
TEST(FigureLabels, RegionHoldsTheLineWithinItsMargins) {
  struct Case {
    const char* name;
    float x0, y, x1, h;
    bool want;
  } cases[] = {
      {"inside the figure", 0.3f, 0.3f, 0.4f, 0.006f, true},
      {"inside the table", 0.3f, 0.7f, 0.4f, 0.006f, true},
      {"between them", 0.3f, 0.55f, 0.4f, 0.006f, false},
      {"left margin of 0.01", 0.091f, 0.3f, 0.4f, 0.006f, true},
      {"beyond the left margin", 0.089f, 0.3f, 0.4f, 0.006f, false},
      {"right margin of 0.01", 0.3f, 0.3f, 0.909f, 0.006f, true},
      {"beyond the right margin", 0.3f, 0.3f, 0.911f, 0.006f, false},
      {"starts above the top", 0.3f, 0.199f, 0.4f, 0.006f, false},
      {"ends 0.002 below the bottom", 0.3f, 0.4955f, 0.4f, 0.006f, true},
      {"ends further below", 0.3f, 0.4965f, 0.4f, 0.006f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(label({{"Age", c.x0, c.y, c.x1, c.h}}, 0, true), c.want) << c.name;
  EXPECT_FALSE(label({{"Age", 0.3f, 0.3f, 0.4f, 0.006f}}, 0, true, kLabels, 2)) << "another page";
  EXPECT_FALSE(label({{"Age", 0.3f, 0.3f, 0.4f, 0.006f}}, 0, false, FigureLabels({}, kTh))) << "no regions";
}

// In strict mode a figure line from 0.9 to 1.5 times the body height reads as body type and is no
// label. Small or large type still is, and in a table body size is accepted too. Loose mode
// accepts all these cases.
TEST(FigureLabels, BodySizeTypeInsideArtworkOnlyWhenNotStrict) {
  struct Case {
    const char* name;
    float y, h;
    bool strict_want, loose_want;
  } cases[] = {
      {"body size in the figure", 0.3f, kTh, false, true},
      {"0.9 of body size", 0.3f, 0.9f * kTh, false, true},
      {"1.5 of body size", 0.3f, 1.5f * kTh, false, true},
      {"small type in the figure", 0.3f, 0.8f * kTh, true, true},
      {"large type in the figure", 0.3f, 1.6f * kTh, true, true},
      {"body size in the table", 0.7f, kTh, true, true},
  };
  for (const Case& c : cases) {
    LineTable rows = {{"Survival", 0.3f, c.y, 0.4f, c.h}};
    EXPECT_EQ(label(rows, 0, true), c.strict_want) << c.name;
    EXPECT_EQ(label(rows, 0, false), c.loose_want) << c.name;
  }
}

// A short line in the table at 0.7 with one line above it in the same column.
TEST(FigureLabels, LineThatContinuesTheProseAbove) {
  struct Case {
    const char* name;
    std::string above_text = kProse;
    float above_y = 0.69f, above_h = kTh;
    float above_x0 = 0.2f;  // 0.5 or more: the other column
    // Height of the "Age" line itself.
    float h = kTh;
    bool want = false;
  } cases[] = {
      {.name = "prose without a sentence end"},
      {.name = "prose ending in a full stop", .above_text = kProse + ".", .want = true},
      {.name = "prose ending in a colon", .above_text = kProse + " :  ", .want = true},
      {.name = "prose ending in a question mark", .above_text = kProse + "?", .want = true},
      {.name = "prose ending in an exclamation mark", .above_text = kProse + "!", .want = true},
      {.name = "seven words above", .above_text = "one two three four five six seven", .want = true},
      {.name = "small type above", .above_h = 0.8f * kTh, .want = true},
      {.name = "more than twice the text height above", .above_y = 0.679f, .want = true},
      {.name = "above in the other column", .above_x0 = 0.55f, .want = true},
      {.name = "line taller than 1.2 of the text height", .h = 1.3f * kTh, .want = true},
  };
  for (const Case& c : cases) {
    std::vector<native::lines::Line> lines = {
        {c.above_text, 1, c.above_x0, 0.85f, c.above_y, c.above_h, c.above_x0 >= 0.5f ? uint8_t{1} : uint8_t{0}},
        {"Age", 1, 0.2f, 0.3f, 0.7f, c.h, 0},
    };
    EXPECT_EQ(kLabels.label_at(1, lines, 1, true), c.want) << c.name;
  }
}

// The lines after a label matter. Cell lines, small type or a caption leave it a label, but body
// prose right after a table label does not. Prose only after three cell lines is not counted.
// Inside the figure, prose cancels the label; from the region's bottom edge on, it does not.
TEST(FigureLabels, LineThatLeadsIntoProse) {
  const LineTable cells = {{"12", 0.3f, 0.72f, 0.35f, 0.008f}, {"14", 0.3f, 0.74f, 0.35f, 0.008f}};
  struct Case {
    const char* name;
    float label_y;
    LineTable after;
    bool want;
  } cases[] = {
      {"table label before cell lines", 0.7f, cells, true},
      {"table label before body prose", 0.7f, {{kProse, 0.1f, 0.72f, 0.9f, kTh}}, false},
      {"table label before prose in small type", 0.7f, {{kProse, 0.1f, 0.72f, 0.9f, 0.8f * kTh}}, true},
      {"table label before a caption", 0.7f, {{"Table 2. " + kProse, 0.1f, 0.72f, 0.9f, kTh}}, true},
      {"prose after three cell lines", 0.7f,
       {cells[0], cells[1], {"16", 0.3f, 0.76f, 0.35f, 0.008f}, {kProse, 0.1f, 0.78f, 0.9f, kTh}}, true},
      {"table label before prose below the table", 0.7f, {{kProse, 0.1f, 0.95f, 0.9f, kTh}}, false},
      {"figure label before prose inside the figure", 0.3f, {{kProse, 0.1f, 0.32f, 0.9f, kTh}}, false},
      {"figure label before prose below the figure", 0.3f, {{kProse, 0.1f, 0.5f, 0.9f, kTh}}, true},
  };
  for (const Case& c : cases) {
    LineTable rows = {{"Age", 0.3f, c.label_y, 0.4f, 0.008f}};
    rows.insert(rows.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(label(rows, 0, true), c.want) << c.name;
  }
  // Lines of the other column are passed over.
  std::vector<native::lines::Line> two = lines_of_table(1, {{"Age", 0.3f, 0.7f, 0.4f, 0.008f}});
  two.push_back({kProse, 1, 0.55f, 0.9f, 0.72f, kTh, 1});
  EXPECT_TRUE(kLabels.label_at(1, two, 0, true));
}

// With a text height of 0, any prose-like line counts as body whatever its height. A one-letter
// line is not prose, so the label stands.
TEST(FigureLabels, WithoutATextHeightEveryProseLineIsBody) {
  const FigureLabels unknown({kFigure}, 0);
  EXPECT_FALSE(label({{"Panel A", 0.3f, 0.3f, 0.4f, 0.008f}, {kProse, 0.1f, 0.32f, 0.9f, 0.004f}}, 0, true, unknown));
  EXPECT_TRUE(label({{"Panel A", 0.3f, 0.3f, 0.4f, 0.008f}, {"B", 0.3f, 0.32f, 0.4f, 0.004f}}, 0, true, unknown));
}

// A text counts when a region line on that page contains its key, or the text contains a line's
// key, ignoring case and punctuation. It fails if the text also appears in a body line outside the
// regions. It also fails on a page with no runs, or when the text has no letters or digits.
TEST(FigureLabels, LabelTextMustBeLabelOnEveryLineThatCarriesIt) {
  const FigureLabels labels({{0.1f, 0.1f, 0.9f, 0.4f, 1, false}, {0.1f, 0.1f, 0.9f, 0.4f, 2, false}}, kTh);
  const LineTable in_figure = {
      {"Survival by group", 0.3f, 0.15f, 0.6f, 0.008f},
      {"Months after surgery", 0.3f, 0.3f, 0.6f, 0.008f},
  };
  LineTable twice = in_figure;
  twice.push_back({"Survival by group", 0.1f, 0.6f, 0.4f, 0.014f});
  twice.push_back({kProse + " in the whole cohort", 0.1f, 0.63f, 0.9f, kTh});
  const test::TablePages doc{{1, in_figure}, {2, twice}};

  struct Case {
    const char* name;
    uint32_t page;
    std::string text;
    bool want;
  } cases[] = {
      {"line inside the figure", 1, "Survival by group", true},
      {"key inside a line", 1, "group", true},
      {"line key inside the text", 1, "Fig. 2: months after surgery (n = 12)", true},
      {"no line carries it", 1, "Discussion", false},
      {"no letters or digits", 1, " -- ", false},
      {"page without runs", 3, "Survival by group", false},
      {"also printed in the body", 2, "Survival by group", false},
      {"only in the figure on that page", 2, "Months after surgery", true},
  };
  for (const Case& c : cases) EXPECT_EQ(labels.is_label_text(doc.runs(), c.page, c.text), c.want) << c.name;
}

// With one prose line of height 0.012, both the article-wide text height and the stored height are
// 0.012.
TEST(FigureLabels, BuiltFromThePagesTakesTheirTextHeight) {
  const test::TablePages doc{{1, {{kProse, 0.1f, 0.1f, 0.9f, 0.012f}}}};
  const FigureLabels labels(doc.runs(), {1});
  EXPECT_EQ(labels.text_height(), native::article::text_height(doc.runs()));
  EXPECT_FLOAT_EQ(labels.text_height(), 0.012f);
}

}  // namespace
