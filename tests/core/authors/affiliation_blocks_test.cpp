// Lists the parser reads as blocks of lines: glued letters, a labelled paragraph, initials
// keys, semicolon letter lists, runs of glued numeric and superscript keys.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "authors/affiliation_blocks.h"
#include "authors/affiliation_parser.h"

namespace {

using namespace vantorel::authors;
using Map = std::map<uint32_t, std::string>;

TEST(AffiliationBlocks, ListsReadAsBlocks) {
  const AffiliationSeed letter_seed{1, true, true};
  const struct {
    std::string text;
    std::optional<AffiliationSeed> seed;
    Map want;
    bool letters;
  } cases[] = {
      // Glued letters, under a label or at the head of a list.
      {"Affiliations: aDepartment of Surgery, University of X, City, bInstitute of Biology, University of Y, City",
       std::nullopt,
       {{1, "Department of Surgery, University of X, City"}, {2, "Institute of Biology, University of Y, City"}},
       true},
      // A glued "a" inside entry b neither starts an entry nor ends b.
      {"aDepartment of Surgery, University of X, City,\nbInstitute of Biology, aMedical Campus, University of Y",
       std::nullopt,
       {{1, "Department of Surgery, University of X, City"},
        {2, "Institute of Biology, aMedical Campus, University of Y"}},
       true},
      // Of two candidates for a letter, the first that names an institution.
      {"aSmith, bJones, aDepartment of X, City, bSchool of Y, Town", std::nullopt,
       {{1, "Department of X, City"}, {2, "School of Y, Town"}}, true},
      // One glued entry is no list: the labelled-block reader takes the line as one entry, and
      // the line the glued-letter reader looked at goes on with it.
      {"Affiliations: aDepartment of Surgery, University of X, City\nOslo, Norway", std::nullopt,
       {{1, "aDepartment of Surgery, University of X, City Oslo, Norway"}}, false},
      // A labelled single entry stays open for the lines after it.
      {"Affiliations: Department of Medicine, University of Z\nOslo, Norway", std::nullopt,
       {{1, "Department of Medicine, University of Z Oslo, Norway"}}, false},
      {"Affiliations\n1 Department of A, University X\n2 Department of B, University Y", std::nullopt,
       {{1, "Department of A, University X"}, {2, "Department of B, University Y"}}, false},
      // Initials keys, with or without a label; short pieces get no number.
      {"Department of X, University Y, City (JS, KL); Department of Z, University W, Town (EF)", std::nullopt,
       {{1, "Department of X, University Y, City (JS, KL)"}, {2, "Department of Z, University W, Town (EF)"}}, false},
      {"Department of X, University Y, City (JS, KL); Oslo (JS);\nDepartment of Z, University W, Town (EF)",
       std::nullopt,
       {{1, "Department of X, University Y, City (JS, KL)"}, {2, "Department of Z, University W, Town (EF)"}}, false},
      {"Department of X, University Y, City (MD, MPH); Department of Z, University W, Town (MD)", std::nullopt, {},
       false},
      // Initials further down, none in the block: the reader declines and its lines are read again.
      {"Institute of Science, City\na Department of A, City\nb Department of B, Town\n\nKeywords: sleep (JS, KL)",
       std::nullopt, {{1, "Department of A, City"}, {2, "Department of B, Town"}}, true},
      {"Affiliations: Department of X, University Y (Smith, Jones);\nDepartment of Z, University W (Brown, Green)",
       std::nullopt,
       {{1, "Department of X, University Y (Smith, Jones)"}, {2, "Department of Z, University W (Brown, Green)"}},
       false},
      // Semicolon letters end after a sentence once two semicolons are in; "d" is read on its own.
      {"a Department of X, City; b School of Y, Town;\nc Institute of Z, Place.\nd Faculty of W, Town", std::nullopt,
       {{1, "Department of X, City"}, {2, "School of Y, Town"}, {3, "Institute of Z, Place"}, {4, "Faculty of W, Town"}},
       true},
      // A letter seed's entry ends at the first semicolon.
      {"University of Oslo, Norway; b Department of Y, University Z; c Institute of W, City V", letter_seed,
       {{1, "University of Oslo, Norway"}, {2, "Department of Y, University Z"}, {3, "Institute of W, City V"}}, true},
      // A declining semicolon reader gives its lines back and keeps nothing it read.
      {"a Department of X, City; c School of Y, Town\nb Institute of Z, Place", std::nullopt,
       {{1, "Department of X, City; c School of Y, Town"}, {2, "Institute of Z, Place"}}, true},
      // Runs of glued numeric and superscript keys; a superscript key above 60 is passed over.
      {"1Department of A, Univ X 2Department of B, Univ Y", std::nullopt,
       {{1, "Department of A, Univ X"}, {2, "Department of B, Univ Y"}}, false},
      {"\u00b9Department of A, University X; \u00b2Institute B, University Y", std::nullopt,
       {{1, "Department of A, University X"}, {2, "Institute B, University Y"}}, false},
      {"\u00b9Department of A, University X; \u2077\u2077Institute B, University Y", std::nullopt,
       {{1, "Department of A, University X"}}, false},
      // The run takes the lines after it up to the next superscript key, which is read again.
      {"\u00b9Department of A, University X, \u00b2Institute B,\nUniversity Y, Town\n\u00b3School of C, City",
       std::nullopt,
       {{1, "Department of A, University X"}, {2, "Institute B, University Y, Town"}, {3, "School of C, City"}}, false},
      // Colon keys go by place, also after a dropped short piece.
      {"1: Dept of A; 2: Lab; 3: Dept of C", std::nullopt, {{1, "Dept of A"}, {3, "Dept of C"}}, false},
  };
  for (const auto& c : cases) {
    auto got = parse_affiliation_entries_seeded(c.text, c.seed);
    EXPECT_EQ(got.entries, c.want) << c.text;
    EXPECT_EQ(got.letters, c.letters) << c.text;
  }
}

TEST(AffiliationBlocks, InitialsWindow) {
  using affiliation::initials_keyed;
  EXPECT_TRUE(initials_keyed("Dept of X, Univ Y (JS, KL); Dept of Z (EF)"));
  EXPECT_TRUE(initials_keyed("Dept of X (Smith, Jones); Dept of Z (Brown, Green)"));
  EXPECT_FALSE(initials_keyed("Dept of X (Smith, Jones); Dept of Z"));
  EXPECT_FALSE(initials_keyed("Dept of X, Univ Y (MD, MPH)"));
  EXPECT_FALSE(initials_keyed("Dept of X, Univ Y"));
}

}  // namespace
