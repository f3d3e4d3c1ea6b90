#include "article/front_matter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_texts.h"

namespace {

using namespace vantorel::article;
using vantorel::test::PageTexts;

using Strings = std::vector<std::string>;

std::vector<FrontBlock> blocks_of(const PageTexts& pages, const Strings& abstract = {}) {
  return front_matter(pages.texts(), abstract);
}

Strings heads_of(const std::vector<FrontBlock>& blocks) {
  Strings out;
  for (const FrontBlock& b : blocks) out.push_back(b.head);
  return out;
}

TEST(FrontMatterHeads, FrontStopAndSideBySideHeads) {
  struct Case {
    const char* text;
    bool front, artwork, opens;
  };
  const Case cases[] = {
      {"Highlights", true, false, true},
      {"  KEY POINTS ", true, false, true},
      {"Graphical Abstract", true, true, true},
      {"GRAPHICAL ABSTRACT\t", true, true, true},
      {"Scientific significance statement", true, false, true},
      {"Abstract", true, false, true},  // stop heads count too
      {"1. Introduction", true, false, true},
      {"Highlights:", false, false, false},
      {"Highlights of the study", false, false, false},
      {"Highlights Graphical abstract", false, false, true},
      {"Graphical abstract Abstract", false, false, true},
      {"Abstract Highlights", false, false, false},  // only a front head can lead
      {"Graphical abstracts", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_front_head(c.text), c.front) << c.text;
    EXPECT_EQ(is_artwork_head(c.text), c.artwork) << c.text;
    EXPECT_EQ(opens_with_front_head(c.text), c.opens) << c.text;
  }
}

TEST(FrontMatter, BulletsParagraphsAndWhereABlockEnds) {
  const PageTexts pages{{{1,
                          "A study of walking\r\n"
                          "Highlights\r\n"
                          "\xe2\x80\xa2 Walkers slept longer\r\n"
                          "  at night.\r\n"
                          "- Morning walks\r\n"
                          "\r\n"
                          "Lay summary\r\n"
                          "We asked older people\r\n"
                          "to walk.\r\n"
                          "\r\n"
                          "They slept better.\r\n"
                          "\xe2\x80\x94 an em dash opens no item\r\n"
                          "\xe2\x80\xa2\r\n"  // no letter or digit: skipped
                          "\xe2\x80\xa2no space after it\r\n"
                          "https://doi.org/10.1000/182\r\n"
                          "Page 2 of 9\r\n"
                          "12\r\n"  // a margin number alone is a blank line
                          "\r\n"
                          "Text after two blank lines.\r\n"
                          "Abstract\r\n"
                          "12 KEY POINTS\r\n"
                          "\xef\x82\xb7 Private-use bullet\r\n"}}};
  const auto blocks = blocks_of(pages);
  ASSERT_EQ(heads_of(blocks), (Strings{"Highlights", "Lay summary", "KEY POINTS"}));
  EXPECT_EQ(blocks[0].items, (Strings{"Walkers slept longer at night.", "Morning walks"}));
  EXPECT_TRUE(blocks[0].paragraphs.empty());
  EXPECT_TRUE(blocks[0].before_abstract);
  // A blank line splits paragraphs; an em dash, or a bullet without white space after
  // it, is text; a lone bullet, an address and a page count are skipped; two blank lines
  // after a paragraph end the block.
  EXPECT_EQ(blocks[1].paragraphs, (Strings{"We asked older people to walk.",
                                           "They slept better. \xe2\x80\x94 an em dash opens no item "
                                           "\xe2\x80\xa2no space after it"}));
  EXPECT_TRUE(blocks[1].items.empty());
  EXPECT_EQ(blocks[2].items, (Strings{"Private-use bullet"}));
  EXPECT_FALSE(blocks[2].before_abstract);
  for (const FrontBlock& b : blocks) EXPECT_FALSE(b.figure);
}

TEST(FrontMatter, TwoBlankLinesEndABlockOnlyAfterAParagraph) {
  const PageTexts pages{{{2, "Key points\n\n\n* First point\nruns on\n\n\n* Second point\nSignificance statement\n"}}};
  const auto blocks = blocks_of(pages);
  // The empty significance statement goes: only a graphical abstract may be empty.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].items, (Strings{"First point runs on", "Second point"}));
}

TEST(FrontMatter, BlocksThatAreDroppedOrNeverOpened) {
  const std::string abstract = "Walking is cheap, safe and open to almost everyone, yet little is known about sleep.";
  const PageTexts pages{{
      {1, "Journal of Walking Research\nHighlights:\n* not a block\nGraphical abstract\n\nSignificance statement\n\nLay summary\n"
          "WALKING is cheap -- safe and open to almost everyone; yet little is known about it\n"},
      {2, "Journal of Walking Research\nKey points\nJournal of Walking Research\n* Kept point\n"},
      {3, "Journal of Walking Research\n"},
      {5, "Highlights\n* page five\n"},
  }};
  const auto blocks = blocks_of(pages, {abstract});
  // "Highlights:" is no head; the empty graphical abstract stays for its picture; the empty
  // significance statement and the lay summary repeating the abstract go; the running title
  // is no content; page 5 is not read.
  ASSERT_EQ(heads_of(blocks), (Strings{"Graphical abstract", "Key points"}));
  EXPECT_TRUE(blocks[0].paragraphs.empty() && blocks[0].items.empty());
  EXPECT_EQ(blocks[1].items, (Strings{"Kept point"}));
  EXPECT_TRUE(blocks[1].paragraphs.empty());

  // A running line of three letters is not recognised as one.
  const PageTexts short_running{{{1, "JWR\nHighlights\nJWR\n"}, {2, "JWR\n"}, {3, "JWR\n"}}};
  EXPECT_EQ(blocks_of(short_running).at(0).paragraphs, (Strings{"JWR"}));
}

TEST(FrontMatter, AtMostSixBlocks) {
  std::string page;
  for (int i = 1; i <= 7; ++i) page += "Highlights\n* point " + std::to_string(i) + "\n";
  const auto blocks = blocks_of(PageTexts{{{1, page}}});
  ASSERT_EQ(blocks.size(), 6u);
  EXPECT_EQ(blocks.back().items, (Strings{"point 6"}));
}

}  // namespace
