// The caption steps of a fit: the own caption line, the band up to another caption, the
// caption's further lines and the cut at other captions.
#include <gtest/gtest.h>

#include "table_runs.h"
#include "tables/table_snap.h"

namespace vantorel::table_locate {
namespace {

using Runs = std::vector<pdf::TextRun>;

void rows(Runs& runs, float top, size_t n) {
  for (size_t i = 0; i < n; ++i)
    test::row(runs, top + 0.02f * static_cast<float>(i),
              {{0.10f, "Age, years"}, {0.35f, "52 (9)"}, {0.55f, "51 (10)"}, {0.75f, "0.41"}});
}

Fit fit_of(const Runs& runs, Box model) {
  Fit fit;
  fit.lines = lines(runs);
  fit.number = 1;
  fit.model = fit.box = model;
  return fit;
}

SnapOutcome snap_box(const Runs& runs, Box box) { return snap({ModelAnswer::Kind::Box, box}, runs, 1, {}); }

TEST(TableCaptions, TheOwnCaptionLineNearerAnEdgeOfTheModelBoxWins) {
  Runs runs;
  test::cell(runs, "Table 1. Baseline characteristics", 0.10f, 0.25f);
  rows(runs, 0.28f, 4);
  test::cell(runs, "Table 1 shows that the arms were alike", 0.10f, 0.60f);
  struct Case {
    Box model;
    size_t caption;
    bool above;
  };
  for (const auto& c : {Case{{0.05f, 0.27f, 0.9f, 0.40f}, 0, true}, Case{{0.05f, 0.45f, 0.9f, 0.58f}, 5, false}}) {
    SCOPED_TRACE(c.caption);
    auto fit = fit_of(runs, c.model);
    caption_line(fit);
    ASSERT_TRUE(fit.caption);
    EXPECT_EQ(*fit.caption, c.caption);
    EXPECT_EQ(fit.above, c.above);
  }
  auto none = fit_of(runs, {0.05f, 0.27f, 0.9f, 0.40f});
  none.number = 2;
  caption_line(none);
  EXPECT_FALSE(none.caption);
}

TEST(TableCaptions, TheCaptionGoesOnWhileItsLinesWrapUnderItsPiece) {
  const std::string wide = "characteristics of the participants of the trial by arm and by the site";
  struct Case {
    const char* name;
    std::string first;
    float second_x;
    std::string second;
    size_t lines;
  };
  const std::vector<Case> cases{
      {"wrapped", "Table 1. Baseline " + wide, 0.10f, "of the study at entry", 2},
      {"first line ends a sentence", "Table 1. Baseline " + wide + ".", 0.10f, "of the study at entry", 1},
      {"second line indented by 0.02", "Table 1. Baseline " + wide, 0.12f, "of the study at entry", 1},
      {"name and number, title below", "Table 1", 0.10f, "Baseline characteristics", 2},
      {"name and number, title indented", "Table 1", 0.12f, "Baseline characteristics", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Runs runs;
    test::cell(runs, c.first, 0.10f, 0.25f);
    test::cell(runs, c.second, c.second_x, 0.265f);
    rows(runs, 0.29f, 4);
    auto fit = fit_of(runs, {0.05f, 0.24f, 0.65f, 0.36f});
    caption_line(fit);
    ASSERT_EQ(fit.caption, size_t{0});
    caption_lines(fit);
    EXPECT_EQ(fit.caption_lines.size(), c.lines);
  }
}

TEST(TableCaptions, ATitleLineUnderTheCaptionNeverJoinsTheTable) {
  Runs runs;
  test::cell(runs, "Table 1", 0.10f, 0.25f);
  test::cell(runs, "Baseline characteristics", 0.10f, 0.265f);
  rows(runs, 0.29f, 4);
  const auto out = snap_box(runs, {0.05f, 0.24f, 0.9f, 0.36f});
  ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
  EXPECT_NEAR(out.box.y0, 0.286f, 1e-6);
}

TEST(TableCaptions, AnotherCaptionBetweenTheOwnCaptionAndTheBoxGivesTheBand) {
  Runs runs;
  test::cell(runs, "Table 1. Baseline characteristics", 0.10f, 0.20f);
  rows(runs, 0.23f, 4);  // to 0.30
  test::cell(runs, "Table 2. Outcomes", 0.10f, 0.33f);
  rows(runs, 0.36f, 4);  // to 0.43
  auto fit = fit_of(runs, {0.05f, 0.35f, 0.9f, 0.44f});
  caption_line(fit);
  ASSERT_TRUE(caption_band(fit));
  EXPECT_FLOAT_EQ(fit.box.x0, 0.03f);
  EXPECT_FLOAT_EQ(fit.box.x1, 0.97f);
  EXPECT_FLOAT_EQ(fit.box.y0, 0.21f);
  EXPECT_FLOAT_EQ(fit.box.y1, 0.33f);

  const auto out = snap_box(runs, {0.05f, 0.35f, 0.9f, 0.44f});
  ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
  EXPECT_NEAR(out.box.y0, 0.226f, 1e-6);
  EXPECT_NEAR(out.box.y1, 0.304f, 1e-6) << "Table 1's own rows, never Table 2's";

  Runs thin;  // the other caption 0.015 under the own one
  test::cell(thin, "Table 1. Baseline characteristics", 0.10f, 0.20f);
  test::cell(thin, "Table 2. Outcomes", 0.10f, 0.225f);
  rows(thin, 0.26f, 4);
  EXPECT_EQ(snap_box(thin, {0.05f, 0.25f, 0.9f, 0.34f}).kind, SnapOutcome::Kind::NotFound);
}

TEST(TableCaptions, OnlyTheRowsOnTheCaptionsSideStay) {
  // The caption sits under its rows; the model's box reaches further above it than below.
  Runs runs;
  rows(runs, 0.30f, 3);  // to 0.35
  test::cell(runs, "Table 1. Baseline characteristics", 0.10f, 0.36f);
  rows(runs, 0.38f, 2);  // to 0.41
  const auto out = snap_box(runs, {0.05f, 0.25f, 0.9f, 0.415f});
  ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
  EXPECT_NEAR(out.box.y0, 0.296f, 1e-6);
  EXPECT_NEAR(out.box.y1, 0.354f, 1e-6);

  Runs one_above;  // a single table line on the caption's side changes nothing
  rows(one_above, 0.33f, 1);
  test::cell(one_above, "Table 1. Baseline characteristics", 0.10f, 0.36f);
  rows(one_above, 0.38f, 2);
  const auto kept = snap_box(one_above, {0.05f, 0.25f, 0.9f, 0.415f});
  ASSERT_EQ(kept.kind, SnapOutcome::Kind::Box);
  EXPECT_NEAR(kept.box.y1, 0.414f, 1e-6);
}

TEST(TableCaptions, AFigureCaptionInsideTheTableEndsIt) {
  Runs runs;
  test::cell(runs, "Table 1. Baseline characteristics", 0.10f, 0.20f);
  rows(runs, 0.23f, 4);  // to 0.30
  test::cell(runs, "Figure 2. Flow of the participants", 0.10f, 0.31f);
  rows(runs, 0.33f, 2);
  const auto out = snap_box(runs, {0.05f, 0.22f, 0.9f, 0.36f});
  ASSERT_EQ(out.kind, SnapOutcome::Kind::Box);
  EXPECT_NEAR(out.box.y1, 0.304f, 1e-6);
}

}  // namespace
}  // namespace vantorel::table_locate
