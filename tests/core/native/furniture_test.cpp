#include "native/furniture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantorel::furniture::drop_furniture_lines;
using vantorel::furniture::is_page_furniture;
using vantorel::furniture::strip_page_stamps;

// Blank lines, bare counters and symbol-only lines count as furniture. Four-digit numbers like
// 1998 and 2019 are kept, while 1899 and 3000 are not, so only numbers read as years survive. A
// page counter followed by more words is prose again.
TEST(furniture_line_test, Table) {
  struct Case {
    std::string text;
    bool furniture;
  } cases[] = {
      {"", true},
      {"   \u00a0", true},
      {"12", true},
      {"  12 ", true},
      {" 2019 ", false},
      {"\u0661\u0662", false},  // digits, but not ASCII ones: only the pattern decides
      {"007", true},
      {"123456", true},
      {"2019", false},
      {"1998", false},
      {"1899", true},
      {"3000", true},
      {"\u2022", true},
      {"***", true},
      {"\u2014 \u2013", true},
      {"Page 3 of 12", true},
      {"page 4 / 9", true},
      {"12a", false},
      {"MEDRXIV  PREPRINT", true},
      {"Research Square preprint", true},
      {"bioRxiv preprint doi: https://doi.org/10.1101/2020.01.01.000001", true},
      {"perpetuity.", true},
      {"Smith et al. BMC Medicine (2021) 19:112", true},
      {"Frontiers in Ecology | www.frontiersin.org 7", true},
      {"Journal | Volume 12 | Issue 3", true},
      {"Please cite this article in press as: Doe J.", true},
      {"Downloaded from https://academic.example.org on 3 May 2021", true},
      {"not been certified by peer review", true},
      {"page 4 / 9 of the file", false},
      {"The results were consistent across all sites.", false},
  };
  // Streaming the text into the failure message names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(is_page_furniture(c.text), c.furniture) << c.text;
}

// Short and long lines follow different rules. The 90-byte line below matches with its phrase at
// byte 71. In the longer lines the phrase must start early: byte 21 of 201 passes, byte 151 of 200
// fails.
TEST(furniture_line_test, LongTextsCountOnlyEarlyMatches) {
  std::string late(150, 'x');
  late += " all rights reserved ";
  // Pads the line to exactly 200 bytes, with the phrase starting at byte 151.
  late += std::string(200 - late.size(), 'y');
  EXPECT_FALSE(is_page_furniture(late));

  std::string early = std::string(20, 'x') + " all rights reserved " + std::string(160, 'y');
  EXPECT_TRUE(is_page_furniture(early));

  // The phrase is 19 bytes, so 71 bytes of filler make the line exactly 90 bytes long. The ASSERT
  // guards that arithmetic.
  std::string at_end = std::string(90 - 19, 'x') + "all rights reserved";
  ASSERT_EQ(at_end.size(), 90u);
  EXPECT_TRUE(is_page_furniture(at_end));
  EXPECT_FALSE(is_page_furniture("y" + at_end));  // 91 bytes, match at 72
}

// Lengths and offsets are bytes of UTF-8, not characters.
TEST(furniture_line_test, LengthsAndOffsetsAreBytes) {
  struct Case {
    size_t before;  // bytes before the words
    std::string filler;
    bool furniture;
  } cases[] = {
      {40, "x", true},
      {41, "x", false},
      {40, "\u00e9", true},   // 20 characters, 40 bytes
      {42, "\u00e9", false},  // 21 characters, 42 bytes
  };
  // Each case places the phrase after a byte count and then adds 100 more bytes, so the line is
  // always long enough for the early-match limit to apply.
  for (const auto& c : cases) {
    std::string text;
    while (text.size() < c.before) text += c.filler;
    text += "all rights reserved " + std::string(100, 'y');
    EXPECT_EQ(is_page_furniture(text), c.furniture) << c.before << " " << c.filler;
  }
  // 60 characters but 100 bytes, match at byte 81.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "\u00e9";
  EXPECT_FALSE(is_page_furniture(wide + " all rights reserved"));
}

// Only the furniture lines go. The year line "2019" stays, and the survivors keep their original
// relative order.
TEST(furniture_drop_lines, KeepsTheOtherLinesInOrder) {
  using vantorel::native::lines::Line;
  std::vector<Line> lines = {{"Page 2 of 9", 2}, {"Results", 2},         {"12", 2},
                             {"The trial ended.", 2}, {"\u2022", 2}, {"2019", 2}};
  drop_furniture_lines(lines);
  std::vector<std::string> texts;
  for (const auto& l : lines) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Results", "The trial ended.", "2019"}));
  // An empty list must pass through without error and stay empty.
  std::vector<Line> none;
  drop_furniture_lines(none);
  EXPECT_TRUE(none.empty());
}

// The cut runs from the licence sentence through the holder phrase itself, so the rest of that
// sentence survives. The double space and the space before the comma are closed up afterwards.
TEST(furniture_stamps, CutsFromLicenceToHolderSentence) {
  std::string text =
      "Results hold.  It is made available under a CC-BY 4.0 International license . The copyright holder for "
      "this preprint (which was not certified) is the author. Next , we show more.";
  EXPECT_EQ(strip_page_stamps(text), "Results hold. (which was not certified) is the author. Next, we show more.");
}

// With no holder phrase, the cut ends after the "this version posted" sentence, including its full
// stop.
TEST(furniture_stamps, VersionSentenceEndsTheStampWhenNoHolder) {
  std::string text = "A. It is made available under a CC0 license. this version posted May 3, 2021. B.";
  EXPECT_EQ(strip_page_stamps(text), "A. B.");
}

// No stamp is cut here, and the doubled spaces and the space before a full stop are left as they
// are. The cleanup happens only along with a cut.
TEST(furniture_stamps, UnchangedTextIsAnExactCopy) {
  std::string text = "  All rights reserved by the authors.  Nothing else  .  ";
  EXPECT_EQ(strip_page_stamps(text), text);
}

// The holder phrase lies more than 900 bytes after the stamp start, so the stamp is not ended and
// the text comes back whole.
TEST(furniture_stamps, HolderBeyondTheWindowKeepsTheStamp) {
  std::string text = "It is made available under a CC-BY license. " + std::string(900, 'z') +
                     " the copyright holder for this preprint x";
  EXPECT_EQ(strip_page_stamps(text), text);
}

// The 900-byte window from the stamp start: the end sentence must lie within it,
// and a window edge inside a character is moved back to its start.
TEST(furniture_stamps, WindowEdge) {
  const std::string start = "It is made available under a CC-BY license. ";
  const std::string holder = "the copyright holder for this preprint";
  struct Case {
    size_t filler;
    std::string tail;
    std::string want;  // empty: unchanged
  } cases[] = {
      {900 - start.size() - holder.size(), "", "A. B."},              // ends at byte 900
      {901 - start.size() - holder.size(), "", ""},                   // ends at byte 901
      {899 - start.size() - holder.size(), "\u00e9", "A. \u00e9 B."},  // the edge falls inside the last character
  };
  for (const auto& c : cases) {
    // The stamp starts after "A. ". Each filler size is chosen so the holder phrase ends 900, 901
    // or 899 bytes after the stamp start.
    std::string text = "A. " + start + std::string(c.filler, 'z') + holder + c.tail + " B.";
    EXPECT_EQ(strip_page_stamps(text), c.want.empty() ? text : c.want) << c.filler;
  }
}

// "All rights reserved" opens a stamp that the holder phrase closes, and the licence/version pair
// is cut as well. The final licence sentence has no ending sentence, so it stays.
TEST(furniture_stamps, EveryStampGoesAndAnUnendedStartStays) {
  std::string text =
      "One. All rights reserved. No reuse allowed without permission. The copyright holder for this preprint is "
      "the author. Then text. It is made available under a CC-BY license. this version posted May 3, 2021. Two. "
      "It is made available under a licence. Three.";
  EXPECT_EQ(strip_page_stamps(text), "One. is the author. Then text. Two. It is made available under a licence. Three.");
}

// The whole NOTE sentence goes, and " Then ." is tightened to "Then.".
TEST(furniture_stamps, PreprintNoteIsRemoved) {
  std::string text =
      "Intro.  NOTE: This preprint reports new research that has not been certified by peer review and should not "
      "guide practice. Then .";
  EXPECT_EQ(strip_page_stamps(text), "Intro. Then.");
}
