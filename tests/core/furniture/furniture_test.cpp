#include "furniture.h"

#include <gtest/gtest.h>

#include <string>

using vantorel::furniture::is_page_furniture;
using vantorel::furniture::strip_page_stamps;

TEST(furniture_line_test, Table) {
  struct Case {
    std::string text;
    bool furniture;
  } cases[] = {
      {"", true},
      {"   \u00a0", true},
      {"12", true},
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
      {"bioRxiv preprint doi: https://doi.org/10.1101/2020.01.01.000001", true},
      {"perpetuity.", true},
      {"Smith et al. BMC Medicine (2021) 19:112", true},
      {"Frontiers in Ecology | www.frontiersin.org 7", true},
      {"Journal | Volume 12 | Issue 3", true},
      {"Please cite this article in press as: Doe J.", true},
      {"The results were consistent across all sites.", false},
  };
  // Plausible years such as 1998 and 2019 are kept as text, while 1899 and 3000 count as
  // furniture. "12a" is not furniture.
  for (const auto& c : cases) EXPECT_EQ(is_page_furniture(c.text), c.furniture) << c.text;
}

TEST(furniture_line_test, LongTextsCountOnlyEarlyMatches) {
  // The phrase starts at offset 151 of a 200-character line, too late to count.
  std::string late(150, 'x');
  late += " all rights reserved ";
  late += std::string(200 - late.size(), 'y');
  EXPECT_FALSE(is_page_furniture(late));

  // At offset 21 the same phrase counts.
  std::string early = std::string(20, 'x') + " all rights reserved " + std::string(160, 'y');
  EXPECT_TRUE(is_page_furniture(early));

  // In a 90-character line, the phrase ending exactly at the end still counts.
  std::string at_end = std::string(90 - 19, 'x') + "all rights reserved";
  ASSERT_EQ(at_end.size(), 90u);
  EXPECT_TRUE(is_page_furniture(at_end));
}

TEST(furniture_stamps, CutsFromLicenceToHolderSentence) {
  std::string text =
      "Results hold.  It is made available under a CC-BY 4.0 International license . The copyright holder for "
      "this preprint (which was not certified) is the author. Next , we show more.";
  // The text is cut from the licence sentence to just after "this preprint", and the rest is kept.
  // The doubled spaces and the space before "," are tightened.
  EXPECT_EQ(strip_page_stamps(text), "Results hold. (which was not certified) is the author. Next, we show more.");
}

TEST(furniture_stamps, VersionSentenceEndsTheStampWhenNoHolder) {
  std::string text = "A. It is made available under a CC0 license. this version posted May 3, 2021. B.";
  // With no holder sentence, the cut runs to the end of the "this version posted" sentence.
  EXPECT_EQ(strip_page_stamps(text), "A. B.");
}

TEST(furniture_stamps, UnchangedTextIsAnExactCopy) {
  std::string text = "  All rights reserved by the authors.  Nothing else  .  ";
  // When nothing is cut, even the spacing around punctuation is left as it was.
  EXPECT_EQ(strip_page_stamps(text), text);
}

TEST(furniture_stamps, HolderBeyondTheWindowKeepsTheStamp) {
  // The holder phrase lies about 900 characters after the licence, outside the window, so nothing
  // is cut.
  std::string text = "It is made available under a CC-BY license. " + std::string(900, 'z') +
                     " the copyright holder for this preprint x";
  EXPECT_EQ(strip_page_stamps(text), text);
}

TEST(furniture_stamps, PreprintNoteIsRemoved) {
  std::string text =
      "Intro.  NOTE: This preprint reports new research that has not been certified by peer review and should not "
      "guide practice. Then .";
  // The preprint note sentence is removed, and the space before the final "." is tightened.
  EXPECT_EQ(strip_page_stamps(text), "Intro. Then.");
}
