/*
 * Tests the cover-sheet reader: is_country and author_name judge single lines, and parse turns a
 * sheet's whole text into title, manuscript number, article type, keywords, author order and
 * corresponding-author fields. Pages rasterised from a submission-package PDF fixture show that
 * only the first page parses as a sheet.
 */
#include "authors/em_cover.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "native/pages.h"
#include "pdf/intake.h"

namespace {

using namespace vantorel;
using Strings = std::vector<std::string>;

TEST(EmCover, LineTests) {
  for (const char* yes : {"UNITED STATES", " GUINEA-BISSAU ", "NORTHLAND"}) EXPECT_TRUE(em_cover::is_country(yes)) << yes;
  // Mixed case, a full stop, a non-ASCII capital, empty or dash-only text and 61 letters are
  // refused; the accepted lines are uppercase letters with spaces or hyphens.
  for (const char* no : {"United States", "USA.", "\u00c9GYPTE", "", "- -", std::string(61, 'A').c_str()})
    EXPECT_FALSE(em_cover::is_country(no)) << no;
  EXPECT_EQ(em_cover::author_name("Priya Ramaswamy, MD"), "Priya Ramaswamy");
  EXPECT_EQ(em_cover::author_name("  Jonas Feldt12* "), "Jonas Feldt");
  // A name with nothing left after its degree, or one of seven words, gives no name.
  EXPECT_EQ(em_cover::author_name("123, PhD"), std::nullopt);
  EXPECT_EQ(em_cover::author_name("A B C D E F G"), std::nullopt);
}

TEST(EmCover, Fields) {
  const std::string sheet =
      "Journal of Things\n--Manuscript Draft--\nManuscript Number: JT-24-1\n"
      "Full Title: Hand hygiene reminders\n  and infections\nArticle Type: Original Research\n"
      "Keywords: hand hygiene; day care, trial;\n"
      "Corresponding Author: Ann Lee, MD\nUniversity of Oslo\nOslo\nNORWAY\n"
      "Corresponding Author's Institution: University of Oslo\n"
      "Corresponding Author Secondary Information:\n"
      "ORDER OF AUTHORS: Ann Lee, MD\nBo Chen2\n, PhD\n"
      "Order of Authors: Someone Else\n"
      "Powered by Editorial Manager\nLast Field: after the footer\n";
  auto c = em_cover::parse(sheet);
  ASSERT_TRUE(c);
  // The indented line after Full Title continues the title and is joined with one space.
  EXPECT_EQ(c->title, "Hand hygiene reminders and infections");
  EXPECT_EQ(c->manuscript_number, "JT-24-1");
  EXPECT_EQ(c->article_type, "Original Research");
  EXPECT_EQ(c->keywords, (Strings{"hand hygiene", "day care", "trial"}));
  // The label matches in any case; the digit after Bo Chen is dropped, and the degree alone on the
  // following line is not taken as a name.
  EXPECT_EQ(c->author_order, (Strings{"Ann Lee", "Bo Chen"}));  // the first field of a key counts
  EXPECT_EQ(c->corresponding_author, "Ann Lee");
  // The sheet's own label lines are no affiliation.
  EXPECT_EQ(c->corresponding_affiliation, "University of Oslo, Oslo");
  // The lines after the corresponding author are joined by a comma into the affiliation, and the
  // uppercase country line is kept apart from it.
  EXPECT_EQ(c->country, "NORWAY");

  // Without a full title, the lines between the first line and the banner.
  auto banner = em_cover::parse("Journal\nA title\nin two lines\n--Manuscript Draft--\nManuscript Number: 1\n");
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->title, "A title in two lines");
  // A banner right after the first line leaves the title empty, yet the sheet still parses.
  EXPECT_EQ(em_cover::parse("Journal\n--Manuscript Draft--\nManuscript Number: 1\n")->title, "");

  // A banner with only a title, an author order alone, and empty text give no sheet.
  EXPECT_FALSE(em_cover::parse("--Manuscript Draft--\nFull Title: A title"));
  EXPECT_FALSE(em_cover::parse("Order of authors: Ann Lee"));
  EXPECT_FALSE(em_cover::parse(""));
}

TEST(EmCover, SubmissionPackage) {
  auto pages = pdf::rasterize_bytes_streaming(test::fixture_bytes("submission-package.pdf"), 60, 0.25f,
                                              [](const pdf::PageImage&, uint32_t) {});
  ASSERT_TRUE(pages);
  const pages::Texts texts = pages::texts_of(*pages);
  // At least eleven page texts are needed because texts 1 to 10 are checked below.
  ASSERT_GE(texts.size(), 11u);
  auto c = em_cover::parse(texts[0].text);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->author_order, (Strings{"Priya Ramaswamy", "Jonas Feldt", "Amara Okoye", "Henrik S\u00f8lvberg"}));
  EXPECT_EQ(c->corresponding_author, "Priya Ramaswamy");
  EXPECT_EQ(c->country, "NORTHLAND");
  EXPECT_EQ(c->title, "Hand hygiene reminders and respiratory infections in day-care centres: a stepped-wedge cluster trial");
  // None of the ten pages after the first parses as a cover sheet.
  for (size_t i = 1; i < 11; ++i) EXPECT_FALSE(em_cover::parse(texts[i].text)) << "page " << texts[i].page;
}

}  // namespace
