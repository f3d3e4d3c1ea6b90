/*
 * Checks the line measures used on article pages: the table builder that makes lines, whether a
 * line carries on the sentence of the one above, the body text height, the line pitch, page-number
 * footers and numeric table rows. Many cases turn on the difference between an eight-word prose
 * line and a seven-word one. Heights and gaps are often powers of two, so float sums stay exact
 * and plain equality can be used.
 */
#include <gtest/gtest.h>

#include "line_table.h"
#include "native/measures.h"

namespace {

using namespace vantorel;
using native::article::continues_sentence;
using native::article::numeric_row;
using native::article::page_footer;
using native::article::pitch_of;
using native::article::text_height;
using test::LineTable;
using test::lines_of_table;

// Eight words: these tests treat this as a prose line, and kShort, one word fewer, as too short.
const std::string kProse = "the results of this study show a clear";  // 8 words
const std::string kShort = "seven words are not yet a line";      // 7 words

TEST(LineMeasuresTable, BuilderGivesTheRowsBack) {
  const LineTable one_column = {
      {"A Study of Things", 0.2f, 0.08f, 0.8f, 0.02f},
      {"1. Introduction", 0.1f, 0.15f, 0.3f, 0.013f},
      {kProse + " effect on the outcome", 0.1f, 0.17f, 0.9f, 0.011f},
      {kProse, 0.1f, 0.185f, 0.62f, 0.011f},
      {"Figure 1. A caption", 0.137f, 0.3f, 0.713f, 0.009f},
  };
  // Twelve rows per side, the left at x0 0.08 and the right at 0.54. The left rows come first, so
  // indices 12 and up belong to the right column.
  LineTable two_columns;
  for (const char* side : {"left", "right"}) {
    for (int i = 0; i < 12; ++i) {
      const float y = 0.1f + 0.02f * static_cast<float>(i);
      const bool left = side[0] == 'l';
      two_columns.push_back({kProse + " " + side + " " + std::to_string(i), left ? 0.08f : 0.54f, y,
                             left ? 0.46f : 0.93f, 0.011f});
    }
  }
  // Both tables go through the same builder on page 4 and must come back row for row.
  for (const LineTable* rows : std::vector<const LineTable*>{&one_column, &two_columns}) {
    auto lines = test::page_lines(4, *rows);
    ASSERT_EQ(lines.size(), rows->size());
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto& want = (*rows)[i];
      EXPECT_EQ(lines[i].text, want.text);
      EXPECT_EQ(lines[i].page, 4u);
      EXPECT_EQ(lines[i].x0, want.x0) << want.text;
      EXPECT_FLOAT_EQ(lines[i].x1, want.x1) << want.text;
      EXPECT_EQ(lines[i].y, want.y) << want.text;
      EXPECT_EQ(lines[i].h, want.h) << want.text;
      // Column 1 is expected only for the right-hand rows of the two-column table.
      EXPECT_EQ(lines[i].column, rows == &two_columns && i >= 12 ? 1 : 0) << want.text;
    }
  }
}

// Line i-1 is a prose line at x0 0.1, top 0.25, height 2^-6; each case changes one thing.
TEST(LineMeasures, ContinuesSentence) {
  // The defaults make a plain continuation, and each case overrides one field. With heights of
  // 2^-6, the default top 0.265625 is exactly one height below the previous line's 0.25.
  struct Case {
    const char* name;
    std::string prev_text = kProse + " word";
    float prev_x0 = 0.1f, prev_h = 0.015625f;
    float cur_x0 = 0.1f, cur_y = 0.265625f, cur_h = 0.015625f;
    uint8_t cur_column = 0;
    bool want = true;
  };
  // For example, prev_x0 0.081 sits 0.019 left of the current line and passes, while 0.079 (0.021)
  // fails. A previous height of 0.0195 is 1.25 times 0.015625 and passes, while 0.022 (1.41 times)
  // fails. A current height of 0.017 (1.09 times) passes, while 0.0175 (1.12 times) fails.
  const Case cases[] = {
      {.name = "plain continuation"},
      {.name = "other column", .cur_column = 1, .want = false},
      {.name = "previous indented less than 0.02", .prev_x0 = 0.081f},
      {.name = "previous too far left", .prev_x0 = 0.079f, .want = false},
      {.name = "previous indented up to 0.05", .prev_x0 = 0.149f},
      {.name = "previous indented too far", .prev_x0 = 0.151f, .want = false},
      {.name = "previous of seven words", .prev_text = kShort, .want = false},
      {.name = "level with the previous", .cur_y = 0.25f, .want = false},
      {.name = "above the previous", .cur_y = 0.24f, .want = false},
      {.name = "at twice the height", .cur_y = 0.28125f},
      {.name = "further than twice the height", .cur_y = 0.282f, .want = false},
      {.name = "previous taller by a fifth", .prev_h = 0.0195f},
      {.name = "previous taller by more than a quarter", .prev_h = 0.022f, .want = false},
      {.name = "current taller by a tenth", .cur_h = 0.017f},
      {.name = "current taller by more than a tenth", .cur_h = 0.0175f, .want = false},
      {.name = "full stop", .prev_text = kProse + ".", .want = false},
      {.name = "colon", .prev_text = kProse + ":", .want = false},
      {.name = "digit", .prev_text = kProse + " 12", .want = false},
      {.name = "letter then spaces", .prev_text = kProse + "  "},
      {.name = "accented letter", .prev_text = kProse + " caf\xc3\xa9"},
      {.name = "line-end hyphen", .prev_text = kProse + " hyph\x02"},
      {.name = "bracket", .prev_text = kProse + " ("},
      {.name = "comma", .prev_text = kProse + ","},
      {.name = "semicolon", .prev_text = kProse + ";"},
  };
  for (const Case& c : cases) {
    std::vector<native::lines::Line> lines = {
        {c.prev_text, 1, c.prev_x0, 0.9f, 0.25f, c.prev_h, 0},
        {"next words", 1, c.cur_x0, 0.9f, c.cur_y, c.cur_h, c.cur_column},
    };
    // Index 1 asks whether the second line continues the first. Index 0 has no line before it and
    // gives false in every case.
    EXPECT_EQ(continues_sentence(lines, 1), c.want) << c.name;
    EXPECT_FALSE(continues_sentence(lines, 0)) << c.name;
  }
}

// Only the two eight-word lines count, at 0.012 and 0.010. With an even count the upper middle
// value is taken. A third prose line at 0.011 makes that one the middle.
TEST(LineMeasures, TextHeightIsTheUpperMedianOfProseLines) {
  test::TablePages doc{
      {1, {{kProse, 0.1f, 0.1f, 0.9f, 0.012f}, {"Short Heading Type", 0.1f, 0.2f, 0.5f, 0.03f}}},
      {2, {{kProse, 0.1f, 0.1f, 0.9f, 0.01f}, {kShort, 0.1f, 0.2f, 0.9f, 0.005f}}},
  };
  EXPECT_FLOAT_EQ(text_height(doc.runs()), 0.012f);  // of 0.010 and 0.012, the upper one
  doc.add(3, {{kProse, 0.1f, 0.1f, 0.9f, 0.011f}});
  EXPECT_FLOAT_EQ(text_height(doc.runs()), 0.011f);

  test::TablePages no_prose{{1, {{kShort, 0.1f, 0.1f, 0.9f, 0.011f}}}};
  // With no prose line, or no runs at all, the height is 0.
  EXPECT_EQ(text_height(no_prose.runs()), 0.0f);
  EXPECT_EQ(text_height({}), 0.0f);
}

// First case: prose tops 0.1, 0.125, 0.15 and 0.18 give gaps of 0.025, 0.025 and 0.03, and the
// result is 0.025. Second: across all four tops the gaps are 0.01, 0.015 and 0.015, and the result
// is 0.015.
TEST(LineMeasures, PitchOf) {
  auto at = [](std::vector<std::pair<std::string, float>> rows) {
    LineTable t;
    for (auto& [text, y] : rows) t.push_back({text, 0.1f, y, 0.9f, 0.01f});
    return lines_of_table(1, t);
  };
  // Four prose lines: the short lines between them are not counted.
  EXPECT_FLOAT_EQ(pitch_of(at({{kProse, 0.1f}, {kShort, 0.11f}, {kProse, 0.125f}, {kProse, 0.15f}, {kProse, 0.18f}})),
                  0.025f);
  // Three prose lines: every line counts.
  EXPECT_FLOAT_EQ(pitch_of(at({{kProse, 0.1f}, {kShort, 0.11f}, {kProse, 0.125f}, {kShort, 0.14f}})), 0.015f);
  // Gaps of 2^-8 (below 0.004) and 0.0625 (above 0.06) are not pitches.
  EXPECT_EQ(pitch_of(at({{kShort, 0.125f}, {kShort, 0.12890625f}, {kShort, 0.19140625f}})), 0.02f);
  // No lines at all gives the same 0.02 as a page whose gaps are all out of range.
  EXPECT_EQ(pitch_of({}), 0.02f);
}

// A bare number, "Page N" or "N of M" counts, in any case and with spaces around it. Four-digit
// numbers, trailing words and a second line do not.
TEST(LineMeasures, PageFooterIsAPageNumberStandingAlone) {
  const std::pair<const char*, bool> cases[] = {
      {"12", true},         {"Page 3", true},      {"3 of 10", true},        {"  PAGE 7 OF 9 ", true},
      {"Page 1234", false}, {"12 pages", false},   {"Page", false},          {"1 of 1000", false},
      {"p. 3", false},      {"12\nMethods", false}, {"", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(page_footer(text), want) << text;
}

// Takes at least four words, with digits in at least a third of them. Two of six is exactly a
// third and passes, while two of seven falls short.
TEST(LineMeasures, NumericRowNeedsFourWordsAThirdWithDigits) {
  const std::pair<const char*, bool> cases[] = {
      {"1.2 3.4 5.6 7.8", true},
      {"Age 45 (12) years", true},               // two of four
      {"Age (years) mean 45 SD 12", true},       // two of six
      {"Age (years) mean sd 45 of 12", false},   // two of seven
      {"age 45 years old", false},               // one of four
      {"12 34 56", false},                       // three words
      {"one two three four", false},
      {"\xd9\xa1\xd9\xa2 \xd9\xa3 a b", false},  // Arabic-Indic digits are not ASCII digits
  };
  // Each case prints its text on failure.
  for (const auto& [text, want] : cases) EXPECT_EQ(numeric_row(text), want) << text;
}

}  // namespace
