/*
 * Checks the column splitter on synthetic pages built from text runs. It covers the low stretches
 * of the coverage histogram (corridors), line pieces grouped by top and gap (chains) and spans
 * from the page context. It also covers the full split_columns search with its fallbacks and the
 * debug lines it writes. bin_run and stretches place runs on a grid of 1/200 page width, and
 * test::Page wraps them so that its refs are what the functions read. Each case pins concrete
 * corridors, extents, column sizes or debug strings.
 */
#include "native/lines/column_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "column_split_support.h"
#include "native/lines/column_split_debug.h"

namespace vantorel::native::lines {
// gtest finds this printer by argument-dependent lookup, so a failing comparison of corridor
// vectors prints each one as (bins, at), as the debug lines do.
void PrintTo(const Corridor& c, std::ostream* os) { *os << "(" << c.bins << ", " << c.at << ")"; }
}  // namespace vantorel::native::lines

namespace {

using namespace vantorel;
using native::lines::Corridor;
using native::lines::Extent;
using test::add_column;
using test::Page;
using test::run;

// A run that fills exactly the coverage bins [from, to) of 1/200 page width.
pdf::TextRun bin_run(unsigned from, unsigned to, float t, const std::string& text = "w") {
  // Each edge sits a quarter bin inside the stretch, so the run covers bins from through to - 1
  // and no neighbour. For example, bins [25, 94) give l = 25.25/200 = 0.12625 and r = 93.75/200 =
  // 0.46875.
  float l = (static_cast<float>(from) + 0.25f) / 200.0f;
  float r = (static_cast<float>(to) - 0.25f) / 200.0f;
  // Every such run has height 0.01, which is less than the 0.02 step between lines in stretches,
  // so lines never overlap.
  return run(text, l, t, r - l, 0.01f);
}

// `lines` lines, each with one run per bin stretch.
std::vector<pdf::TextRun> stretches(std::vector<std::pair<unsigned, unsigned>> bins, size_t lines) {
  std::vector<pdf::TextRun> runs;
  // Line i has top 0.05 + 0.02 i, so 12 lines run from 0.05 to 0.27. Every stretch of a line
  // shares that top.
  for (size_t i = 0; i < lines; ++i)
    for (auto [from, to] : bins) runs.push_back(bin_run(from, to, 0.05f + 0.02f * static_cast<float>(i)));
  return runs;
}

// Both vectors are taken by value, so a base such as two stays unchanged for the next case.
std::vector<pdf::TextRun> with(std::vector<pdf::TextRun> runs, std::vector<pdf::TextRun> more) {
  runs.insert(runs.end(), more.begin(), more.end());
  return runs;
}

// In the 12-bin gutter case, bins 94 to 105 hold no run: 12 bins, centred at 100/200 = 0.5. In the
// widest-four case the gaps are 2, 3, 3, 4 and 5 bins. The 2-bin one drops out, the rest come
// widest first and equal widths left to right, e.g. 5 bins at 120..124 give 122.5/200 = 0.6125. In
// the leftmost case the empty parts are bins 90..91 and 110..111, and the first wins at 91/200 =
// 0.455. In the longest case, bins 100..102 beat bin 88, giving 101.5/200 = 0.5075.
TEST(column_split_corridors, LowStretchesOfTheCoverageHistogram) {
  const auto two = stretches({{25, 94}, {106, 175}}, 12);
  struct Case {
    const char* name;
    std::vector<pdf::TextRun> runs;
    std::vector<Corridor> want;
  } cases[] = {
      {"an empty gutter of 12 bins", two, {{12, 0.5f}}},
      {"one empty bin is no gutter", test::runs_fixture("gutter-one-bin.json"), {}},
      {"two empty bins are one", test::runs_fixture("gutter-two-bin.json"), {{2, 0.5f}}},
      // Counts of 1 on both sides of an empty bin 99: the middle of the lowest part, a half bin in.
      {"the lowest part of a low stretch",
       with(stretches({{25, 83}, {117, 175}}, 12), {bin_run(83, 99, 0.9f), bin_run(100, 117, 0.9f)}),
       {{34, 0.4975f}}},
      {"the leftmost of equally long lowest parts",
       with(stretches({{25, 83}, {117, 175}}, 12), {bin_run(83, 90, 0.9f), bin_run(92, 110, 0.9f), bin_run(112, 117, 0.9f)}),
       {{34, 0.455f}}},
      {"the longest lowest part",
       with(stretches({{25, 83}, {117, 175}}, 12), {bin_run(83, 88, 0.9f), bin_run(89, 100, 0.9f), bin_run(103, 117, 0.9f)}),
       {{34, 0.5075f}}},
      {"stretches outside bins 30 to 169 are never found", stretches({{12, 19}, {28, 169}, {181, 194}}, 12), {}},
      // 35 runs: the threshold is 35 / 12 = 2, so a gutter crossed by 2 runs is found and by 3 is not.
      {"two crossing runs of 35", with(stretches({{25, 94}, {106, 175}}, 16), {bin_run(25, 175, 0.9f), bin_run(25, 175, 0.92f), bin_run(25, 60, 0.94f)}),
       {{12, 0.5f}}},
      {"three crossing runs of 35", with(stretches({{25, 94}, {106, 175}}, 16), {bin_run(25, 175, 0.9f), bin_run(25, 175, 0.92f), bin_run(25, 175, 0.94f)}),
       {}},
      {"the four widest, equal ones left to right",
       stretches({{25, 40}, {42, 60}, {63, 80}, {83, 100}, {104, 120}, {125, 175}}, 12),
       {{5, 0.6125f}, {4, 0.51f}, {3, 0.3075f}, {3, 0.4075f}}},
  };
  // corridors is compared as a whole vector, so the order of the corridors is part of each
  // expectation.
  for (const auto& c : cases) {
    Page page(c.runs);
    EXPECT_EQ(native::lines::corridors(page.refs), c.want) << c.name;
  }
}

TEST(column_split_chains, LinePiecesByTopAndGap) {
  const float t = 0.25f;
  struct Case {
    const char* name;
    std::vector<pdf::TextRun> runs;
    int mode;
    std::vector<std::pair<float, float>> want;
  } cases[] = {
      {"a gap under 0.012 joins", {run("a", 0.125f, t, 0.25f, 0.01f), run("b", 0.375f + 0.01171875f, t, 0.1f, 0.01f)}, 0,
       {{0.125f, 0.48671875f}, {0.125f, 0.48671875f}}},
      {"a gap over 0.012 cuts", {run("a", 0.125f, t, 0.25f, 0.01f), run("b", 0.375f + 0.0126953125f, t, 0.1f, 0.01f)}, 0,
       {{0.125f, 0.375f}, {0.3876953125f, 0.4876953125f}}},
      {"large type allows 0.8 of its height", {run("a", 0.125f, t, 0.25f, 0.02f), run("b", 0.375f + 0.0126953125f, t, 0.1f, 0.01f)}, 0,
       {{0.125f, 0.4876953125f}, {0.125f, 0.4876953125f}}},
      {"tops within 0.6 of the height share a line", {run("a", 0.125f, t, 0.25f, 0.01f), run("b", 0.38f, t + 0.0055f, 0.1f, 0.01f)}, 0,
       {{0.125f, 0.48f}, {0.125f, 0.48f}}},
      {"tops farther apart do not", {run("a", 0.125f, t, 0.25f, 0.01f), run("b", 0.38f, t + 0.0065f, 0.1f, 0.01f)}, 0,
       {{0.125f, 0.375f}, {0.38f, 0.48f}}},
      {"small type still gets 0.004", {run("a", 0.125f, t, 0.25f, 0.003f), run("b", 0.38f, t + 0.0035f, 0.1f, 0.003f)}, 0,
       {{0.125f, 0.48f}, {0.125f, 0.48f}}},
      {"a low comma stays apart in mode 0", {run("a", 0.125f, t, 0.25f, 0.01f), run(",", 0.376f, t + 0.0065f, 0.003f, 0.004f)}, 0,
       {{0.125f, 0.375f}, {0.376f, 0.379f}}},
      {"and joins its line in mode 1", {run("a", 0.125f, t, 0.25f, 0.01f), run(" , ", 0.376f, t + 0.0065f, 0.003f, 0.004f)}, 1,
       {{0.125f, 0.379f}, {0.125f, 0.379f}}},
      {"unless it hangs below the line", {run("a", 0.125f, t, 0.25f, 0.01f), run(";", 0.376f, t + 0.0065f, 0.003f, 0.005f)}, 1,
       {{0.125f, 0.375f}, {0.376f, 0.379f}}},
      {"other marks never join that way", {run("a", 0.125f, t, 0.25f, 0.01f), run(".", 0.376f, t + 0.0065f, 0.003f, 0.004f)}, 1,
       {{0.125f, 0.375f}, {0.376f, 0.379f}}},
  };
  // got is indexed like the input runs, so a size mismatch means runs were dropped or duplicated.
  // ASSERT stops before indexing past the end.
  for (const auto& c : cases) {
    Page page(c.runs);
    std::vector<Extent> got = native::lines::chains(page.refs, c.mode);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_FLOAT_EQ(got[i].x0, c.want[i].first) << c.name << " run " << i;
      EXPECT_FLOAT_EQ(got[i].x1, c.want[i].second) << c.name << " run " << i;
    }
  }
}

TEST(column_split_spans, OnePieceSplitsWhereTopsDifferByMoreThan0004) {
  for (auto [dt, spans] : {std::pair{0.0039f, 1u}, {0.0041f, 2u}}) {
    // Tall type: both runs are on one line and one piece.
    Page page({run("Big", 0.125f, 0.25f, 0.2f, 0.02f), run("small", 0.33f, 0.25f + dt, 0.1f, 0.01f),
               run("far", 0.6f, 0.25f, 0.1f, 0.01f)});
    auto ctx = page.context();
    ASSERT_EQ(ctx.spans.size(), spans + 1) << dt;
    // 0.43 is the right edge of "small" (0.33 + 0.1), so the first span covers both runs even when
    // the tops split it.
    EXPECT_FLOAT_EQ(ctx.spans[0].x1, 0.43f);
    EXPECT_EQ(ctx.spans.back().x0, 0.6f);
    if (spans == 2) {
      // After a split, both pieces keep the extent of the whole chain rather than their own runs'
      // extents.
      EXPECT_EQ(ctx.spans[1].x0, ctx.spans[0].x0);
      EXPECT_EQ(ctx.spans[1].x1, ctx.spans[0].x1);
    }
  }
}

// With 24 runs the fixture splits 12 and 12. With 23 there is no split and not even the header
// debug line, so the run-count floor is checked before anything is logged.
TEST(column_split_search, NeedsTwentyFourRuns) {
  auto runs = test::runs_fixture("columns-24.json");
  ASSERT_EQ(runs.size(), 24u);
  Page full(runs);
  auto split = native::lines::split_columns(full.refs, false, false);
  ASSERT_TRUE(split);
  ASSERT_EQ(split->columns.size(), 2u);
  EXPECT_EQ(split->columns[0].size(), 12u);
  EXPECT_EQ(split->columns[1].size(), 12u);
  EXPECT_TRUE(split->rest.empty());
  EXPECT_EQ(split->columns[1][0], &full.runs[1]);  // references into the caller's runs

  runs.pop_back();
  Page short_page(runs);
  std::optional<native::lines::ColumnSplit> none;
  // debug_lines returns the debug lines written while the lambda runs. The result is passed out
  // through none.
  auto lines = test::debug_lines([&] { none = native::lines::split_columns(short_page.refs, false, false); });
  EXPECT_FALSE(none);
  EXPECT_TRUE(lines.empty());
}

TEST(column_split_search, ThreeColumnsBeatTwo) {
  // The gutters are bins 70..79 and 125..134, 10 empty bins each. The first lies at 75/200 =
  // 0.375, where the "columns [12, 24]" line comes from.
  Page page(stretches({{25, 70}, {80, 125}, {135, 175}}, 12));
  std::vector<std::string> debug;
  std::optional<native::lines::ColumnSplit> split;
  debug = test::debug_lines([&] { split = native::lines::split_columns(page.refs, false, false); });
  ASSERT_TRUE(split);
  ASSERT_EQ(split->columns.size(), 3u);
  for (const auto& c : split->columns) EXPECT_EQ(c.size(), 12u);
  // The one-gutter split at 0.375 was accepted first (no rejection follows its lines).
  auto at = std::find(debug.begin(), debug.end(), "[lines]   gutters [0.375]: columns [12, 24], wide 0, aligned [true, true]");
  ASSERT_NE(at, debug.end());
  ASSERT_LT(at + 3, debug.end());
  // An accepted gutter line is followed by one line per column (see AcceptedSplitLines). So at[3]
  // is the next candidate, and its "gutters [" prefix shows the search goes on past the accepted
  // two-way split.
  EXPECT_EQ(at[3].rfind("[lines]   gutters [", 0), 0u);
}

// Two columns of 14 lines beside a full-width block of 10 lines, and two full-width
// lines on the other side, so no gutter is found until the block is left out.
std::vector<pdf::TextRun> beside_block(bool block_below) {
  std::vector<pdf::TextRun> runs;
  // The block has tops 0.06 to 0.2175 and the columns 0.30 to 0.5275. The two footnotes come at
  // 0.58 and 0.5975, below the columns. Every run spans bins 25..175 or one column's bins.
  for (size_t i = 0; i < 10; ++i) runs.push_back(bin_run(25, 175, 0.06f + 0.0175f * static_cast<float>(i), "the full width block of prose reads on " + std::to_string(i)));
  for (size_t i = 0; i < 14; ++i) {
    float t = 0.30f + 0.0175f * static_cast<float>(i);
    runs.push_back(bin_run(25, 94, t, "the left column of prose reads on " + std::to_string(i)));
    runs.push_back(bin_run(106, 175, t, "the right column of prose reads on " + std::to_string(i)));
  }
  runs.push_back(bin_run(25, 175, 0.58f, "a footnote across the page"));
  runs.push_back(bin_run(25, 175, 0.5975f, "another footnote across the page"));
  if (block_below)
    for (auto& r : runs) r.t = 1.0f - r.t - r.h;
  return runs;
}

TEST(column_split_fallback, TwoColumnsBesideAFullWidthBlock) {
  for (bool below : {false, true}) {
    Page page(beside_block(below));
    std::optional<native::lines::ColumnSplit> split;
    auto debug = test::debug_lines([&] { split = native::lines::split_columns(page.refs, false, false); });
    ASSERT_TRUE(split) << below;
    ASSERT_EQ(split->columns.size(), 2u);
    EXPECT_EQ(split->columns[0].size(), 14u);
    EXPECT_EQ(split->columns[1].size(), 14u);
    // 40 runs = 10 block lines + 28 column pieces + 2 footnotes. rest holds the 10 block lines and
    // the 2 footnotes.
    EXPECT_EQ(split->rest.size(), 12u);
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.front(), "[lines] 40 runs, corridors [(12, 0.5)] (wide runs left out)");
    // The main search rejects the page: full-width text lies both above and below the columns.
    EXPECT_EQ(debug[4], "[lines]   rejected: wide 12 of 40, sizes [14, 14], aligned [true, true], lines [true, true]");
    // 0.300 is the top of the first column line on the upright page. 0.7 is the bottom of the
    // columns on the mirrored one (0.69 + 0.01).
    std::string want = below ? "[lines]   split beside a full-width block (below 0.7" : "[lines]   split beside a full-width block (above 0.300, gap 0.08";
    EXPECT_EQ(debug.back().rfind(want, 0), 0u) << debug.back();
  }
}

TEST(column_split_fallback, NeedsFourDistinctTops) {
  // Three distinct tops (within 0.004): no fallback at all.
  std::vector<pdf::TextRun> runs;
  for (size_t i = 0; i < 30; ++i)
    runs.push_back(bin_run(25, 175, 0.1f + 0.1f * static_cast<float>(i % 3) + 0.001f * static_cast<float>(i / 3 % 3), "full width"));
  Page flat(runs);
  EXPECT_FALSE(native::lines::split_columns(flat.refs, false, false));
}

// A full-width block of 20 lines over a strip of `lines` lines at the page's foot,
// each a left and a right piece of prose; `right_from(i)` is the first bin of line i's right piece.
std::vector<pdf::TextRun> block_over_strip(size_t lines, auto&& right_from) {
  std::vector<pdf::TextRun> runs;
  // The block's 20 lines end at top 0.3925. The strip starts at 0.5, with "Background" in bins
  // 25..50 as the left piece of its first line.
  for (size_t i = 0; i < 20; ++i) runs.push_back(bin_run(25, 175, 0.06f + 0.0175f * static_cast<float>(i), "block"));
  runs.push_back(bin_run(25, 50, 0.5f, "Background"));
  for (size_t i = 0; i < lines; ++i) {
    const float t = 0.5f + 0.0175f * static_cast<float>(i);
    if (i > 0) runs.push_back(bin_run(25, 94, t, "the left column of prose reads on"));
    runs.push_back(bin_run(right_from(i), 175, t, "the right column of prose reads on"));
  }
  runs.push_back(bin_run(150, 175, 0.95f, "Page 1 of 12"));
  return runs;
}

TEST(column_split_fallback, AShortStripOfTwoColumnsBelowABlock) {
  // Too few runs below the block for the histogram: the gutter is read from the strip's lines.
  Page strip(block_over_strip(3, [](size_t) { return 106u; }));
  auto split = native::lines::split_columns(strip.refs, false, false);
  ASSERT_TRUE(split);
  ASSERT_EQ(split->columns.size(), 2u);
  EXPECT_EQ(Page::texts(split->columns[0]),
            (std::vector<std::string>{"Background", "the left column of prose reads on", "the left column of prose reads on"}));
  EXPECT_EQ(split->columns[1].size(), 3u);
  EXPECT_EQ(split->rest.size(), 21u);  // the block and the page number
  EXPECT_EQ(Page::texts(split->rest).back(), "Page 1 of 12");

  // Right pieces that start at different edges, or a single paired line, are no columns.
  Page ragged(block_over_strip(4, [](size_t i) { return 104u + 2 * static_cast<unsigned>(i % 2); }));
  Page one_pair(block_over_strip(2, [](size_t) { return 106u; }));
  for (const Page* page : {&ragged, &one_pair}) {
    auto debug = test::debug_lines([&] { EXPECT_FALSE(native::lines::split_columns(page->refs, false, false)); });
    // Neither page may write any debug line naming a short two-column strip.
    EXPECT_EQ(std::count_if(debug.begin(), debug.end(), [](const std::string& l) { return l.find("short two-column strip") != std::string::npos; }), 0);
  }
}

TEST(column_split_search, AGutterBetweenHangingLabelsAndTheirTextMovesLeftOfTheLabels) {
  // The labels hang left of the right column's text and the page number crosses the
  // true gutter, so the least coverage lies between the labels and their text.
  std::vector<pdf::TextRun> runs{bin_run(10, 190, 0.03f, "a title across the page"), bin_run(10, 190, 0.05f, "a byline across the page"),
                                 bin_run(97, 101, 0.95f, "72")};
  for (unsigned i = 0; i < 28; ++i) {
    const float t = 0.1f + 0.0175f * static_cast<float>(i);
    runs.push_back(bin_run(25, 96, t, "the left column of prose reads on"));
    runs.push_back(bin_run(110, 175, t, "the right column of prose reads on"));
    if (i % 10 == 0) runs.push_back(bin_run(102, 107, t, "[" + std::to_string(26 + i / 10) + "]"));
  }
  Page page(runs);
  // Counts over bins 96..109 are 0 at 96, 1 at 97..100, 0 at 101, 3 at 102..106 and 0 at 107..109.
  // The longest lowest part is 107..109 of the 14 bins, centred at 108.5/200 = 0.5425, between the
  // labels and their text.
  ASSERT_EQ(native::lines::corridors(page.refs).front(), (Corridor{14, 0.5425f}));
  auto split = native::lines::split_columns(page.refs, false, false);
  ASSERT_TRUE(split);
  ASSERT_EQ(split->columns.size(), 2u);
  auto right = Page::texts(split->columns[1]);
  EXPECT_EQ(std::count(right.begin(), right.end(), "[27]"), 1);
  EXPECT_EQ(split->columns[0].size(), 28u);
  // 31 = 28 right-column pieces plus the three labels, which the split moves to the right of its
  // gutter.
  EXPECT_EQ(split->columns[1].size(), 31u);
}

TEST(column_split_debug, ValuesAsADebugPrintWritesThem) {
  namespace d = native::lines::split_debug;
  // Floats print in their shortest form but keep one decimal, so 1.0f prints as "1.0". Pairs print
  // in parentheses and sequences in brackets.
  EXPECT_EQ(d::list(std::vector<float>{0.4975f, 0.5f, 1.0f}), "[0.4975, 0.5, 1.0]");
  EXPECT_EQ(d::list(std::vector<std::pair<unsigned, float>>{{34, 0.4975f}, {12, 0.25f}}), "[(34, 0.4975), (12, 0.25)]");
  EXPECT_EQ(d::list(std::vector<bool>{true, false}), "[true, false]");
  EXPECT_EQ(d::list(std::vector<size_t>{}), "[]");
  EXPECT_EQ(d::value(std::string_view("Anna \"B\\\" Berg\x02\n\u2020")), "\"Anna \\\"B\\\\\\\" Berg\\u{2}\\n\u2020\"");
}

TEST(column_split_debug, AcceptedSplitLines) {
  Page page(test::runs_fixture("columns-24.json"));
  auto debug = test::debug_lines([&] { native::lines::split_columns(page.refs, false, false); });
  // The first line states the run count and corridors. Then comes the accepted gutter with its
  // column sizes, then one line per column listing left edges in 1/200 bins paired with how many
  // spans start there.
  EXPECT_EQ(debug, (std::vector<std::string>{
                       "[lines] 24 runs, corridors [(12, 0.5)]",
                       "[lines]   gutters [0.5]: columns [12, 12], wide 0, aligned [true, true]",
                       "[lines]     column 0: 12 spans, left edges (\u00d71/200) [(25, 12)]",
                       "[lines]     column 1: 12 spans, left edges (\u00d71/200) [(106, 12)]",
                   }));
}

}  // namespace
