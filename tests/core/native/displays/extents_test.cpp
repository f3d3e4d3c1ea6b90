// Display extents on hand-built lines: the caption block, the region above, the rows
// below and the choice between them; then the label scans of the region lists.
#include "native/displays/extents.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "line_table.h"

namespace {

using namespace vantorel;
using native::article::artwork_extent;
using native::article::Box;
using native::article::extent;
using native::article::ExtentRules;
using native::article::kFigureMode;
using native::article::kTableMode;
using native::lines::Line;
using test::LineRow;
using test::LineTable;

// Passed as extent's last argument; the tests' small type (0.008 to 0.009) and larger type are set
// relative to it.
constexpr float kTh = 0.011f;                                                // body text height
// Has no full stop; the tests add "." wherever a line must end a sentence.
const std::string kProse = "the results of this study show a clear effect";  // 9 words
// No rules but label_wraps set: the setting under which a bare "Table 2" label takes its title
// line into the caption block.
constexpr ExtentRules kTableFirstCall{.figure_rules = false, .table_rules = false, .label_wraps = true};
constexpr ExtentRules kFigureNoWrap{.figure_rules = true, .table_rules = false, .label_wraps = false};

// Prose lines 0.015 apart from `top`: the page's pitch.
LineTable prose_at(float top, size_t count, float x0 = 0.1f, float x1 = 0.9f) {
  // Row fields are text, x0, y, x1, height. Lines sit 0.015 apart, so six lines from 0.1 put the
  // last one at 0.175.
  LineTable rows;
  for (size_t k = 0; k < count; ++k) rows.push_back({kProse, x0, top + 0.015f * static_cast<float>(k), x1, kTh});
  return rows;
}

// Keeps the parts in order, because line indices, and so the caption index, follow this order.
LineTable joined(std::initializer_list<LineTable> parts) {
  LineTable out;
  for (const LineTable& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// On a miss it records a failure and returns 0, so the remaining cases still run instead of
// indexing out of range.
size_t index_of(const std::vector<Line>& lines, std::string_view text) {
  for (size_t k = 0; k < lines.size(); ++k)
    if (lines[k].text == text) return k;
  ADD_FAILURE() << "no line " << text;
  return 0;
}

// The 1e-5 tolerance absorbs float sums such as 0.186 + 0.0075 - 0.005 in the expected boxes.
void expect_box(const Box& got, const Box& want, const std::string& name) {
  EXPECT_NEAR(got.left, want.left, 1e-5) << name;
  EXPECT_NEAR(got.top, want.top, 1e-5) << name;
  EXPECT_NEAR(got.right, want.right, 1e-5) << name;
  EXPECT_NEAR(got.bottom, want.bottom, 1e-5) << name;
}

// caption_lines counts the caption's own line, so 1 means the block ends on the caption line:
// caption_end == i.
struct Case {
  const char* name;
  LineTable rows;
  const char* caption;
  ExtentRules rules;
  size_t caption_lines;      // lines the caption block spans
  std::optional<Box> box{};  // checked when given
};

// Each case is laid out as page 1, and extent is called at the first line whose text equals the
// caption.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::vector<Line> lines = test::lines_of_table(1, c.rows);
    const size_t i = index_of(lines, c.caption);
    const auto got = extent(lines, i, c.rules, kTh);
    EXPECT_EQ(got.caption_end, i + c.caption_lines - 1) << c.name;
    if (c.box) expect_box(got.box, *c.box, c.name);
  }
}

// The caption sits at y 0.9, near the foot of the page, with room only above it.
const LineRow kMapCaption{"Figure 3. Site map of the two towns.", 0.1f, 0.9f, 0.6f, kTh};

// The expected edges are the named limits widened by 0.005: 0.06 becomes 0.055 and 0.94 becomes
// 0.945. Under prose, the last line's bottom is 0.175 + 0.011 = 0.186; half the 0.015 pitch takes
// it to 0.1935, and the 0.005 pad brings it to 0.1885.
TEST(DisplayExtent, CaptionOnTheLastLineTakesTheSpaceAbove) {
  run({
      {"first line of the page: from 0.06",
       {kMapCaption},
       kMapCaption.text.c_str(),
       kFigureMode,
       1,
       Box{0.1f, 0.055f, 0.6f, 0.896f}},
      {"under prose: from half a pitch below it", joined({prose_at(0.1f, 6), {kMapCaption}}), kMapCaption.text.c_str(),
       kFigureMode, 1, Box{0.1f, 0.186f + 0.0075f - 0.005f, 0.9f, 0.896f}},
      {"near the top of the page: down to 0.94",
       {{kMapCaption.text, 0.1f, 0.1f, 0.6f, kTh}},
       kMapCaption.text.c_str(),
       kTableMode,
       1,
       Box{0.1f, 0.095f, 0.6f, 0.945f}},
  });
}

// A caption of three sentences at 0.5, then body prose after a gap.
LineTable three_sentences(float h1, float h2, float h3, bool body_prose = true) {
  // Sentences 0.012 apart, each ending in a full stop; the last line is short (x1 0.4).
  const LineTable caption = {
      {"Figure 1. Weekly visits to the clinics.", 0.1f, 0.5f, 0.9f, h1},
      {"Bars show both towns.", 0.1f, 0.512f, 0.9f, h2},
      {"Means of the study.", 0.1f, 0.524f, 0.4f, h3},
  };
  return body_prose ? joined({prose_at(0.1f, 6), caption, prose_at(0.56f, 4)}) : caption;
}

// At body size the block stops at the first full stop. Small type runs on to the last line unless
// the next line is over 4 % taller: 0.0093 is 3.3 % taller and runs on, while 0.0094 is 4.4 %
// taller and stops. Small type stays one line on a page with no prose, and table rules run on.
TEST(DisplayExtent, CaptionBlockEndsAtASentenceEndUnlessSetInSmallType) {
  const char* label = "Figure 1. Weekly visits to the clinics.";
  run({
      {"body size: the first sentence", three_sentences(kTh, kTh, kTh), label, kFigureMode, 1},
      {"small type: on to the short last line", three_sentences(0.009f, 0.009f, 0.009f), label, kFigureMode, 3},
      {"small type, next line within 4 %", three_sentences(0.009f, 0.0093f, 0.009f), label, kFigureMode, 3},
      {"small type, next line 4.4 % taller", three_sentences(0.009f, 0.0094f, 0.009f), label, kFigureMode, 1},
      {"small type on a page without prose", three_sentences(0.009f, 0.009f, 0.009f, false), label, kFigureMode, 1},
      {"table rules: small type runs on", three_sentences(0.009f, 0.009f, 0.009f), label, kTableMode, 3},
  });
}

TEST(DisplayExtent, CaptionBlockLineLimits) {
  // Sixteen small-type lines with no full stop, so only the line limit can end the block: five
  // lines in table mode, thirteen in figure mode.
  LineTable long_caption = prose_at(0.1f, 6);
  for (int k = 0; k < 16; ++k)
    long_caption.push_back({"line " + std::to_string(k) + " of a caption that", 0.1f,
                            0.3f + 0.012f * static_cast<float>(k), 0.9f, 0.009f});
  run({
      {"table caption: five lines", long_caption, "line 0 of a caption that", kTableMode, 5},
      {"figure caption: thirteen lines", long_caption, "line 0 of a caption that", kFigureMode, 13},
  });
}

TEST(DisplayExtent, BareLabelKeepsItsTitleUnderLabelWraps) {
  // The title line starts at title_x0 under a bare "Table 2" at x 0.1. Table rows in smaller type
  // follow below it.
  auto page = [](float title_x0) {
    return joined({prose_at(0.1f, 6),
                   {{"Table 2", 0.1f, 0.5f, 0.17f, 0.009f},
                    {"Outcomes at twelve weeks by arm", title_x0, 0.512f, 0.45f, 0.009f},
                    {"Eastmoor 41.2 38.5 44.9 52.3", 0.1f, 0.53f, 0.9f, 0.008f},
                    {"Harrowgate 36.8 33.1 40.2 47.6", 0.1f, 0.542f, 0.9f, 0.008f}}});
  };
  // An indent of up to 0.02 joins the title to the label, making a two-line block; 0.03 does not.
  // Without label_wraps the label stays alone, whatever the figure rules.
  run({
      {"title under the label", page(0.1f), "Table 2", kTableFirstCall, 2},
      {"title 0.02 right of it", page(0.12f), "Table 2", kTableFirstCall, 2},
      {"title indented further", page(0.13f), "Table 2", kTableFirstCall, 1},
      {"without label_wraps", page(0.1f), "Table 2", ExtentRules{}, 1},
      {"figure rules without label_wraps", page(0.1f), "Table 2", kFigureNoWrap, 1},
  });
}

// Prose at the top, artwork labels, the caption at 0.32 and prose below it.
LineTable figure_page(float upper_prose_h, std::optional<LineRow> margin = std::nullopt) {
  LineTable rows;
  // Only the height of the upper prose changes; its text and positions stay those of prose_at.
  for (LineRow r : prose_at(0.1f, 4)) rows.push_back({r.text, r.x0, r.y, r.x1, upper_prose_h});
  rows.push_back({"60", 0.12f, 0.19f, 0.14f, 0.008f});  // more than 4 pitches above the next
  rows.push_back({"0 4 8 12", 0.15f, 0.26f, 0.5f, 0.008f});
  if (margin) rows.push_back(*margin);
  rows.push_back({"Spring Summer Autumn Winter", 0.2f, 0.3f, 0.6f, 0.008f});
  rows.push_back({"Figure 1. Visits in each season.", 0.1f, 0.32f, 0.6f, kTh});
  return joined({rows, prose_at(0.345f, 4)});
}

// The artwork top is 0.185, that is 0.19 - 0.005 from the "60" line. It stops at prose of body
// size or 1.6 times that. Small-type prose is taken into the artwork, giving a top of 0.095 and
// the full 0.9 width. A margin number at x 0.03 leaves the left edge at 0.1.
TEST(DisplayExtent, RegionAboveStopsAtBodyText) {
  const char* caption = "Figure 1. Visits in each season.";
  const Box artwork{0.1f, 0.185f, 0.6f, 0.316f};
  run({
      {"two prose lines in the caption's size", figure_page(kTh), caption, kFigureMode, 1, artwork},
      {"prose in 1.6 times its size", figure_page(1.6f * kTh), caption, kFigureMode, 1, artwork},
      {"small type is part of the artwork", figure_page(0.008f), caption, kFigureMode, 1,
       Box{0.1f, 0.095f, 0.9f, 0.316f}},
      {"margin number beside the artwork", figure_page(kTh, LineRow{"12", 0.03f, 0.28f, 0.045f, 0.008f}), caption,
       kFigureMode, 1, artwork},
  });
}

// A small-type table under its caption at 0.5; rows interleaved with margin numbers.
TEST(DisplayExtent, MarginNumbersNeitherJoinNorEndTheRows) {
  const LineTable rows = joined({prose_at(0.1f, 6),
                                 {{"Table 1. Counts by town.", 0.1f, 0.5f, 0.5f, 0.009f},
                                  {"Eastmoor 41.2 38.5 44.9 52.3", 0.1f, 0.515f, 0.8f, 0.008f},
                                  {"24", 0.03f, 0.527f, 0.045f, 0.008f},
                                  {"Harrowgate 36.8 33.1 40.2 47.6", 0.1f, 0.527f, 0.8f, 0.008f},
                                  {"25", 0.03f, 0.539f, 0.045f, 0.008f},
                                  {"Both towns 39.0 35.8 42.6 50.0", 0.1f, 0.539f, 0.85f, 0.008f}}});
  // The left edge stays 0.1 and the right is the widest row's 0.85. The bottom, 0.552, is 0.539 +
  // 0.008 + 0.005, so the margin numbers neither widen the box nor cut the rows short.
  run({{"rows below", rows, "Table 1. Counts by town.", kTableMode, 1, Box{0.1f, 0.495f, 0.85f, 0.552f}}});
}

// Table 2 in the left column of a two-column page (caption at line 4), its rows' right
// halves in the right column; under the rows a heading in larger type, then prose.
std::vector<Line> across_columns(std::optional<LineRow> right_line) {
  // The caption is index 4, after the four prose lines. The "3 Discussion" heading, at 0.013, is
  // larger than both the rows and body text.
  const LineTable left = joined({prose_at(0.1f, 4, 0.08f, 0.46f),
                                 {{"Table 2. Visits by month.", 0.08f, 0.17f, 0.4f, 0.009f},
                                  {"Town Jan Feb Mar Apr", 0.08f, 0.185f, 0.46f, 0.008f},
                                  {"Eastmoor 53.1 51.8 44.0 41.5", 0.08f, 0.197f, 0.46f, 0.008f},
                                  {"Harrowgate 48.2 47.1 38.9 36.4", 0.08f, 0.209f, 0.46f, 0.008f},
                                  {"3 Discussion", 0.08f, 0.24f, 0.25f, 0.013f}},
                                 prose_at(0.26f, 3, 0.08f, 0.46f)});
  LineTable right = prose_at(0.1f, 4, 0.54f, 0.92f);
  if (right_line) right.push_back(*right_line);
  right.push_back({"May Jun Jul Aug", 0.54f, 0.185f, 0.92f, 0.008f});
  right.push_back({"40.9 39.2 37.6 38.8", 0.54f, 0.197f, 0.92f, 0.008f});
  right.push_back({"36.0 34.4 32.0 33.0", 0.54f, 0.209f, 0.92f, 0.008f});
  right = joined({right, prose_at(0.26f, 3, 0.54f, 0.92f)});
  // The left column's lines come first, then the right column's, so the caption keeps index 4.
  std::vector<Line> lines = test::lines_of_table(1, left, 0);
  for (Line& l : test::lines_of_table(1, right, 1)) lines.push_back(std::move(l));
  return lines;
}

// The box is 0.165 to 0.222, that is 0.17 - 0.005 to 0.209 + 0.008 + 0.005. Its right edge reaches
// 0.92 only when the right column beside the rows is taken. A body-size line at 0.175 keeps it at
// 0.46.
TEST(DisplayExtent, SmallTypeTableEndsAtLargerTypeThenTakesTheOtherColumnBesideIt) {
  struct {
    const char* name;
    std::optional<LineRow> right_line;
    float right;
  } cases[] = {
      {"right halves of the rows taken", std::nullopt, 0.92f},
      {"a body-size line beside the table ends the scan",
       LineRow{"Body text of the right column", 0.54f, 0.175f, 0.92f, kTh}, 0.46f},
      {"a small line beside the caption is taken", LineRow{"Sep Oct Nov Dec", 0.54f, 0.175f, 0.92f, 0.008f}, 0.92f},
  };
  for (const auto& c : cases) {
    const auto got = extent(across_columns(c.right_line), 4, kTableMode, kTh);
    EXPECT_EQ(got.caption_end, 4u) << c.name;
    expect_box(got.box, Box{0.08f, 0.165f, c.right, 0.222f}, c.name);
  }
}

// Cells above a table caption at 0.5 and two rows below it.
LineTable rows_below(const std::string& row1, const std::string& row2) {
  // Six prose lines and four small cells put the caption at index 10, which the region test
  // overwrites with other labels.
  return joined({prose_at(0.1f, 6),
                 {{"Panel A", 0.1f, 0.4f, 0.2f, 0.008f},
                  {"Site one two", 0.1f, 0.43f, 0.3f, 0.008f},
                  {"Site three four", 0.1f, 0.46f, 0.3f, 0.008f},
                  {"Site five six", 0.1f, 0.485f, 0.3f, 0.008f},
                  {"Table 3. Counts by site.", 0.1f, 0.5f, 0.5f, 0.009f},  // line 10
                  {row1, 0.1f, 0.515f, 0.7f, 0.008f},
                  {row2, 0.1f, 0.527f, 0.7f, 0.008f}}});
}

// One numeric row of the two is enough to put the table below, down to 0.527 + 0.008 + 0.005 =
// 0.54. With no numbers, the box runs from "Panel A" (0.4 - 0.005) to the caption's bottom, 0.5 +
// 0.009 + 0.005 = 0.514, at the caption's right edge of 0.5.
TEST(DisplayExtent, NumericRowsPutATableBelowItsCaption) {
  const char* caption = "Table 3. Counts by site.";
  const Box below{0.1f, 0.495f, 0.7f, 0.54f};
  const Box above{0.1f, 0.395f, 0.5f, 0.514f};
  run({
      {"two rows, both numeric", rows_below("Eastmoor 41.2 38.5 44.9", "Harrowgate 36.8 33.1 40.2"), caption,
       kTableMode, 1, below},
      {"two rows, one numeric", rows_below("Eastmoor north and east", "Harrowgate 36.8 33.1 40.2"), caption, kTableMode,
       1, below},
      {"rows without numbers", rows_below("Eastmoor north and east", "Harrowgate south and west"), caption, kTableMode,
       1, above},
  });
}

TEST(DisplayExtent, CaptionPastTheLinesGivesAnEmptyBox) {
  // A caption index equal to the line count, on an empty page and on a two-line page, in both
  // modes.
  for (const std::vector<Line>& lines : {std::vector<Line>{}, test::lines_of_table(1, prose_at(0.1f, 2))}) {
    for (bool figure : {true, false}) {
      const auto e = extent(lines, lines.size(), figure ? kFigureMode : kTableMode, kTh);
      const auto a = artwork_extent(lines, lines.size(), figure, kTh);
      for (const auto& got : {e, a}) {
        // Both functions keep caption_end at the index given and return an inverted or zero-size
        // box.
        EXPECT_EQ(got.caption_end, lines.size());
        EXPECT_GE(got.box.left, got.box.right);
        EXPECT_GE(got.box.top, got.box.bottom);
      }
    }
  }
}

TEST(DisplayExtent, LabelsRow) {
  struct {
    const char* text;
    bool want;
  } cases[] = {
      {"Age Sex BMI SBP", true},
      {"Characteristic n (%) Mean SD", true},
      {"Time in care, months", true},  // one function word
      {"the mean of the group", false},
      {"(The) mean, for all", false},  // marks trimmed, case folded
      {"", true},
  };
  // Header-like lines pass and one function word is allowed. Marks are trimmed and case folded
  // before the check, and an empty line counts as a labels row.
  for (const auto& c : cases) EXPECT_EQ(native::article::labels_row(c.text), c.want) << c.text;
}

// The label scans: a candidate line at 0.5 under prose, with room below it.
TEST(DisplayExtentRegions, FigureLabels) {
  struct {
    const char* name;
    std::string label;
    std::optional<std::string> above;  // a prose line just above the candidate
    size_t regions;
  } cases[] = {
      {"label and full stop", "Figure 2. Visits per week", std::nullopt, 1},
      {"upper-case title", "Figure 2 Visits per week", std::nullopt, 1},
      {"opening parenthesis", "Fig. 2 (left) visits per week", std::nullopt, 1},
      {"bare label", "Figure 2", std::nullopt, 1},
      {"accented capital", "Figure 2 \u00c9lan of the visits", std::nullopt, 1},
      {"margin line number", "12 Figure 2. Visits per week", std::nullopt, 1},
      {"running text", "Figure 2 shows the visits per week", std::nullopt, 0},
      {"after a sentence end", "Figure 2. Visits per week", kProse + ".", 1},
      {"continuing the sentence above", "Figure 2. Visits per week", kProse + " in", 0},
  };
  // Four prose lines up to 0.145 and the candidate at 0.5 leave room below. An optional line at
  // 0.485 is checked for whether it ends a sentence, and any region found must be over 0.03 tall.
  for (const auto& c : cases) {
    LineTable rows = prose_at(0.1f, 4);
    if (c.above) rows.push_back({*c.above, 0.1f, 0.485f, 0.9f, kTh});
    rows.push_back({c.label, 0.1f, 0.5f, 0.6f, kTh});
    const test::TablePages doc{{3, rows}};
    const auto regions = native::article::figure_artwork(doc.runs());
    ASSERT_EQ(regions.size(), c.regions) << c.name;
    if (c.regions) {
      EXPECT_EQ(regions[0].page, 3u) << c.name;
      EXPECT_GT(regions[0].box.bottom - regions[0].box.top, 0.03f) << c.name;
    }
  }
}

// The artwork under a graphical-abstract head on page 1 comes after the label regions
// of every page.
TEST(DisplayExtentRegions, GraphicalAbstractComesLast) {
  const LineTable front = {
      {"Graphical abstract", 0.1f, 0.2f, 0.4f, 0.02f},
      {"Highlights", 0.1f, 0.6f, 0.3f, 0.02f},
      {"Walking improves sleep in older adults", 0.1f, 0.65f, 0.8f, 0.012f},
  };
  LineTable second = prose_at(0.1f, 4);
  second.push_back({"Figure 2. Visits per week", 0.1f, 0.5f, 0.6f, kTh});
  // Page 2's label region comes first, although page 1 holds the graphical abstract.
  const test::TablePages doc{{1, front}, {2, second}};
  const auto regions = native::article::figure_artwork(doc.runs());
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].page, 2u);
  EXPECT_EQ(regions[1].page, 1u);
  expect_box(regions[1].box, Box{0.094f, 0.224f, 0.806f, 0.592f}, "graphical abstract");
}

TEST(DisplayExtentRegions, CaptionAloneIsNoRegion) {
  const std::string sentence = kProse + ".";
  LineTable rows;
  // The caption is inserted at 0.16 between prose lines at 0.145 and 0.175, so there is no room
  // for artwork above or below it.
  for (float y : {0.1f, 0.115f, 0.13f, 0.145f, 0.175f, 0.19f, 0.205f, 0.22f})
    rows.push_back({sentence, 0.1f, y, 0.9f, kTh});
  rows.insert(rows.begin() + 4, {"Figure 2. Visits per week", 0.1f, 0.16f, 0.6f, kTh});
  const test::TablePages doc{{1, rows}};
  EXPECT_TRUE(native::article::figure_artwork(doc.runs()).empty());
}

TEST(DisplayExtentRegions, TableLabelsAndBoxesAboveTheCaption) {
  // Unlike extent's boxes, which start at 0.495, these regions start at the caption's top of 0.5.
  // A box that would only reach up to its own caption gives no region.
  const std::string numeric = "Eastmoor 41.2 38.5 44.9", other_numeric = "Harrowgate 36.8 33.1 40.2";
  struct {
    const char* name;
    std::string label, row1, row2;
    std::optional<Box> want;
  } cases[] = {
      {"rows below the caption", "Table 3. Counts by site.", numeric, other_numeric, Box{0.1f, 0.5f, 0.7f, 0.54f}},
      {"Roman number", "TABLE IV. Counts by site.", numeric, other_numeric, Box{0.1f, 0.5f, 0.7f, 0.54f}},
      {"running text", "Table 3 shows the counts by site", numeric, other_numeric, std::nullopt},
      {"box above shrinks to the caption", "Table 3. Counts by site.", "Eastmoor north and east",
       "Harrowgate south and west", std::nullopt},
  };
  for (const auto& c : cases) {
    LineTable rows = rows_below(c.row1, c.row2);
    // Index 10 is rows_below's caption line; only its text changes, keeping its position and
    // height.
    rows[10].text = c.label;
    const test::TablePages doc{{2, rows}};
    const auto regions = native::article::table_extents(doc.runs());
    ASSERT_EQ(regions.size(), c.want ? 1u : 0u) << c.name;
    if (c.want) {
      EXPECT_EQ(regions[0].page, 2u);
      expect_box(regions[0].box, *c.want, c.name);
    }
  }
}

}  // namespace
