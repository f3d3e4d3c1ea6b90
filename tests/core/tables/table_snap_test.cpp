// Snapping a model's box to the page lines: seeding, growth up and down, its stops, and
// the stored-box test when the model says the table is not on the page.
#include <gtest/gtest.h>

#include <limits>

#include "table_runs.h"
#include "tables/table_snap.h"

namespace vantorel::table_locate {
namespace {

using Runs = std::vector<pdf::TextRun>;

const char* const kSentence =
    "the nurses checked the records of the clinic against the book at the end of each week so that no visit was lost";

// Rows of four cells 0.02 apart from `top`, the first row the column headings.
void table_rows(Runs& runs, float top, size_t n, float left = 0.10f) {
  const std::vector<std::vector<std::string>> cells{{"Characteristic", "Placebo", "Active", "P value"},
                                                    {"Age, years", "52 (9)", "51 (10)", "0.41"},
                                                    {"Female sex", "18 (60.0)", "17 (56.7)", "0.79"},
                                                    {"BMI", "27.3", "26.9", "0.66"},
                                                    {"Smoker", "6 (20.0)", "7 (23.3)", "0.75"},
                                                    {"Diabetes", "3 (10.0)", "4 (13.3)", "0.69"}};
  for (size_t i = 0; i < n; ++i) {
    const auto& c = cells[i % cells.size()];
    test::row(runs, top + 0.02f * static_cast<float>(i),
              {{left, c[0]}, {left + 0.25f, c[1]}, {left + 0.45f, c[2]}, {left + 0.65f, c[3]}});
  }
}

float right_edge(const Runs& runs) {
  float r = 0;
  for (const auto& x : runs) r = std::max(r, x.l + x.w);
  return r;
}

// The answer box (left, top, right, bottom).
SnapOutcome snap_box(const Runs& runs, Box box, Box stored = {}) {
  return snap({ModelAnswer::Kind::Box, box}, runs, 1, stored);
}

void expect_box(const SnapOutcome& out, Box want) {
  ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
  EXPECT_NEAR(out.box.x0, want.x0, 1e-6);
  EXPECT_NEAR(out.box.y0, want.y0, 1e-6);
  EXPECT_NEAR(out.box.x1, want.x1, 1e-6);
  EXPECT_NEAR(out.box.y1, want.y1, 1e-6);
}

TEST(TableSnap, ACutOffColumnAndLastRowComeBackAndTheProseStaysOut) {
  Runs runs;
  table_rows(runs, 0.28f, 6);
  const float right = right_edge(runs);
  test::cell(runs, kSentence, 0.10f, 0.20f, 0.012f);
  test::cell(runs, kSentence, 0.10f, 0.44f, 0.012f);
  // The model's box ends inside the fourth column and above the last row.
  const auto out = snap_box(runs, {0.09f, 0.275f, 0.70f, 0.36f});
  expect_box(out, {0.096f, 0.276f, right + 0.004f, 0.39f + 0.004f});
}

TEST(TableSnap, AProseParagraphRightUnderTheTableStopsTheGrowth) {
  Runs runs;
  table_rows(runs, 0.28f, 4);
  test::cell(runs, kSentence, 0.10f, 0.36f);  // gap 0.01, same type
  test::cell(runs, kSentence, 0.10f, 0.38f);
  const auto out = snap_box(runs, {0.05f, 0.27f, 0.95f, 0.325f});
  ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
  EXPECT_NEAR(out.box.y1, 0.354f, 1e-6);
}

TEST(TableSnap, AFlushSentenceAboveStopsTheUpwardGrowthAnIndentedOneDoesNot) {
  struct Case {
    float indent;
    float top;
  };
  for (const auto& c : {Case{0.0f, 0.276f}, Case{0.03f, 0.256f}}) {
    SCOPED_TRACE(c.indent);
    Runs runs;
    test::cell(runs, kSentence, 0.10f + c.indent, 0.26f);  // gap 0.01 to the headings, table type
    table_rows(runs, 0.28f, 4);
    // Body text in larger type elsewhere: the sentence in table type is never trimmed.
    for (float t : {0.70f, 0.72f, 0.74f}) test::cell(runs, kSentence, 0.10f, t, 0.012f);
    const auto out = snap_box(runs, {0.05f, 0.295f, 0.95f, 0.345f});
    ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
    EXPECT_NEAR(out.box.y0, c.top, 1e-6);
  }
}

TEST(TableSnap, NoteLinesRightUnderTheTableAreTakenIn) {
  struct Case {
    const char* line;
    bool taken;
  };
  const std::string tail = " unless stated otherwise and the p values are from the t test of the two arms at one year";
  for (const auto& c : {Case{"* P < 0.05 against placebo", true}, Case{"Data are mean and SD for the patients", true},
                        Case{"The means and SD for the patients", false}}) {
    SCOPED_TRACE(c.line);
    Runs runs;
    table_rows(runs, 0.28f, 4);
    test::cell(runs, c.line + tail, 0.10f, 0.36f);
    const auto out = snap_box(runs, {0.05f, 0.27f, 0.95f, 0.345f});
    ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
    EXPECT_NEAR(out.box.y1, c.taken ? 0.374f : 0.354f, 1e-6);
  }
}

TEST(TableSnap, DownwardGrowthSkipsAMarginNoteAndStopsAtAnotherCaption) {
  Runs runs;
  table_rows(runs, 0.28f, 4);
  runs.push_back(test::word("note", 0.90f, 0.35f));  // right of the table, between two rows
  table_rows(runs, 0.36f, 2);
  test::cell(runs, "Table 2. Outcomes at one year", 0.10f, 0.40f);
  table_rows(runs, 0.42f, 3);
  const auto out = snap_box(runs, {0.05f, 0.27f, 0.80f, 0.345f});
  ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
  EXPECT_NEAR(out.box.y1, 0.394f, 1e-6);
  EXPECT_LT(out.box.x1, 0.90f) << "the margin note stays out";
}

TEST(TableSnap, WithOneSeededLineThePitchIs002) {
  // Rows 0.03 apart (gap 0.02): within 1.6 x 0.02, beyond 1.2 x the type size.
  Runs runs;
  for (int i = 0; i < 4; ++i) table_rows(runs, 0.28f + 0.03f * static_cast<float>(i), 1);
  const auto out = snap_box(runs, {0.05f, 0.278f, 0.95f, 0.292f});
  ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
  EXPECT_NEAR(out.box.y1, 0.384f, 1e-6);
}

TEST(TableSnap, NoTableToFitIsNotFound) {
  Runs one_row;
  table_rows(one_row, 0.28f, 1);
  Runs one_split;  // only the headings split into pieces
  table_rows(one_split, 0.28f, 1);
  test::cell(one_split, "Age years", 0.10f, 0.30f);
  test::cell(one_split, "Sex", 0.10f, 0.32f);
  Runs table;
  table_rows(table, 0.28f, 4);
  struct Case {
    const char* name;
    const Runs& runs;
    Box box;
  };
  for (const auto& c : {Case{"one line", one_row, {0.05f, 0.27f, 0.95f, 0.30f}},
                        Case{"one line in pieces", one_split, {0.05f, 0.27f, 0.95f, 0.35f}},
                        Case{"the box beside the table", table, {0.92f, 0.27f, 0.99f, 0.35f}},
                        Case{"the box above the table", table, {0.05f, 0.10f, 0.95f, 0.2f}},
                        Case{"no runs", Runs{}, {0.05f, 0.27f, 0.95f, 0.35f}}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(snap_box(c.runs, c.box).kind, SnapOutcome::Kind::NotFound);
  }
}

TEST(TableSnap, PaddingStaysOnThePage) {
  Runs runs;
  table_rows(runs, 0.002f, 4, 0.001f);
  const auto out = snap_box(runs, {0.0f, 0.0f, 0.95f, 0.1f});
  ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
  EXPECT_EQ(out.box.x0, 0.0f);
  EXPECT_EQ(out.box.y0, 0.0f);
}

TEST(TableSnap, NotPresentKeepsTheItemOnlyWhenItsBoxHoldsATableLikeLine) {
  const ModelAnswer not_present{ModelAnswer::Kind::NotPresent, {}};
  Runs row;
  test::row(row, 0.5f, {{0.1f, "Age"}, {0.3f, "52"}, {0.5f, "51"}, {0.7f, "0.41"}});
  Runs text;
  test::cell(text, kSentence, 0.1f, 0.5f);
  const Box stored{0.05f, 0.45f, 0.95f, 0.55f};
  EXPECT_EQ(snap(not_present, row, 1, stored).kind, SnapOutcome::Kind::NotFound);
  EXPECT_EQ(snap(not_present, text, 1, stored).kind, SnapOutcome::Kind::Absent);
  EXPECT_EQ(snap(not_present, {}, 1, stored).kind, SnapOutcome::Kind::Absent);
  EXPECT_EQ(snap(not_present, row, 1, {0.05f, 0.1f, 0.95f, 0.2f}).kind, SnapOutcome::Kind::Absent)
      << "the row lies outside the stored box";

  // Centres exactly on the top and left edges count as inside.
  const auto& first = row.front();
  const Box on_edge{first.l + first.w * 0.5f, first.t + first.h * 0.5f, 0.95f, 0.9f};
  EXPECT_EQ(snap(not_present, row, 1, on_edge).kind, SnapOutcome::Kind::NotFound);
  const Box past_edge{on_edge.x0, std::nextafter(on_edge.y0, 1.0f), 0.95f, 0.9f};
  EXPECT_EQ(snap(not_present, row, 1, past_edge).kind, SnapOutcome::Kind::Absent);
}

TEST(TableSnap, PageFurnitureIsNoPartOfTheTable) {
  Runs runs;
  table_rows(runs, 0.85f, 4);
  runs.push_back(test::word("12", 0.5f, 0.94f));  // the page number, right under the rows
  const auto out = snap_box(runs, {0.05f, 0.84f, 0.95f, 0.95f});
  ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
  EXPECT_NEAR(out.box.y1, 0.924f, 1e-6);
}

}  // namespace
}  // namespace vantorel::table_locate
