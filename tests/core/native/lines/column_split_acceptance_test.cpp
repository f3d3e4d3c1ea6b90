/*
 * Tests the acceptance rules of split_at_gutters and split_columns, which divide a page's spans
 * into columns at given gutter x positions, with a rest list for spans left out. It also tests the
 * column measures column_aligned, line_like_column and prose_column. Pages are built as Page
 * objects from the support header, whose context carries the nested, early and debug flags. Many
 * checks run the split under debug_lines and read the LINES_DEBUG output, where the last line
 * gives the reason a split was rejected. An accepted split returns a ColumnSplit whose columns and
 * rest hold run references.
 */
#include "native/lines/column_split_acceptance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "column_split_support.h"

namespace {

using namespace vantorel;
using native::lines::BlockSide;
using native::lines::split_at_gutters;
using test::add_column;
using test::Page;
using test::run;

bool has_line(const std::vector<std::string>& lines, const std::string& want) {
  return std::find(lines.begin(), lines.end(), want) != lines.end();
}

// The gutter at 0.5 lets a span end up to 0.003 past it, or start up to 0.003 before it, and still
// keep to one column. A span starting at 0.496, 0.004 before the gutter, counts as wide.
TEST(gutter_acceptance, SpansGoToColumnsByTheirEdges) {
  const float at_gutter = 0.5f + 0.003f, before_gutter = 0.5f - 0.003f;
  struct Case {
    const char* name;
    std::vector<pdf::TextRun> runs;
    std::vector<float> gutters;
    std::string want;
  } cases[] = {
      {"ending 0.003 past the gutter: left", {run("a", 0.3f, 0.1f, at_gutter - 0.3f, 0.01f)}, {0.5f}, "columns [1, 0], wide 0"},
      {"starting 0.003 before it: not across", {run("a", before_gutter, 0.1f, 0.6f - before_gutter, 0.01f)}, {0.5f},
       "columns [0, 1], wide 0"},
      {"starting farther left: across", {run("a", 0.496f, 0.1f, 0.1f, 0.01f)}, {0.5f}, "columns [0, 0], wide 1"},
      {"across the second gutter only, and right of both",
       {run("a", 0.1f, 0.1f, 0.2f, 0.01f), run("b", 0.3f, 0.2f, 0.1f, 0.01f), run("c", 0.36f, 0.3f, 0.24f, 0.01f),
        run("d", 0.4f, 0.4f, 0.3f, 0.01f), run("e", 0.7f, 0.5f, 0.2f, 0.01f)},
       {0.35f, 0.65f}, "columns [1, 1, 1], wide 2"},
  };
  for (const auto& c : cases) {
    Page page(c.runs);
    auto ctx = page.context(false, false, true);
    // Only the first debug line is read; it must contain the per-column counts and the wide count.
    auto lines = test::debug_lines([&] { split_at_gutters(ctx, c.gutters, std::nullopt); });
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_NE(lines[0].find(c.want), std::string::npos) << c.name << ": " << lines[0];
  }
}

// A title block of wide lines over two columns that start with a short group of
// `group` lines, set off from the rest of the column by a wide gap.
std::vector<pdf::TextRun> title_page(size_t group) {
  // Eight title lines, with tops from 0.05 to 0.155, run 0.75 wide from 0.125 across both columns.
  // Each column spans 0.34375 from 0.125 and 0.53125, leaving the gap 0.46875 to 0.53125. Each
  // column then gets `group` lines from 0.20 and 20 lines from 0.40, so a gap is left below the
  // group.
  std::vector<pdf::TextRun> runs;
  for (size_t i = 0; i < 8; ++i)
    runs.push_back(run("A wide title block line reads across the page " + std::to_string(i), 0.125f,
                       0.05f + 0.015f * static_cast<float>(i), 0.75f, 0.012f));
  add_column(runs, 0.125f, 0.34375f, group, 0.20f, 0.0175f, 0.012f, "group");
  add_column(runs, 0.53125f, 0.34375f, group, 0.20f, 0.0175f, 0.012f, "group");
  add_column(runs, 0.125f, 0.34375f, 20, 0.40f);
  add_column(runs, 0.53125f, 0.34375f, 20, 0.40f);
  return runs;
}

TEST(gutter_acceptance, TitleBlockAboveTheColumnsTakesAShortGroupUnderIt) {
  for (auto [group, moved] : {std::pair{size_t{3}, true}, {size_t{6}, false}}) {
    Page page(title_page(group));
    std::optional<native::lines::ColumnSplit> split;
    auto debug = test::debug_lines([&] { split = native::lines::split_columns(page.refs, false, false); });
    ASSERT_TRUE(split) << group;
    // The first debug line must say that wide runs were left out.
    EXPECT_NE(debug[0].find("(wide runs left out)"), std::string::npos);
    ASSERT_EQ(split->columns.size(), 2u);
    const size_t in_columns = moved ? 20 : 20 + group;
    EXPECT_EQ(split->columns[0].size(), in_columns) << group;
    EXPECT_EQ(split->columns[1].size(), in_columns) << group;
    EXPECT_EQ(split->rest.size(), moved ? 8 + 2 * group : 8) << group;
    if (moved) {
      EXPECT_EQ(split->rest.back()->text, "the group text of line 2 reads on");
    }
  }
}

TEST(gutter_acceptance, SmallPagesAllowColumnsOfThreeSpans) {
  struct Case {
    size_t wide;
    float gutter;
    bool accepted;
  } cases[] = {{34, 0.5f, true}, {35, 0.5f, false}, {34, 0.445f, false}};
  // Two 3-line columns sit under `wide` full-width lines. With 34 wide lines the split at 0.5 is
  // accepted and with 35 it is not. At gutter 0.445 even 34 is rejected. The message counts wide
  // spans against all spans, e.g. 35 of 41.
  for (const auto& c : cases) {
    std::vector<pdf::TextRun> runs;
    for (size_t i = 0; i < c.wide; ++i)
      runs.push_back(run("a wide line of the block above reads on", 0.125f, 0.02f + 0.012f * static_cast<float>(i), 0.75f, 0.01f));
    add_column(runs, 0.125f, 0.305f, 3, 0.6f);
    add_column(runs, 0.57f, 0.305f, 3, 0.6f);
    Page page(runs);
    auto ctx = page.context(false, false, true);
    std::optional<native::lines::ColumnSplit> split;
    const float gutters[] = {c.gutter};
    auto debug = test::debug_lines([&] { split = split_at_gutters(ctx, gutters, std::nullopt); });
    EXPECT_EQ(split.has_value(), c.accepted) << c.wide << " " << c.gutter;
    if (!c.accepted) {
      EXPECT_EQ(debug.back(), fmt::format("[lines]   rejected: wide {} of {}, sizes [3, 3], aligned [true, true], lines [true, true]",
                                          c.wide, c.wide + 6));
    }
  }
}

TEST(gutter_acceptance, ColumnsMustBeBalanced) {
  const auto page_runs = test::runs_fixture("columns-51-20.json");
  // Keeps the first `left` runs left of 0.5 and the first `right` runs right of it, in fixture
  // order, and moves the kept right runs down by right_shift. The conditional operator bumps only
  // the counter for the run's own side.
  auto columns = [&](size_t left, size_t right, float right_shift) {
    std::vector<pdf::TextRun> out;
    size_t l = 0, r = 0;
    for (auto run : page_runs) {
      bool is_left = run.l < 0.5f;
      if (is_left ? l++ >= left : r++ >= right) continue;
      if (!is_left) run.t += right_shift;
      out.push_back(run);
    }
    return out;
  };
  auto mirrored = [](std::vector<pdf::TextRun> runs) {
    // Reflects each run about x = 0.5, so a run over [l, l + w] moves to [1 - l - w, 1 - l] and
    // the short column becomes the left one.
    for (auto& r : runs) r.l = 1.0f - r.l - r.w;
    return runs;
  };
  struct Case {
    const char* name;
    std::vector<pdf::TextRun> runs;
    const char* rejected;  // the last debug line, or nothing when accepted
  } cases[] = {
      {"51 beside 20, level", columns(51, 20, 0), nullptr},
      {"51 beside 20 starting lower", columns(51, 20, 0.1f), "[lines]   rejected: sparse column (20 against 51)"},
      {"20 beside 51", mirrored(columns(51, 20, 0)), "[lines]   rejected: sparse column (20 against 51)"},
      {"25 beside 11", columns(25, 11, 0.3f), nullptr},
      {"25 beside 9", columns(25, 9, 0), "[lines]   rejected: sparse column (9 against 25)"},
  };
  for (const auto& c : cases) {
    Page page(c.runs);
    auto ctx = page.context(false, false, true);
    std::optional<native::lines::ColumnSplit> split;
    const float gutters[] = {0.5f};
    auto debug = test::debug_lines([&] { split = split_at_gutters(ctx, gutters, std::nullopt); });
    EXPECT_EQ(split.has_value(), c.rejected == nullptr) << c.name;
    if (c.rejected) {
      EXPECT_EQ(debug.back(), c.rejected) << c.name;
    }
  }

  // Three columns of width 0.25 at 0.1, 0.4 and 0.7 hold 10, 30 and 26 lines. The 10-line column
  // is reported against the largest, 30, not against its neighbour of 26.
  std::vector<pdf::TextRun> three;
  add_column(three, 0.1f, 0.25f, 10);
  add_column(three, 0.4f, 0.25f, 30);
  add_column(three, 0.7f, 0.25f, 26);
  Page page(three);
  auto ctx = page.context(false, false, true);
  const float gutters[] = {0.375f, 0.675f};
  auto debug = test::debug_lines([&] { EXPECT_FALSE(split_at_gutters(ctx, gutters, std::nullopt)); });
  EXPECT_EQ(debug.back(), "[lines]   rejected: sparse column (10 against 30)");
}

TEST(gutter_acceptance, ColumnsMustReachTheirRightEdge) {
  for (auto [reaching, accepted] : {std::pair{0, false}, {1, false}, {2, true}}) {
    auto runs = test::runs_fixture("columns-24.json");
    int left = 0;
    // The left-column runs after the first `reaching` ones are cut to width 0.275. With none or
    // one run still reaching the gutter the split is rejected; with two it is accepted.
    for (auto& r : runs)
      if (r.l < 0.5f && left++ >= reaching) r.w = 0.4f - 0.125f;  // ends 0.1 before the gutter
    Page page(runs);
    auto ctx = page.context(false, false, true);
    std::optional<native::lines::ColumnSplit> split;
    const float gutters[] = {0.5f};
    auto debug = test::debug_lines([&] { split = split_at_gutters(ctx, gutters, std::nullopt); });
    EXPECT_EQ(split.has_value(), accepted) << reaching;
    if (!accepted) {
      EXPECT_EQ(debug.back(), "[lines]   rejected: column does not reach its edge at 0.500");
    }
  }
}

TEST(gutter_acceptance, LabelsBesideAnAbstract) {
  const auto p4 = test::runs_fixture("two-column-p4.json");
  auto without_heading = p4;
  std::erase_if(without_heading, [](const pdf::TextRun& r) { return r.text.starts_with("Abstract"); });
  ASSERT_EQ(without_heading.size(), p4.size() - 1);
  auto label_above = p4;
  // The added label sits 0.02 above top 0.0675.
  label_above.push_back(run("Summary", 0.0955f, 0.0675f - 0.02f, 0.06f, 0.01f));

  struct Case {
    const char* name;
    std::vector<pdf::TextRun> runs;
    bool nested;
    bool sidebar;
  } cases[] = {
      {"under an Abstract heading", p4, false, true},
      {"no heading on a whole page", without_heading, false, false},
      {"no heading in a nested block", without_heading, true, true},
      {"a label above the abstract", label_above, false, true},
  };
  for (const auto& c : cases) {
    Page page(c.runs);
    std::optional<native::lines::ColumnSplit> split;
    // The split runs on the page refs directly; the nested flag differs by case.
    auto debug = test::debug_lines([&] { split = native::lines::split_columns(page.refs, c.nested, false); });
    // The sidebar message must appear exactly when sidebar is true. Without the Abstract heading
    // it appears only in a nested block.
    EXPECT_EQ(has_line(debug, "[lines]   a sidebar beside the abstract"), c.sidebar) << c.name;
    if (!c.sidebar) continue;
    // An accepted sidebar split has the four labels in column 0 and more than 20 runs in column 1.
    ASSERT_TRUE(split && split->columns.size() == 2) << c.name;
    EXPECT_EQ(Page::texts(split->columns[0]),
              (std::vector<std::string>{"Background ", "Methods ", "Results ", "Conclusions "})) << c.name;
    EXPECT_GT(split->columns[1].size(), 20u) << c.name;
    // Labels above or below the abstract's extent are left out of the label column.
    auto rest = Page::texts(split->rest);
    // Only the label_above case has more runs than p4, so it is the only case where "Summary" must
    // land in rest.
    EXPECT_EQ(std::count(rest.begin(), rest.end(), "Summary"), c.runs.size() > p4.size() ? 1 : 0) << c.name;
  }
}

// A prose column in 0.012 type beside a column of `rows` short entries in `small` type.
std::vector<pdf::TextRun> prose_beside_small_print(float small, size_t numbers) {
  // Twelve prose lines sit in the left column from 0.3. The right column has twelve 0.25-wide
  // entries at the same tops in type of height `small`. The first `numbers` entries are "1995."
  // and the rest are Cohort labels lettered from A.
  std::vector<pdf::TextRun> runs;
  add_column(runs, 0.125f, 0.34375f, 12, 0.3f);
  for (size_t i = 0; i < 12; ++i)
    runs.push_back(run(i < numbers ? "1995." : "Cohort " + std::string(1, static_cast<char>('A' + i)) + " 12", 0.53125f,
                       0.3f + 0.0175f * static_cast<float>(i), 0.25f, small));
  return runs;
}

TEST(gutter_acceptance, SmallPrintBesideABlockIsRelaxed) {
  struct Case {
    const char* name;
    float small;
    size_t numbers;
    bool accepted;
  } cases[] = {
      {"small print", 0.009f, 0, true},
      {"type nearly as large as the prose", 0.011f, 0, false},
      {"half of it numbers", 0.009f, 6, false},
      {"under half numbers", 0.009f, 5, true},
  };
  for (const auto& c : cases) {
    Page page(prose_beside_small_print(c.small, c.numbers));
    auto ctx = page.context();
    const float gutters[] = {0.5f};
    auto split = split_at_gutters(ctx, gutters, BlockSide{BlockSide::block_above, 0.2f});
    EXPECT_EQ(split.has_value(), c.accepted) << c.name;
  }
}

// One span per line: (left edge, width, prose).
std::vector<pdf::TextRun> column_of(std::vector<std::tuple<float, float, bool>> spans) {
  // Line i sits at top 0.1 + 0.02 i with height 0.01. Prose lines read "five words of plain
  // prose"; the others read "a 1".
  std::vector<pdf::TextRun> runs;
  for (size_t i = 0; i < spans.size(); ++i) {
    auto [x0, w, prose] = spans[i];
    runs.push_back(run(prose ? "five words of plain prose" : "a 1", x0, 0.1f + 0.02f * static_cast<float>(i), w, 0.01f));
  }
  return runs;
}

TEST(gutter_acceptance, ColumnMeasures) {
  struct Case {
    const char* name;
    std::vector<std::tuple<float, float, bool>> spans;
    bool aligned, line_like, prose;
  } cases[] = {
      {"one edge", {{0.1f, 0.3f, true}, {0.11f, 0.3f, true}, {0.12f, 0.3f, true}}, true, true, true},
      {"two edges of equal weight", {{0.1f, 0.3f, true}, {0.2f, 0.3f, true}}, true, true, true},
      {"an indent: 40% and 35%",
       {{0.1f, 0.4f, true}, {0.2f, 0.35f, true}, {0.3f, 0.1f, false}, {0.35f, 0.08f, false}, {0.4f, 0.07f, false}},
       true, true, true},
      {"40% and 25%", {{0.1f, 0.4f, true}, {0.2f, 0.25f, true}, {0.3f, 0.15f, false}, {0.35f, 0.1f, false}, {0.4f, 0.1f, false}},
       false, true, true},
      {"edges 0.025 apart weigh together", {{0.1f, 0.3f, true}, {0.125f, 0.3f, true}, {0.2f, 0.3f, true}, {0.3f, 0.3f, true}},
       true, true, true},
      {"edges farther apart do not", {{0.1f, 0.3f, true}, {0.13f, 0.3f, true}, {0.2f, 0.3f, true}, {0.3f, 0.3f, true}},
       false, true, true},
      {"mostly short pieces", {{0.1f, 0.3f, true}, {0.1f, 0.05f, false}, {0.1f, 0.05f, false}, {0.1f, 0.05f, false}},
       true, false, true},
      {"half of it prose", {{0.1f, 0.3f, true}, {0.1f, 0.3f, false}}, true, true, true},
      {"less than half prose", {{0.1f, 0.3f, true}, {0.1f, 0.31f, false}}, true, true, false},
  };
  for (const auto& c : cases) {
    Page page(column_of(c.spans));
    auto ctx = page.context();
    // The index list covers every span of the context, in order.
    native::lines::SpanList all(ctx.spans.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    EXPECT_EQ(native::lines::column_aligned(ctx, all), c.aligned) << c.name;
    EXPECT_EQ(native::lines::line_like_column(ctx, all), c.line_like) << c.name;
    EXPECT_EQ(native::lines::prose_column(ctx, all), c.prose) << c.name;
  }

  // Margin line numbers (digits at the right edge) do not count against a column of lines.
  auto numbered = [](const std::string& number) {
    // One prose line at 0.1 sits above three 0.01-wide runs at 0.92, whose text is then replaced
    // by `number`.
    auto runs = column_of({{0.1f, 0.3f, true}, {0.92f, 0.01f, false}, {0.92f, 0.01f, false}, {0.92f, 0.01f, false}});
    for (auto& r : runs)
      if (r.l > 0.9f) r.text = number;
    return runs;
  };
  Page lettered(numbered("a 1")), digits(numbered("12"));
  EXPECT_FALSE(native::lines::line_like_column(lettered.context(), {0, 1, 2, 3}));
  EXPECT_TRUE(native::lines::line_like_column(digits.context(), {0, 1, 2, 3}));
  // An empty column counts as prose but is never aligned.
  EXPECT_FALSE(native::lines::column_aligned(digits.context(), {}));
  EXPECT_TRUE(native::lines::prose_column(digits.context(), {}));
}

}  // namespace
