// The locator's own words and lines: grouping, margin numbers, segments and the line tests.
#include <gtest/gtest.h>

#include <cmath>

#include "table_runs.h"
#include "tables/table_lines.h"

namespace vantorel::table_locate {
namespace {

using test::word;

std::vector<std::string> texts(const std::vector<Ln>& ls) {
  std::vector<std::string> out;
  for (const auto& l : ls) out.push_back(l.text);
  return out;
}

TEST(TableLines, EmptyRunsAndZeroSizesGiveNoWords) {
  EXPECT_TRUE(lines({}).empty());
  const std::vector<pdf::TextRun> runs{{"   ", 0.1f, 0.1f, 0.05f, 0.01f},
                                       {"flat", 0.2f, 0.1f, 0.05f, 0.0f},
                                       {"thin", 0.3f, 0.1f, 0.0f, 0.01f},
                                       {"nan", 0.3f, 0.1f, NAN, 0.01f},
                                       {" kept ", 0.4f, 0.1f, 0.05f, 0.01f}};
  const auto ls = lines(runs);
  ASSERT_EQ(ls.size(), 1u);
  ASSERT_EQ(ls[0].words.size(), 1u);
  EXPECT_EQ(ls[0].words[0].text, "kept");
  EXPECT_FLOAT_EQ(ls[0].words[0].x1, 0.45f);
  EXPECT_FLOAT_EQ(ls[0].y1, 0.11f);
}

TEST(TableLines, WordsJoinTheLastLineWithinTheCentreTolerance) {
  // Limit 0.45 x 0.02 = 0.009 between the centres.
  struct Case {
    float offset;
    size_t lines;
  };
  for (const auto& c : {Case{0.0089f, 1}, Case{0.0091f, 2}, Case{-0.0089f, 1}}) {
    SCOPED_TRACE(c.offset);
    const std::vector<pdf::TextRun> runs{word("left", 0.1f, 0.5f, 0.02f), word("right", 0.5f, 0.5f + c.offset, 0.02f)};
    EXPECT_EQ(lines(runs).size(), c.lines);
  }
  // A taller word widens the tolerance to its own height.
  const std::vector<pdf::TextRun> tall{word("small", 0.1f, 0.5f, 0.01f), word("Big", 0.5f, 0.497f, 0.03f)};
  EXPECT_EQ(lines(tall).size(), 1u);
}

TEST(TableLines, WordsOfALineRunLeftToRightAndLinesTopToBottom) {
  const std::vector<pdf::TextRun> runs{word("second", 0.4f, 0.3f), word("first", 0.1f, 0.3f), word("top", 0.2f, 0.1f)};
  const auto ls = lines(runs);
  EXPECT_EQ(texts(ls), (std::vector<std::string>{"top", "first second"}));
}

// Lines opening with the given margin numbers at x = 0.05 (0.02 gap to the text).
std::vector<pdf::TextRun> numbered(const std::vector<std::string>& numbers, float gap = 0.02f) {
  std::vector<pdf::TextRun> runs;
  float t = 0.1f;
  for (const auto& n : numbers) {
    runs.push_back(word(n, 0.05f, t));
    runs.push_back(word("text", 0.05f + static_cast<float>(n.size()) * test::kCharWidth + gap, t));
    t += 0.03f;
  }
  return runs;
}

size_t stripped(const std::vector<pdf::TextRun>& runs) {
  size_t n = 0;
  for (const auto& l : lines(runs))
    if (l.words.front().text == "text") ++n;
  return n;
}

TEST(TableLines, MarginNumberColumnsAreStrippedOnlyWhenTheyCount) {
  struct Case {
    const char* name;
    std::vector<pdf::TextRun> runs;
    size_t stripped;
  };
  auto three_and_label = numbered({"1", "2", "3"});
  three_and_label.push_back(word("Label", 0.04f, 0.5f));
  const std::vector<Case> cases{
      {"six rising", numbered({"1", "2", "3", "4", "5", "6"}), 6},
      {"three on a clean page", numbered({"1", "2", "3"}), 3},
      {"three beside a word at the column", three_and_label, 0},
      {"two", numbered({"1", "2"}), 0},
      {"falling", numbered({"6", "5", "4", "3", "2", "1"}), 0},
      {"two steps back in eleven", numbered({"1", "2", "3", "1", "5", "6", "7", "2", "9", "10", "11"}), 0},
      {"one step back in eleven", numbered({"1", "2", "3", "4", "5", "6", "7", "2", "9", "10", "11"}), 11},
      {"five digits", numbered({"10001", "10002", "10003", "10004", "10005", "10006"}), 0},
      {"gap of 0.012", numbered({"11", "12", "13", "14", "15", "16"}, 0.0119f), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stripped(c.runs), c.stripped);
  }
}

TEST(TableLines, AStrippedLineTakesTheExtentOfItsOtherWords) {
  auto runs = numbered({"1", "2", "3"});
  runs[0].h = 0.02f;  // the first number is taller than its line's text
  const auto ls = lines(runs);
  ASSERT_EQ(ls[0].words.size(), 1u);
  EXPECT_EQ(ls[0].text, "text");
  EXPECT_FLOAT_EQ(ls[0].y1, 0.11f);
}

// Two words `gap` apart; the first ends exactly where its width says.
size_t segment_count(float height, float first_width, float gap) {
  const std::vector<pdf::TextRun> runs{{"a", 0.0f, 0.5f, first_width, height}, {"b", first_width + gap, 0.5f, 0.001f, height}};
  return lines(runs).at(0).segments().size();
}

TEST(TableLines, SegmentsCutAtGapsWiderThanTheClampedLimit) {
  // Widths chosen so that x0 - x1 is the float limit exactly.
  EXPECT_EQ(segment_count(0.005f, 0.0078125f, 0.009f), 1u) << "limit clamped up to 0.009; equal does not cut";
  EXPECT_EQ(segment_count(0.005f, 0.0078125f, 0.0091f), 2u);
  EXPECT_EQ(segment_count(0.05f, 0.00390625f, 0.025f), 1u) << "limit clamped down to 0.025";
  EXPECT_EQ(segment_count(0.05f, 0.00390625f, 0.0251f), 2u);
  EXPECT_EQ(segment_count(0.015f, 0.0078125f, 0.016f), 1u) << "1.1 x 0.015 = 0.0165";
  EXPECT_EQ(segment_count(0.015f, 0.0078125f, 0.017f), 2u);

  const Ln none;
  EXPECT_TRUE(none.segments().empty());
  const auto one = lines(std::vector<pdf::TextRun>{word("alone", 0.1f, 0.1f)});
  EXPECT_EQ(one.at(0).segments().size(), 1u);
}

TEST(TableLines, ProseNeedsEightPiecesFewDigitsAndTwoFunctionWords) {
  struct Case {
    const char* text;
    bool prose;
  };
  for (const auto& c : {
           Case{"the mean age of the patients was", false},  // seven pieces
           Case{"the mean age of the 40 patients was 52 years", true},
           Case{"the 1 age 2 the 3 patients 4 was", false},  // digits in 4 of 8 pieces
           Case{"Mean age in years among all enrolled patients", false},  // one function word
           Case{"THE MEAN AGE OF THE PATIENTS WAS HIGH", true},
           Case{"", false},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(prose(c.text), c.prose);
  }
}

Ln line_at(const std::string& text, float centre) {
  std::vector<pdf::TextRun> runs;
  test::cell(runs, text, 0.3f, centre - 0.005f);
  return lines(runs).at(0);
}

TEST(TableLines, FurnitureInTheBandsAnywhereAndLonePageNumbers) {
  struct Case {
    const char* text;
    float centre;
    bool furniture;
  };
  for (const auto& c : {
           Case{"Page 4 of 12", 0.93f, true},
           Case{"Page 4 of 12", 0.5f, false},
           Case{"Page 4 of 12", 0.05f, true},
           Case{"Journal of Trials 12", 0.05f, true},
           Case{"Mean age at entry", 0.05f, false},
           Case{"***", 0.95f, true},  // no letter or digit
           Case{"https://doi.org/10.1101/2024.01.01", 0.5f, true},
           Case{"14", 0.85f, true},
           Case{"14", 0.75f, false},
           Case{"14a", 0.85f, false},
       }) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.centre));
    EXPECT_EQ(furniture(line_at(c.text, c.centre)), c.furniture);
  }
}

TEST(TableLines, OwnCaptionOfATableNumber) {
  struct Case {
    const char* text;
    uint32_t number;
    bool own;
  };
  for (const auto& c : {
           Case{"12 Table 3: Baseline", 3, true},
           Case{"TABLE 3", 3, true},
           Case{"Table\u00a03. Outcomes", 3, true},
           Case{"Tables 3", 3, false},
           Case{"table 3", 3, false},
           Case{"Table 31", 3, false},
           Case{"Table 1", 12, false},
           Case{"Table 12.", 12, true},
           Case{"Table", 3, false},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(own_caption(c.text, c.number), c.own);
  }
}

TEST(TableLines, MedianIsTheUpperMiddle) {
  EXPECT_EQ(median({}), 0.0f);
  EXPECT_EQ(median({3, 1, 2, 4}), 3.0f);
  EXPECT_EQ(median({5}), 5.0f);
  EXPECT_EQ(median({2, NAN, 1}), 2.0f) << "NaN sorts last in the total order";
}

TEST(TableLines, CaptionAndNoteLikeTexts) {
  EXPECT_TRUE(caption_like("12 Table 2. Outcomes"));
  EXPECT_TRUE(caption_like("Figure 3: Flow"));
  EXPECT_FALSE(caption_like("Tables 2 and 3 show"));
  EXPECT_TRUE(note_like("  * P < 0.05 against placebo"));
  EXPECT_TRUE(note_like("a Adjusted for age and sex."));
  EXPECT_TRUE(note_like("Data are mean (SD)."));
  EXPECT_TRUE(note_like("Abbreviations: BMI, body mass index."));
  EXPECT_FALSE(note_like("abbreviated forms were used"));
  EXPECT_FALSE(note_like("Age, years"));
}

}  // namespace
}  // namespace vantorel::table_locate
