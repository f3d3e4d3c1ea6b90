#include "native/lines/line_text.h"

#include <gtest/gtest.h>

#include "runs.h"

namespace {

using namespace vantorel;
using native::lines::accented;
using native::lines::line_of_band;
using test::run;

constexpr float kH = 0.01f;

// Runs laid out left to right: each piece starts `gap` x kH after the previous one ends.
struct Piece {
  std::string text;
  float gap = 0;
  float w = 0.02f;
};

std::vector<pdf::TextRun> row(const std::vector<Piece>& pieces) {
  std::vector<pdf::TextRun> out;
  float x = 0.1f;
  for (const auto& p : pieces) {
    x += p.gap * kH;
    out.push_back(run(p.text, x, 0.2f, p.w, kH));
    x += p.w;
  }
  return out;
}

std::string text_of(const std::vector<pdf::TextRun>& runs) { return line_of_band(1, test::refs(runs)).text; }

TEST(line_text, SpacesFollowGapsAndTheRunsOwnSpaces) {
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    std::string want;
  } cases[] = {
      {"narrow gap joins", {{"The"}, {"word", 0.3f}}, "Theword"},
      {"wide gap spaces", {{"The"}, {"word", 0.4f}}, "The word"},
      {"trailing space", {{"The "}, {"word", 0}}, "The word"},
      {"leading space, overlapping", {{"The"}, {" word", -1}}, "The word"},
      {"several spaces and tabs", {{"  The \t "}, {"\t word  ", 2}}, "The word"},
      {"touching after a semicolon", {{"London;"}, {"Paris", 0}}, "London;Paris"},
      {"duplicated initial", {{"see T"}, {"Table 2", 0.5f}}, "see Table 2"},
      {"lone initial kept", {{"T"}, {"Table 2", 0.5f}}, "T Table 2"},
      {"initial before a digit", {{"see T"}, {"T2", 0.5f}}, "see T T2"},
      {"empty band", {{" "}, {"", 3}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(row(c.pieces)), c.want) << c.name;
}

TEST(line_text, LetterSpacedHeadingUsesTheWideGap) {
  // "R E S U L T S": single letters 0.45 x h apart, some carrying their own space.
  std::vector<Piece> letters = {{"R", 0, 0.006f}, {"E ", 0.45f, 0.006f}, {"S", 0.45f, 0.006f},
                                {"U", 0.45f, 0.006f}, {"L", 0.6f, 0.006f}, {"T", 0.45f, 0.006f},
                                {"S", 0.45f, 0.006f}};
  EXPECT_EQ(text_of(row(letters)), "RE SU LTS");

  // Without any run carrying a space the ordinary threshold applies to every gap.
  std::vector<Piece> bare = letters;
  bare[1].text = "E";
  EXPECT_EQ(text_of(row(bare)), "R E S U L T S");

  // A mathematical character in a run brings back 0.35 x h for its gaps.
  std::vector<Piece> math = letters;
  math[3].text = "\u2211";
  EXPECT_EQ(text_of(row(math)), "RE S \u2211 LTS");
}

TEST(line_text, CommaRuleAndRaisedTailOnlyInLetterSpacedLines) {
  // Letter-spaced (half the runs are single letters, one carries a space).
  auto line = [](const char* before, const char* after) {
    return row({{"A ", 0, 0.006f}, {"B", 1, 0.006f}, {"C", 1, 0.006f}, {before, 1}, {after, 0.4f}});
  };
  EXPECT_EQ(text_of(line("London;", "Paris")), "A B C London; Paris");
  EXPECT_EQ(text_of(line("Londona", "Paris")), "A B C LondonaParis");
  EXPECT_EQ(text_of(line("London;", "PARIS")), "A B C London;PARIS");
  // The same pair outside a letter-spaced line joins.
  EXPECT_EQ(text_of(row({{"London;"}, {"Paris", 0.3f}})), "London;Paris");

  // "Nr" with a small raised "r": a space in a letter-spaced line only.
  auto tail = [](bool spaced) {
    std::vector<pdf::TextRun> runs = {run("N", 0.1f, 0.2f, 0.01f, kH), run("o", 0.112f, 0.2f, 0.004f, 0.005f)};
    if (spaced) {
      runs.push_back(run("A ", 0.3f, 0.2f, 0.006f, kH));
      runs.push_back(run("B", 0.32f, 0.2f, 0.006f, kH));
    }
    return text_of(runs);
  };
  EXPECT_EQ(tail(true), "N o A B");
  EXPECT_EQ(tail(false), "No");
}

TEST(line_text, DetachedAccentsMergeWithTheirLetter) {
  struct Case {
    std::vector<pdf::TextRun> runs;
    std::string want;
  } cases[] = {
      {{run("caf", 0.1f, 0.2f, 0.03f, kH), run("e", 0.13f, 0.2f, 0.006f, kH), run("\u00b4", 0.131f, 0.19f, 0.004f, kH)},
       "café"},
      {{run("x", 0.1f, 0.2f, 0.006f, kH), run("\u00b4", 0.101f, 0.19f, 0.004f, kH)}, "x\u00b4"},
      {{run("\u00b4", 0.1f, 0.19f, 0.004f, kH)}, "\u00b4"},
      // A mark beside (not over) the letter is an ordinary run.
      {{run("e", 0.1f, 0.2f, 0.006f, kH), run("\u00b4", 0.107f, 0.19f, 0.004f, kH)}, "e\u00b4"},
      // The text layer kept the mark too: it is taken back before merging.
      {{run("n\u02dc", 0.1f, 0.2f, 0.01f, kH), run("\u02dc", 0.101f, 0.19f, 0.004f, kH)}, "ñ"},
      // A mark overlapping a run whose text is only that mark is dropped.
      {{run("~", 0.1f, 0.2f, 0.006f, kH), run("~", 0.101f, 0.19f, 0.004f, kH)}, ""},
      {{run("Ba", 0.1f, 0.2f, 0.012f, kH), run("^", 0.108f, 0.19f, 0.004f, kH), run("timent", 0.112f, 0.2f, 0.04f, kH)},
       "Bâtiment"},
      // A raised capital accent over the first letter of a longer run (as the text layer gives OT1 "\'Alvarez").
      {{run("Jose ", 0.1f, 0.2f, 0.03f, kH), run("Alvarez and ", 0.2253f, 0.2f, 0.0864f, kH),
        run("´ ", 0.23f, 0.197f, 0.0031f, 0.0022f)},
       "Jose Álvarez and"},
      {{run("the word ", 0.225f, 0.2f, 0.0638f, kH), run("O and ", 0.2959f, 0.2f, 0.0441f, kH),
        run("¨ ", 0.2992f, 0.197f, 0.0046f, 0.0011f)},
       "the word Ö and"},
      // A comma is narrower than the mean character: the letter beside it takes the mark.
      {{run("Orli", 0.2405f, 0.2f, 0.0245f, kH), run("c, ", 0.265f, 0.2f, 0.0097f, kH),
        run("´", 0.2676f, 0.2f, 0.0023f, 0.0021f)},
       "Orlić,"},
      // The text layer also put the mark at the end of the run it lies over.
      {{run("ari, of matrix metal- ¨", 0.7215f, 0.2f, 0.1921f, kH), run("¨", 0.7222f, 0.2f, 0.0039f, 0.0011f)},
       "äri, of matrix metal-"},
      // Over a letter with no precomposed form the mark stays right after that letter.
      {{run("naıve", 0.1f, 0.2f, 0.03f, kH), run("¨", 0.1135f, 0.197f, 0.003f, 0.002f)}, "naı¨ve"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(c.runs), c.want);
}

TEST(line_text, AccentTableIsItsOwn) {
  struct Case {
    char32_t base, mark;
    std::optional<char32_t> want;
  } cases[] = {
      {U'y', 0x00A8, U'ÿ'}, {U'Y', 0x00A8, std::nullopt}, {U'n', 0x007E, U'ñ'}, {U'O', 0x02DC, U'Õ'},
      {U'e', 0x02C6, U'ê'}, {U'U', 0x005E, U'Û'},         {U'a', 0x0060, U'à'}, {U'Z', 0x00B4, U'Ź'},
      {U'y', 0x00B4, U'ý'}, {U'c', 0x00B8, std::nullopt}, {U'e', 0x007E, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(accented(c.base, c.mark), c.want) << static_cast<uint32_t>(c.base);
}

// Cell gaps are wider than 2.5 characters of the most tightly set run; gaps in units of kH.
TEST(line_text, CellGapsAreWiderThanAnyWordSpace) {
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    int want;
  } cases[] = {
      {"words one space apart", {{"Sleep", 0, 0.05f}, {"outcomes", 0.3f, 0.08f}}, 0},
      {"a number a quad before its title", {{"2.1", 0, 0.03f}, {"Methods", 2, 0.07f}}, 0},
      {"three cells", {{"1", 0, 0.01f}, {"Bacillus", 5, 0.08f}, {"Silver", 5, 0.06f}}, 2},
      {"a gap just wider than 2.5 characters", {{"Age", 0, 0.03f}, {"Sex", 2.6f, 0.03f}}, 1},
      {"a run spanning cells does not set the width",
       {{"Treatment", 0, 0.09f}, {"Particulars Number of", 3, 0.4f}, {"Total", 3, 0.05f}}, 2},
      {"a run that overlaps the one before", {{"Mean", 0, 0.04f}, {"SD", -2, 0.02f}, {"Range", 0.5f, 0.05f}}, 0},
      {"no run of three characters", {{"1", 0, 0.01f}, {"2", 5, 0.01f}, {"3", 5, 0.01f}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(line_of_band(1, test::refs(row(c.pieces))).cell_gaps, c.want) << c.name;
}

TEST(line_text, BoxIsTheRunsExtentWithTheGreatestHeight) {
  std::vector<pdf::TextRun> runs = {run("b", 0.3f, 0.205f, 0.05f, 0.008f), run("a", 0.1f, 0.2f, 0.1f, 0.012f),
                                    run("c", 0.5f, 0.21f, 0.2f, 0.01f)};
  auto line = line_of_band(7, test::refs(runs));
  EXPECT_EQ(line.text, "a b c");
  EXPECT_EQ(line.page, 7u);
  EXPECT_FLOAT_EQ(line.x0, 0.1f);
  EXPECT_FLOAT_EQ(line.x1, 0.7f);
  EXPECT_FLOAT_EQ(line.y, 0.2f);
  EXPECT_FLOAT_EQ(line.h, 0.012f);
  EXPECT_EQ(line.column, 0);
}

}  // namespace
