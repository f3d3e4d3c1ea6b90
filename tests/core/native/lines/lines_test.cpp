/*
 * Checks the building of text lines from runs. The targets are the detection and splitting of line
 * numbers glued to text, lines_of_page on fixture and synthetic pages (doubled, sideways,
 * undecoded, memoised), lines_of_runs driven by FixedSplit, index_at and flat_page_lines.
 * FixedSplit records each call's nested and early flags so the tests can check how lines_of_runs
 * invokes its splitter.
 */
#include "native/lines/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "native/lines/glued_numbers.h"
#include "runs.h"

namespace {

using namespace vantorel;
using native::lines::index_at;
using native::lines::Line;
using native::lines::lines_of_page;
using test::run;

constexpr float kH = 0.011f;

bool starts_with_digit(const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

// Counts lines whose text opens with an ASCII digit, which is how a number left in front of body
// text shows.
size_t numbered(const std::vector<Line>& lines) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const Line& l) { return starts_with_digit(l.text); }));
}

// An opener has at most four ASCII digits, then a plain space, then text. "12345" is too long, a
// no-break space does not count, and a rest that is only a number with % or punctuation is
// refused. digits is reported even when opens is false, but Arabic-Indic digits count as none.
TEST(lines_glued_numbers, OpensNeedsANumberASpaceAndText) {
  struct Case {
    std::string text;
    bool opens;
    size_t digits;
  } cases[] = {
      {"7 Results", true, 1},      {"  1234 word", true, 4},   {"12345 word", false, 5},
      {"12 3.5%", false, 2},       {"12 3,5.", false, 2},      {"12 3.5 %x", true, 2},
      {"12\u00a0Results", false, 2}, {"12", false, 2},           {"12   ", false, 2},
      {"Results 7", false, 0},     {"\u0661\u0662 word", false, 0},
  };
  for (const auto& c : cases) {
    auto o = native::lines::opens_glued_number(run(c.text, 0, 0, 0.1f, kH));
    EXPECT_EQ(o.opens, c.opens) << c.text;
    EXPECT_EQ(o.digits, c.digits) << c.text;
  }
}

TEST(lines_glued_numbers, SplitGuessesTheNumbersWidth) {
  std::vector<pdf::TextRun> runs;
  for (int i = 0; i < 3; ++i) {
    float t = 0.1f + 0.03f * static_cast<float>(i);
    runs.push_back(run(std::to_string(2 * i + 1), 0.06f, t, 0.008f, 0.01f));
    // Each row pairs a bare number run at 0.06 with a glued run 0.015 lower. Row 2's glued run is
    // only 0.01 wide. Output per row: bare number, split number, split text, giving indices 0..8.
    runs.push_back(run(std::to_string(10 * i + 10) + " Text", 0.06f, t + 0.015f, i == 2 ? 0.01f : 0.5f, 0.01f));
  }
  auto out = native::lines::split_glued_line_numbers(runs);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 9u);
  // "10 Text": nw = 3 x 0.01 x 0.55.
  EXPECT_EQ((*out)[1].text, "10");
  // The guessed width is 3 characters x 0.01 x 0.55 = 0.0165. The text takes the remaining 0.5 -
  // 0.0165 and starts where the number ends.
  EXPECT_FLOAT_EQ((*out)[1].w, 0.0165f);
  EXPECT_EQ((*out)[2].text, "Text");
  EXPECT_FLOAT_EQ((*out)[2].l, 0.06f + 0.0165f);
  EXPECT_FLOAT_EQ((*out)[2].w, 0.5f - 0.0165f);
  EXPECT_FLOAT_EQ((*out)[2].t, (*out)[1].t);
  // A run narrower than its guessed number keeps a sliver for its text.
  EXPECT_FLOAT_EQ((*out)[7].w, 0.01f);
  // In row 2 the guess of 0.0165 exceeds the run's width of 0.01. The number keeps all 0.01, and
  // the text gets a 0.001 sliver starting at 0.06 + 0.01 = 0.07.
  EXPECT_FLOAT_EQ((*out)[8].w, 0.001f);
  EXPECT_FLOAT_EQ((*out)[8].l, 0.07f);
}

TEST(lines_glued_numbers, NeedThreeGluedAndThreeBareAtOneEdge) {
  auto page = [](size_t glued, size_t bare, float glued_l) {
    std::vector<pdf::TextRun> runs;
    for (size_t i = 0; i < glued + bare; ++i) {
      float t = 0.1f + 0.03f * static_cast<float>(i);
      std::string n = std::to_string(i + 1);
      if (i < glued) {
        runs.push_back(run(n + " Glued text", glued_l, t, 0.5f, kH));
      } else {
        runs.push_back(run(n, 0.06f, t, 0.008f, kH));
        runs.push_back(run("Bare text", 0.1f, t, 0.5f, kH));
      }
    }
    return runs;
  };
  // Bare numbers sit at 0.06. Glued runs starting at 0.071 still count as that edge, but at 0.073
  // they do not. Two glued or two bare runs are too few.
  EXPECT_TRUE(native::lines::split_glued_line_numbers(page(3, 3, 0.06f)));
  EXPECT_TRUE(native::lines::split_glued_line_numbers(page(3, 3, 0.071f)));
  EXPECT_FALSE(native::lines::split_glued_line_numbers(page(3, 3, 0.073f)));
  EXPECT_FALSE(native::lines::split_glued_line_numbers(page(2, 6, 0.06f)));
  EXPECT_FALSE(native::lines::split_glued_line_numbers(page(6, 2, 0.06f)));
}

TEST(lines_glued_numbers, EdgeTieGoesToTheLaterOpener) {
  // Three glued numbers at 0.05 and then three at 0.3, each edge with three bare numbers.
  std::vector<pdf::TextRun> runs;
  // Runs 0..2 are glued at 0.05, 3..5 glued at 0.3, 6..8 bare at 0.05 and 9..11 bare at 0.3. Both
  // edges have three of each.
  for (int i = 0; i < 12; ++i) {
    float t = 0.1f + 0.03f * static_cast<float>(i);
    float l = i % 6 < 3 ? 0.05f : 0.3f;
    if (i < 6)
      runs.push_back(run(std::to_string(i + 1) + " Glued text", l, t, 0.15f, kH));
    else
      runs.push_back(run(std::to_string(i + 1), l, t, 0.008f, kH));
  }
  auto out = native::lines::split_glued_line_numbers(runs);
  ASSERT_TRUE(out);
  // The edge at 0.3 wins the tie, so run 3 splits into "4" and "Glued text" while run 0 stays
  // whole.
  EXPECT_EQ((*out)[0].text, "1 Glued text");
  EXPECT_EQ((*out)[3].text, "4");
  EXPECT_EQ((*out)[4].text, "Glued text");
}

TEST(lines_of_page, GluedMarginNumbersLeaveTheText) {
  auto runs = test::runs_fixture("glued_numbers.json");
  ASSERT_EQ(runs.size(), 43u);
  auto lines = lines_of_page(1, runs);
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(numbered(lines), 0u);
  EXPECT_EQ(lines[2].text, "And measured outcomes at twelve weeks");

  // With only two glued numbers (3 and 21) nothing is split: the bare ones still go, the glued ones stay.
  std::vector<pdf::TextRun> two;
  for (const auto& r : runs) {
    auto o = native::lines::opens_glued_number(r);
    if (!o.opens || r.text.starts_with("3 ") || r.text.starts_with("21 ")) {
      two.push_back(r);
      continue;
    }
    // The number keeps the run's left edge with a narrow width. The text, after the digits and
    // their space, moves to 0.1 as a separate run.
    two.push_back(run(r.text.substr(0, o.digits), r.l, r.t, 0.008f, r.h));
    two.push_back(run(r.text.substr(o.digits + 1), 0.1f, r.t, 0.76f, r.h));
  }
  auto unsplit = lines_of_page(1, two);
  EXPECT_EQ(numbered(unsplit), 2u);
  EXPECT_EQ(unsplit[2].text, "3 And measured outcomes at twelve weeks");
}

TEST(lines_of_page, DoubledPageDropsOverpaintedCopies) {
  auto runs = test::runs_fixture("doubled.json");
  auto lines = lines_of_page(2, runs);
  EXPECT_EQ(test::texts(lines), (std::vector<std::string>{
                                    "Introduction", "Body text of the introduction, set in one line.",
                                    "Methods", "Body text of the methods, set in one line.",
                                    "Results", "Body text of the results, set in one line.",
                                    "Discussion", "Body text of the discussion, set in one line."}));
  EXPECT_EQ(lines[0].page, 2u);

  // On a page that is not doubled both copies stay.
  std::vector<pdf::TextRun> plain(runs.begin() + 6, runs.end());
  // Dropping the first six runs leaves a page that is not doubled, so both overpainted
  // "Discussion" runs fall on one line and join.
  EXPECT_EQ(lines_of_page(2, plain)[0].text, "DiscussionDiscussion");
}

TEST(lines_of_page, RotatedSidewaysAndBlankRunsAreLeftOut) {
  // "Table 3:" set sideways makes a region from 0.195 to 0.217 wide, 0.5 to 0.6 high.
  std::vector<pdf::TextRun> runs = {run("Table 3:", 0.2f, 0.5f, 0.012f, 0.1f), run("Body line", 0.1f, 0.1f, 0.5f, kH),
                                    run("   ", 0.1f, 0.2f, 0.5f, kH),
                                    run("in", 0.2f, 0.5f - 0.004f, 0.01f, 0.01f),
                                    run("on", 0.2f, 0.5f - 0.006f, 0.01f, 0.01f),
                                    run("out", 0.2f, 0.55f, 0.03f, 0.01f)};
  // The blank run is dropped. "in" reaches 0.006 into the region's height from 0.5 and is left
  // out, while "on" reaches 0.004 and stays. "out" lies within the height but extends past 0.217
  // to 0.23, and stays.
  EXPECT_EQ(test::texts(lines_of_page(1, runs)), (std::vector<std::string>{"Body line", "on", "out"}));
}

TEST(lines_of_page, ManyUndecodedRunsTakeControlCharactersWithThem) {
  auto page = [](size_t garbage) {
    std::vector<pdf::TextRun> runs;
    for (size_t i = 0; i < garbage; ++i)
      runs.push_back(run("xqz\x03wvtk", 0.1f, 0.1f + 0.02f * static_cast<float>(i), 0.3f, kH));
    runs.push_back(run("A mostly \x07 readable line", 0.1f, 0.5f, 0.5f, kH));
    runs.push_back(run("hyphen\x02", 0.1f, 0.6f, 0.5f, kH));
    runs.push_back(run("odd\x1c", 0.1f, 0.7f, 0.5f, kH));
    return test::texts(lines_of_page(1, runs));
  };
  EXPECT_EQ(page(3), (std::vector<std::string>{"hyphen\x02", "odd\x1c"}));
  EXPECT_EQ(page(2), (std::vector<std::string>{"A mostly \x07 readable line", "hyphen\x02", "odd\x1c"}));
}

TEST(lines_of_page, EmptyPage) { EXPECT_TRUE(lines_of_page(1, {}).empty()); }

// While a memo lives, a page is found again only by equal runs: changed runs, another page
// number or a NaN edge never give another page's lines.
TEST(lines_of_page, TheMemoFindsAPageOnlyByEqualRuns) {
  auto texts = [](const std::vector<Line>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
  };
  // changed differs only in text, moved only in a top, nan only by a NaN width. The plain results
  // are built with no memo alive.
  const std::vector<pdf::TextRun> page{run("First line", 0.1f, 0.1f, 0.3f, kH), run("Second line", 0.1f, 0.13f, 0.3f, kH)};
  auto changed = page;
  changed[1].text = "Other line";
  auto moved = page;
  moved[1].t = 0.05f;
  auto nan = page;
  nan[0].w = std::numeric_limits<float>::quiet_NaN();
  const auto plain = lines_of_page(1, page), plain_changed = lines_of_page(1, changed),
             plain_moved = lines_of_page(1, moved), plain_nan = lines_of_page(1, nan);

  const native::lines::PageLinesMemo memo;
  // The second pass can be served from the memo, and must still match the plain results for every
  // variant. Asking for page 2 with page 1's runs must give lines stamped page 2.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(texts(lines_of_page(1, page)), texts(plain));
    EXPECT_EQ(texts(lines_of_page(1, changed)), texts(plain_changed));
    EXPECT_EQ(texts(lines_of_page(1, moved)), texts(plain_moved));
    EXPECT_EQ(texts(lines_of_page(1, nan)), texts(plain_nan));
    EXPECT_EQ(lines_of_page(2, page).front().page, 2u);
  }
  {
    const native::lines::PageLinesMemo inner;  // adds nothing: the outer one stays
    EXPECT_EQ(texts(lines_of_page(1, changed)), texts(plain_changed));
  }
  // After inner goes out of scope, the outer memo still gives page's own lines.
  EXPECT_EQ(texts(lines_of_page(1, page)), texts(plain));
}

// A stand-in for the gutter search: runs wider than 0.45 and runs above `head_end`
// lie outside the columns; the others go left or right of 0.5.
struct FixedSplit {
  // Runs with a top above this go to rest unless the call is nested.
  float head_end = 0;
  // When set, each call appends its (nested, early) flags here.
  std::vector<std::pair<bool, bool>>* calls = nullptr;

  std::optional<native::lines::ColumnSplit> operator()(std::span<const native::lines::RunRef> runs, bool nested,
                                                       bool early) const {
    if (calls) calls->emplace_back(nested, early);
    native::lines::ColumnSplit cs;
    cs.columns.resize(2);
    for (auto r : runs) {
      // Wide runs always go to rest, and a nested call ignores head_end. The remaining runs go to
      // column 0 or 1 by their left edge against 0.5.
      if (r->w > 0.45f || (!nested && r->t < head_end))
        cs.rest.push_back(r);
      else
        cs.columns[r->l < 0.5f ? 0 : 1].push_back(r);
    }
    return cs;
  }
};

std::string order(const std::vector<Line>& lines) {
  std::string out;
  for (const auto& l : lines) out += l.text + "/" + std::to_string(l.column) + " ";
  return out;
}

TEST(lines_of_runs, HeadThenColumnStretchesAroundFullWidthLines) {
  std::vector<pdf::TextRun> runs = {
      run("a2", 0.1f, 0.32f, 0.35f, kH),   run("b1", 0.55f, 0.3f, 0.35f, kH),
      run("Title", 0.1f, 0.05f, 0.3f, kH), run("a1", 0.1f, 0.3f, 0.35f, kH),
      run("Caption", 0.1f, 0.5f, 0.8f, kH), run("c1", 0.1f, 0.6f, 0.35f, kH),
      run("d1", 0.55f, 0.6f, 0.35f, kH),   run("Abstract", 0.1f, 0.1f, 0.8f, kH),
      run("Footer", 0.1f, 0.9f, 0.8f, kH), run("b2", 0.55f, 0.32f, 0.35f, kH),
  };
  std::vector<std::pair<bool, bool>> calls;
  auto lines = native::lines::lines_of_runs(2, test::refs(runs), true, FixedSplit{0.2f, &calls});
  // Title and Abstract form the head above 0.2. a and b lines come out column by column, then the
  // full-width Caption, the c/d stretch and the Footer, each line carrying its column.
  EXPECT_EQ(order(lines), "Title/0 Abstract/0 a1/0 a2/0 b1/1 b2/1 Caption/0 c1/0 d1/1 Footer/0 ");
  // A whole early page, not nested; the head block has too few runs to be tried on its own.
  EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{false, true}}));

  calls.clear();
  // Passing false makes the one splitter call nested and not early.
  native::lines::lines_of_runs(3, test::refs(runs), false, FixedSplit{0.2f, &calls});
  EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

TEST(lines_of_runs, NestedCallsPutAllOfRestBelow) {
  std::vector<pdf::TextRun> runs = {run("Head", 0.1f, 0.05f, 0.8f, kH), run("a1", 0.1f, 0.3f, 0.35f, kH),
                                    run("b1", 0.55f, 0.3f, 0.35f, kH), run("Mid", 0.1f, 0.4f, 0.8f, kH),
                                    run("a2", 0.1f, 0.5f, 0.35f, kH)};
  auto lines = native::lines::lines_of_runs(3, test::refs(runs), false, FixedSplit{});
  // With head_end 0 and a nested call, Head, Mid and a2 land in rest. The lines still come out by
  // top, with a1 and b1 as columns 0 and 1 between Head and Mid.
  EXPECT_EQ(order(lines), "Head/0 a1/0 b1/1 Mid/0 a2/0 ");
}

// A two-column block of `rows` lines above the page's columns, its right column
// holding `numeric` lines of figures.
std::vector<pdf::TextRun> head_block_page(size_t rows, size_t numeric) {
  std::vector<pdf::TextRun> runs;
  for (size_t i = 0; i < rows; ++i) {
    // Row i has top 0.05 + 0.015 i. With FixedSplit{0.5f} the whole block lies above head_end,
    // while the body at 0.6 does not.
    float t = 0.05f + 0.015f * static_cast<float>(i);
    runs.push_back(run("left column line " + std::to_string(i), 0.1f, t, 0.3f, 0.01f));
    runs.push_back(run(i < numeric ? "12.5 (3.1)" : "right column line " + std::to_string(i), 0.55f, t, 0.3f, 0.01f));
  }
  runs.push_back(run("body left", 0.1f, 0.6f, 0.3f, 0.01f));
  runs.push_back(run("body right", 0.55f, 0.6f, 0.3f, 0.01f));
  return runs;
}

TEST(lines_of_runs, TwoColumnHeadBlockIsSplitUnlessTableLike) {
  struct Case {
    const char* name;
    size_t rows, numeric;
    bool split;
  } cases[] = {
      {"prose", 12, 0, true},
      {"a fifth numeric", 15, 3, true},
      {"more than a fifth numeric", 12, 3, false},
      {"one numeric line", 12, 1, true},
      {"23 runs", 11, 0, false},
  };
  for (const auto& c : cases) {
    auto runs = head_block_page(c.rows, c.numeric);
    auto lines = native::lines::lines_of_runs(5, test::refs(runs), true, FixedSplit{0.5f});
    // A split block gives one line per run (2 rows), while an unsplit one joins each left/right
    // pair into one line. The body adds 2 lines either way.
    ASSERT_EQ(lines.size(), c.split ? 2 * c.rows + 2 : c.rows + 2) << c.name;
    if (c.split) {
      EXPECT_EQ(lines[0].text, "left column line 0") << c.name;
      EXPECT_EQ(lines[c.rows].column, 1) << c.name;
    } else {
      EXPECT_EQ(lines[0].text.rfind("left column line 0 ", 0), 0u) << c.name;
    }
  }
}

TEST(lines_index_at, NearestLineWithinTolerance) {
  std::vector<Line> lines = {{.text = "a", .x0 = 0.1f, .y = 0.2f},    {.text = "b", .x0 = 0.5f, .y = 0.1f},
                             {.text = "c", .x0 = 0.1f, .y = 0.1035f}, {.text = "d", .x0 = 0.1f, .y = 0.1f},
                             {.text = "e", .x0 = 0.1f, .y = 0.3f}};
  struct Case {
    float y, x;
    std::optional<size_t> want;
  } cases[] = {
      {0.102f, 0.1f, 2},  // b, c and d are near: c is nearest (|dy| 0.0015 against 0.002 for d)
      {0.102f, 0.5f, 1},
      {0.15f, 0.1f, 0},   // nothing near: the first line in list order at or below
      {0.25f, 0.0f, 4},
      {0.31f, 0.1f, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(index_at(lines, c.y, c.x), c.want) << c.y << " " << c.x;
  // An empty list has no line to return for any point.
  EXPECT_EQ(index_at({}, 0.1f, 0.1f), std::nullopt);

  // Equal distances: the earlier line wins.
  std::vector<Line> tie = {{.text = "a", .x0 = 0.1f, .y = 0.1f}, {.text = "b", .x0 = 0.1f, .y = 0.1f}};
  EXPECT_EQ(index_at(tie, 0.1f, 0.1f), 0u);
}

// Page 1 sorts by top, putting "top" before "one". Page 2 reads its left column L0..L3 before the
// right, although its R runs sit higher.
TEST(flat_page_lines, PagesInOrderWithColumnsAssigned) {
  std::vector<pdf::TextRun> first = {run("one", 0.1f, 0.2f, 0.3f, kH), run("top", 0.1f, 0.1f, 0.3f, kH)};
  std::vector<pdf::TextRun> second;
  for (int i = 0; i < 4; ++i) {
    float t = 0.1f + 0.05f * static_cast<float>(i);
    second.push_back(run("R" + std::to_string(i), 0.55f, t, 0.35f, kH));
    second.push_back(run("L" + std::to_string(i), 0.1f, t + 0.02f, 0.35f, kH));
  }
  // Each entry pairs a page number with a pointer to its runs, and pages 1 and 3 share one vector.
  std::vector<native::lines::PageRuns> pages = {{1, &first}, {2, &second}, {3, &first}};

  std::string all;
  for (const Line& l : native::lines::flat_page_lines(pages, 2)) all += std::to_string(l.page) + l.text + " ";
  // With 2, only pages 1 and 2 give lines. Page 3 gives none though its runs equal page 1's.
  EXPECT_EQ(all, "1top 1one 2L0 2L1 2L2 2L3 2R0 2R1 2R2 2R3 ");

  size_t n = 0;
  for ([[maybe_unused]] const Line& l : native::lines::flat_page_lines(pages, 0)) ++n;
  EXPECT_EQ(n, 0u);
  std::vector<pdf::TextRun> none;
  std::vector<native::lines::PageRuns> sparse = {{1, &none}, {2, &first}};
  // The page with no runs adds nothing, so only page 2's two lines are counted even with 5.
  for ([[maybe_unused]] const Line& l : native::lines::flat_page_lines(sparse, 5)) ++n;
  EXPECT_EQ(n, 2u);
}

}  // namespace
