/*
 * Tests band_lines, which groups text runs into lines by vertical band, and the way it strips
 * margin line numbers. runs_of builds synthetic pages of evenly spaced text runs, with optional
 * number runs to their left, and counting fills in those numbers. numbered_lines counts the lines
 * whose text still begins with a digit after band_lines has run. Each table case pairs a page with
 * the count of numbered lines expected to survive, so 0 means the numbers were stripped and the
 * full count means they were kept. The debug fixture turns on LINES_DEBUG and compares the
 * captured standard error exactly.
 */
#include "native/lines/bands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "runs.h"

namespace {

using namespace vantorel;
using native::lines::band_lines;
using test::run;

constexpr float kH = 0.01f;

// A page of `bands` text lines 0.02 apart starting at `text_l`; the numbers map
// band index -> margin number text, printed at `number_l`.
struct Page {
  // The defaults give 20 bands with tops from 0.10 to 0.48. The numbers sit at 0.08 with width
  // 0.01, so they end at 0.09, which is 0.03 left of the text at 0.12.
  size_t bands = 20;
  std::map<size_t, std::string> numbers;
  float number_l = 0.08f;
  float text_l = 0.12f;
  float number_w = 0.01f;
};

// Band i has its top at 0.1 + 0.02 i, twice kH, so adjacent bands never touch. Each band gets one
// text run 0.5 wide and, when numbers has an entry for i, a number run at the same top.
std::vector<pdf::TextRun> runs_of(const Page& p) {
  std::vector<pdf::TextRun> out;
  for (size_t i = 0; i < p.bands; ++i) {
    float t = 0.1f + 0.02f * static_cast<float>(i);
    out.push_back(run("Text of line " + std::to_string(i), p.text_l, t, 0.5f, kH));
    if (auto it = p.numbers.find(i); it != p.numbers.end()) out.push_back(run(it->second, p.number_l, t, p.number_w, kH));
  }
  return out;
}

// Maps band first_band + k * band_step to the number first + step * k for k in [0, count). For
// example, counting(4, 8, 5, 5, 5) puts 5, 10, ..., 40 on bands 4, 9, ..., 39.
std::map<size_t, std::string> counting(size_t first_band, size_t count, int first, int step, size_t band_step = 1) {
  std::map<size_t, std::string> out;
  for (size_t k = 0; k < count; ++k) out[first_band + k * band_step] = std::to_string(first + step * static_cast<int>(k));
  return out;
}

// How many lines still start with a digit.
size_t numbered_lines(const std::vector<pdf::TextRun>& runs) {
  size_t n = 0;
  // Every text run starts with 'T', so only a number that survived stripping can make a line start
  // with a digit.
  for (const auto& l : band_lines(1, test::refs(runs))) n += !l.text.empty() && l.text[0] >= '0' && l.text[0] <= '9';
  return n;
}

TEST(bands, RunsJoinTheBandOfTheirFirstRun) {
  struct Case {
    const char* name;
    std::vector<pdf::TextRun> runs;
    size_t lines;
  } cases[] = {
      // Punctuation 0.9 x h below the band's first run joins (factor 1.0), a letter does not (0.6).
      {"punctuation", {run("Text", 0.1f, 0.2f, 0.05f, kH), run(".", 0.16f, 0.2f + 0.9f * kH, 0.005f, kH)}, 1},
      {"letter", {run("Text", 0.1f, 0.2f, 0.05f, kH), run("word", 0.16f, 0.2f + 0.9f * kH, 0.05f, kH)}, 2},
      // Drifting 0.5 x h: the third is 1.0 x h from the band's first run.
      {"drift",
       {run("a", 0.1f, 0.2f, 0.01f, kH), run("b", 0.12f, 0.205f, 0.01f, kH), run("c", 0.14f, 0.21f, 0.01f, kH)},
       2},
      // Tiny runs still share a band within 0.004.
      {"floor", {run("x", 0.1f, 0.2f, 0.001f, 0.001f), run("y", 0.2f, 0.2035f, 0.001f, 0.001f)}, 1},
      {"empty", {}, 0},
  };
  // band_lines is called with page 1 on each case; the empty case checks that no runs give no
  // lines.
  for (const auto& c : cases) EXPECT_EQ(band_lines(1, test::refs(c.runs)).size(), c.lines) << c.name;
}

TEST(bands, BandsComeOutTopToBottomInOrderOfTheirTops) {
  // The run at top 0.3 is listed first, yet its band must come after the band at 0.1. The two runs
  // of that band join left to right with a space into "first line".
  std::vector<pdf::TextRun> runs = {run("second", 0.1f, 0.3f, 0.1f, kH), run("first", 0.1f, 0.1f, 0.1f, kH),
                                    run("line", 0.25f, 0.1f, 0.1f, kH)};
  auto lines = band_lines(4, test::refs(runs));
  EXPECT_EQ(test::texts(lines), (std::vector<std::string>{"first line", "second"}));
  EXPECT_EQ(lines[0].page, 4u);
}

TEST(bands, MarginLineNumbers) {
  struct Case {
    const char* name;
    Page page;
    size_t numbered_left;
  } cases[] = {
      {"every line counting up", {.numbers = counting(0, 20, 1, 1)}, 0},
      {"every line but a few", {.numbers = counting(0, 16, 101, 1)}, 0},
      // Counting up needs 5 x unit steps >= 4 x numbers - 4.
      {"one break in six", {.bands = 10, .numbers = {{0, "1"}, {1, "2"}, {2, "3"}, {3, "5"}, {4, "6"}, {5, "7"}}}, 0},
      {"two breaks in six", {.bands = 10, .numbers = {{0, "1"}, {1, "2"}, {2, "4"}, {3, "5"}, {4, "7"}, {5, "8"}}}, 6},
      // Consecutive numbers cover the page when the bands are at most twice their count.
      {"five numbered of ten", {.bands = 10, .numbers = counting(0, 5, 1, 1)}, 0},
      {"five numbered of eleven", {.bands = 11, .numbers = counting(0, 5, 1, 1)}, 5},
      {"every 5th line", {.bands = 40, .numbers = counting(4, 8, 5, 5, 5)}, 0},
      {"every 5th line, text close by", {.bands = 40, .numbers = counting(4, 8, 5, 5, 5), .text_l = 0.095f}, 8},
      {"every 2nd line counting by 2", {.bands = 30, .numbers = counting(1, 15, 2, 2, 2)}, 0},
      {"beside a table", {.bands = 30, .numbers = counting(10, 9, 1, 1)}, 0},
      {"beside a table, 7 rows", {.bands = 30, .numbers = counting(10, 7, 1, 1)}, 7},
      {"scattered", {.bands = 30, .numbers = counting(0, 9, 1, 1, 3)}, 9},
      {"four bands", {.bands = 4, .numbers = counting(0, 4, 1, 1)}, 4},
      {"four numbered of twenty", {.numbers = counting(0, 4, 1, 1)}, 4},
      {"too wide for a number", {.numbers = counting(0, 20, 1001, 1), .number_w = 0.05f}, 20},
      {"counting down", {.numbers = counting(0, 20, 20, -1)}, 20},
      {"counting down by 5", {.bands = 40, .numbers = counting(4, 8, 40, -5, 5)}, 8},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_lines(runs_of(c.page)), c.numbered_left) << c.name;
}

TEST(bands, StrippedNumbersNeverReachTheText) {
  auto lines = band_lines(1, test::refs(runs_of({.bands = 6, .numbers = counting(0, 6, 1, 1)})));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2].text, "Text of line 2");
  EXPECT_FLOAT_EQ(lines[2].x0, 0.12f);
  // A band holding only a number disappears.
  auto only = runs_of({.bands = 6, .numbers = counting(0, 6, 1, 1)});
  // Top 0.22 lies below the last band at 0.2, so this run makes a seventh band holding only a
  // number; the line count must stay 6.
  only.push_back(run("7", 0.08f, 0.22f, 0.01f, kH));
  EXPECT_EQ(band_lines(1, test::refs(only)).size(), 6u);
}

TEST(bands, LineNumberEdgeTieGoesToTheSmallerEdge) {
  // Five numbers at 0.05 (bands 0-4) and five at 0.3 (bands 5-9, text to their right).
  std::vector<pdf::TextRun> runs;
  for (size_t i = 0; i < 10; ++i) {
    float t = 0.1f + 0.02f * static_cast<float>(i);
    float l = i < 5 ? 0.05f : 0.3f;
    runs.push_back(run(std::to_string(i % 5 + 1), l, t, 0.01f, kH));
    runs.push_back(run("words", l + 0.05f, t, 0.2f, kH));
  }
  // Both candidate columns hold five numbers. Only the one at the smaller edge, 0.05, is stripped:
  // band 0 loses its "1", while band 5 keeps its "1" joined before "words".
  auto lines = band_lines(1, test::refs(runs));
  EXPECT_EQ(lines[0].text, "words");
  EXPECT_EQ(lines[5].text, "1 words");
}

class bands_debug : public testing::Test {
 protected:
  // LINES_DEBUG is set before each test and removed after it, so the variable does not leak into
  // other tests.
  void SetUp() override { setenv("LINES_DEBUG", "", 1); }
  void TearDown() override { unsetenv("LINES_DEBUG"); }
};

TEST_F(bands_debug, OneLinePerCallThatFindsCandidates) {
  testing::internal::CaptureStderr();
  band_lines(1, test::refs(runs_of({.numbers = counting(0, 20, 1, 1)})));
  band_lines(1, test::refs(runs_of({.bands = 40, .numbers = counting(4, 8, 5, 5, 5), .text_l = 0.095f})));
  band_lines(1, test::refs(runs_of({.bands = 4, .numbers = counting(0, 4, 1, 1)})));
  band_lines(1, test::refs(runs_of({.numbers = counting(0, 4, 1, 1)})));
  // Only the first two calls print. The four-band page and the four-of-twenty page write nothing,
  // because they find no candidates. Twenty consecutive numbers give 19 unit steps, and numbers 5
  // apart give none. The values list shows only twelve of the twenty values.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[lines] line-number column at 0.080: 20 values over 20 bands, 19 unit steps \u2192 covers true counts_up "
            "true; values [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]\n"
            "[lines] line-number column at 0.080: 8 values over 40 bands, 0 unit steps \u2192 covers false counts_up "
            "false; values [5, 10, 15, 20, 25, 30, 35, 40]\n");
}

}  // namespace
