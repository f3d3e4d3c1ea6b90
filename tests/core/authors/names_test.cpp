/*
 * Tests the byline name helpers: is_credential and is_title classify single tokens,
 * clean_byline_piece turns one piece into a name or nothing, and parse_byline_names splits a whole
 * byline into cleaned names. has_name_markers spots digit marks after names, and
 * recover_affiliations turns marker keys into affiliation texts.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "authors/authors.h"

namespace {

using namespace vantorel::authors;
using Names = std::vector<std::string>;

TEST(AuthorNames, CredentialsAndTitles) {
  // MA and DO count only in capitals, while Med counts in any case; lowercase letters after a
  // degree and slash-joined parts are accepted, but MD/Xy fails, and a lone slash, digits or an
  // empty token do not count.
  for (const char* yes : {"Ph.D.", "M.D.", "MSc", "mbbs", "FRCS", "MD/PhD", "MD/", "A/B", "MDa", "PhDab", "MA", "DO",
                          "Med", "med", "MED"})
    EXPECT_TRUE(is_credential(yes)) << yes;
  for (const char* no : {"Ma", "Do", "123", "/", "", "Anna", "MD/Xy"}) EXPECT_FALSE(is_credential(no)) << no;
  // Titles match in any case, with or without a full stop; Ms, Mme and the plural Profs are not
  // titles.
  for (const char* yes : {"Prof.", "prof", "Mrs", "PROFESSOR", "Dr."}) EXPECT_TRUE(is_title(yes)) << yes;
  for (const char* no : {"Ms", "Mme", "Profs"}) EXPECT_FALSE(is_title(no)) << no;
}

TEST(AuthorNames, CleanPiece) {
  const struct {
    const char* piece;
    std::optional<std::string> want;
  } cases[] = {
      {"Prof. John A. Smith MD", "John A. Smith"},
      {"Smith1,2*", "Smith"},
      {"Department of Surgery", std::nullopt},
      {"John Smith Department of Surgery", "John Smith"},
      {"John Smith Departments", "John Smith Departments"},
      {"Ludwig van Beethoven", "Ludwig van Beethoven"},
      {"van Beethoven", "Beethoven"},
      {"Maria de", "Maria"},
      {"J. K.", std::nullopt},
      {"Anna Berg Carl Dahl Eva Fors Gus", std::nullopt},
      {"Anna Berg Carl Dahl Eva Fors", "Anna Berg Carl Dahl Eva Fors"},
      {"anna@uni.no Anna Berg", std::nullopt},
      {"Anna Berg anna@uni.no Oslo", "Anna Berg"},
      {"\u2020\u00b9", std::nullopt},
  };
  // A leading particle goes when no given name precedes it, as in van Beethoven, and a trailing
  // one goes too. Initials alone, seven words, or an email before the name give nothing, while an
  // email or a department phrase after the name cuts the name there.
  for (const auto& c : cases) EXPECT_EQ(clean_byline_piece(c.piece), c.want) << c.piece;
}

TEST(AuthorNames, ParseBylineNames) {
  // "and" and "&" part names as commas do.
  EXPECT_EQ(parse_byline_names("Anna Berg1,2, Carl Dahl2 and Eva Fors3"), (Names{"Anna Berg", "Carl Dahl", "Eva Fors"}));
  EXPECT_EQ(parse_byline_names("Anna Berg & Carl Dahl"), (Names{"Anna Berg", "Carl Dahl"}));
  EXPECT_EQ(parse_byline_names("Eva Fors and Anna Berg and Carl Dahl"), (Names{"Eva Fors", "Anna Berg", "Carl Dahl"}));
  // A dash range of marker digits is stripped like a single digit.
  EXPECT_EQ(parse_byline_names("Smith1\u20133"), Names{"Smith"});
  EXPECT_EQ(parse_byline_names("John Smith (deceased); Ann Lee\u2217"), (Names{"John Smith", "Ann Lee"}));
  // A trailing Jr is dropped after three names but stays as a name of its own after two.
  EXPECT_EQ(parse_byline_names("Ann Lee, Bo Chen, Cy Diaz, Jr"), (Names{"Ann Lee", "Bo Chen", "Cy Diaz"}));
  EXPECT_EQ(parse_byline_names("Ann Lee, Bo Chen, Jr"), (Names{"Ann Lee", "Bo Chen", "Jr"}));
  EXPECT_TRUE(parse_byline_names("").empty());
}

TEST(AuthorNames, MarkersAndKeyedTexts) {
  EXPECT_TRUE(has_name_markers("Smith1, Jones2,3 and Brown4"));
  EXPECT_TRUE(has_name_markers("Smith1-3 Jones2 "));
  // One marked name out of two is not enough.
  EXPECT_FALSE(has_name_markers("Smith1 and Jones"));

  const std::map<uint32_t, std::string> entries = {{1, "Univ A"}, {2, "Univ B"}};
  // Keys come out in first-seen order without repeats, and key 7, missing from the table, is
  // skipped.
  EXPECT_EQ(recover_affiliations({2, 1, 2, 7}, entries), (Names{"Univ B", "Univ A"}));
  EXPECT_TRUE(recover_affiliations({}, entries).empty());
  // An empty table gives nothing whatever the keys.
  EXPECT_TRUE(recover_affiliations({1}, {}).empty());
  // Two keys with the same text give it once.
  EXPECT_EQ(recover_affiliations({1, 2}, {{1, "Univ A"}, {2, "Univ A"}}), Names{"Univ A"});
}

}  // namespace
