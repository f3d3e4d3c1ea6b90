// Following a table overleaf: does it reach the foot of its page, which rows at the top of
// the next page continue it, the stitched image for the model, and the diagnostics.
#include <gtest/gtest.h>

#include "env_var.h"
#include "table_runs.h"
#include "tables/table_pages.h"
#include "util/png.h"

namespace vantorel::table_locate {
namespace {

using Runs = std::vector<pdf::TextRun>;

const char* const kProse = "the records of the clinic were checked against the book at the end of each week";

void rows(Runs& runs, float top, size_t n) {
  for (size_t i = 0; i < n; ++i)
    test::row(runs, top + 0.02f * static_cast<float>(i),
              {{0.10f, "Headache"}, {0.35f, "12 (40.0)"}, {0.55f, "14 (46.7)"}, {0.75f, "0.41"}});
}

// Four rows at 0.70 to 0.77 and their box.
Runs table_at_foot() {
  Runs runs;
  rows(runs, 0.70f, 4);
  return runs;
}
const Box kFoot{0.096f, 0.696f, 0.80f, 0.774f};

TEST(TableAcrossPages, ATableReachesTheFootWhenOnlyFurnitureOrAContinuedCaptionFollows) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, std::string>> below;  // top, text at x = 0.3
    bool ends;
  };
  const std::vector<Case> cases{
      {"white space", {}, true},
      {"a page number under the table", {{0.95f, "12"}}, true},
      {"a lone number in the table's width", {{0.80f, "12"}}, true},
      {"a paragraph", {{0.80f, kProse}}, false},
      {"its caption, then continued", {{0.78f, "Table 2. Adverse events"}, {0.792f, "(continued on next page)"}}, true},
      {"its caption alone", {{0.78f, "Table 2. Adverse events"}}, false},
      {"its caption, continued after a gap", {{0.78f, "Table 2. Adverse events"}, {0.81f, "(continued)"}}, false},
      {"another caption, then continued", {{0.78f, "Table 3. Outcomes"}, {0.792f, "(continued)"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto runs = table_at_foot();
    for (const auto& [t, text] : c.below) test::cell(runs, text, 0.3f, t);
    EXPECT_EQ(ends_page(runs, kFoot, 2), c.ends);
  }
  Runs beside = table_at_foot();
  test::cell(beside, kProse, 0.82f, 0.80f);  // right of the table's box
  EXPECT_TRUE(ends_page(beside, kFoot, 2));
}

// The next page: `lines` from the top (top, text at x = 0.1), then `n` rows.
Runs next_page(const std::vector<std::pair<float, std::string>>& lines, float rows_top, size_t n) {
  Runs runs;
  for (const auto& [t, text] : lines) test::cell(runs, text, 0.10f, t);
  rows(runs, rows_top, n);
  return runs;
}

std::optional<Box> continued(const Runs& next) { return continuation(next, 2, table_at_foot(), kFoot); }

TEST(TableAcrossPages, RowsUnderTheContinuedCaptionAreFound) {
  const auto next = next_page({{0.08f, "Table 2 (continued)"}}, 0.10f, 3);
  const auto box = continued(next);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->y0, 0.096f, 1e-6);
  EXPECT_NEAR(box->y1, 0.154f, 1e-6);
  EXPECT_NEAR(box->x0, 0.096f, 1e-6);
  EXPECT_NEAR(box->x1, 0.778f, 1e-6);
}

TEST(TableAcrossPages, TheRowsEndAtNotesAndAfterTwoWrappedLines) {
  // Lines under two rows at 0.10 and 0.12, then one more row; a wrapped line sits right of
  // every column, so it is no row of its own.
  struct Line {
    float top;
    float x;
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<Line> after;
    bool ends_before;
  };
  const std::vector<Case> cases{
      {"a long note", {{0.14f, 0.10f, "* P < 0.05 against placebo in the trial"}}, true},
      {"a notes heading", {{0.14f, 0.10f, "Abbreviations: BMI"}}, true},
      {"a wrapped line", {{0.14f, 0.811f, "and"}}, false},
      {"two wrapped lines", {{0.14f, 0.811f, "and"}, {0.16f, 0.811f, "more"}}, false},
      {"three wrapped lines", {{0.14f, 0.811f, "and"}, {0.16f, 0.811f, "more"}, {0.18f, 0.811f, "yet"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Runs next = next_page({}, 0.10f, 2);
    for (const auto& l : c.after) test::cell(next, l.text, l.x, l.top);
    const float last = c.after.back().top + 0.02f;
    rows(next, last, 1);
    const auto box = continued(next);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->y1, c.ends_before ? 0.134f : last + 0.014f, 1e-6);
  }
}

TEST(TableAcrossPages, NoContinuationAndItsDiagnostics) {
  const std::string first_line = std::string(kProse) + " and month";
  Runs first_one_column;
  for (int i = 0; i < 3; ++i) test::cell(first_one_column, "Headache", 0.10f, 0.70f + 0.02f * static_cast<float>(i));
  struct Case {
    const char* name;
    Runs current;
    Runs next;
    std::string said;
  };
  const std::vector<Case> cases{
      {"another caption", table_at_foot(), next_page({{0.08f, "Table 3. Outcomes"}}, 0.10f, 3),
       "  no rows at the top\n"},
      {"prose first", table_at_foot(), next_page({{0.08f, first_line}}, 0.10f, 3),
       "  stops at the records of the clinic were checked against the book at the end of \n"
       "  no rows at the top\n"},
      {"no columns", first_one_column, next_page({}, 0.10f, 3), "  first part: no columns\n"},
      {"nothing at the top", table_at_foot(), Runs{}, "  no rows at the top\n"},
      {"notes only", table_at_foot(), next_page({{0.08f, "a Adjusted for age"}, {0.10f, "b Current smokers"}}, 0.5f, 0),
       "  notes only\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const test::EnvVar debug("LOCATE_DEBUG", "");
      testing::internal::CaptureStderr();
      EXPECT_FALSE(continuation(c.next, 2, c.current, kFoot));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(continuation(c.next, 2, c.current, kFoot));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "quiet without LOCATE_DEBUG";
  }
}

TEST(TableAcrossPages, TheStitchedImageHasBothBandsSplitByAGreyBar) {
  const auto page = test::solid_png(600, 960, 200, 0, 0);
  const auto next = test::solid_png(580, 800, 0, 0, 200);
  // 0.25 to 0.375 of 960 rows: 120; 0.25 to 0.5 of 800 rows: 200.
  const auto png = same_table_image(page, {0, 0.25f, 1, 0.375f}, next, {0, 0.25f, 1, 0.5f});
  ASSERT_TRUE(png);
  const auto image = util::png_decode_rgba(*png);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 600u);
  ASSERT_EQ(image->height, 344u);
  auto at = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = image->pixels.data() + (size_t{y} * image->width + x) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  using C = std::array<int, 3>;
  EXPECT_EQ(at(10, 119), (C{200, 0, 0}));
  EXPECT_EQ(at(10, 127), (C{255, 255, 255}));
  EXPECT_EQ(at(10, 128), (C{150, 150, 150}));
  EXPECT_EQ(at(599, 135), (C{150, 150, 150}));
  EXPECT_EQ(at(10, 136), (C{255, 255, 255}));
  EXPECT_EQ(at(10, 143), (C{255, 255, 255}));
  EXPECT_EQ(at(10, 144), (C{0, 0, 200}));
  EXPECT_EQ(at(590, 200), (C{255, 255, 255})) << "right of the narrower lower band";

  // The upper band at most 0.22 of the page: 0.25 to 0.75 keeps 0.53 to 0.75 (rows 508 to 720).
  const auto tall = same_table_image(page, {0, 0.25f, 1, 0.75f}, next, {0, 0.25f, 1, 0.5f});
  ASSERT_TRUE(tall);
  EXPECT_EQ(util::png_decode_rgba(*tall)->height, 212u + 200u + 24u);

  // 10 pixel rows are enough, 8 are not; an undecodable image gives nothing.
  EXPECT_TRUE(same_table_image(page, {0, 0.25f, 1, 0.25f + 10.0f / 960}, next, {0, 0.25f, 1, 0.5f}));
  EXPECT_FALSE(same_table_image(page, {0, 0.25f, 1, 0.25f + 8.0f / 960}, next, {0, 0.25f, 1, 0.5f}));
  EXPECT_FALSE(same_table_image(page, {0, 0.25f, 1, 0.375f}, pdf::Bytes{1, 2, 3}, {0, 0.25f, 1, 0.5f}));
  EXPECT_FALSE(same_table_image(page, {NAN, 0.25f, -1, 0.375f}, next, {0, 0.25f, 1, 0.5f}));
}

}  // namespace
}  // namespace vantorel::table_locate
