// The first authors card, from the byline as the page reading gave it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authors/authors.h"
#include "native/parsed.h"

namespace {

using namespace vantorel;
using Strings = std::vector<std::string>;

TEST(AuthorsCard, NamesWithoutHonorificsAndDegrees) {
  parsed::Byline b;
  b.found = true;
  // Of the three entries only two keep a name: Jane loses Prof. and PhD, Ada keeps Sir because it
  // sits in the surname, and the third holds nothing but a title and degrees, so native_card drops
  // it.
  b.authors = {
      {{"Prof.", "Jane"}, "Doe PhD", {"Department of A, University X"}, true},
      // Honorifics count in the given names only; degrees in both.
      {{"Dr", "Ada"}, "Sir Lovelace MD", {}, false},
      {{"Dr.", "MSc"}, "PhD", {"Department of A, University X"}, false},
  };
  b.affiliations = {"Department of A, University X", "Institute B"};
  const authors::AuthorUsage card = authors::native_card(b);
  ASSERT_EQ(card.authors.size(), 2u);
  EXPECT_EQ(card.authors[0].name, "Jane Doe");
  // Each author keeps the affiliations the byline gave that entry.
  EXPECT_EQ(card.authors[0].affiliations, Strings{"Department of A, University X"});
  EXPECT_TRUE(card.authors[0].corresp);
  // No iD was read from the byline, so orcid stays empty.
  EXPECT_FALSE(card.authors[0].orcid);
  EXPECT_EQ(card.authors[1].name, "Ada Sir Lovelace");
  EXPECT_FALSE(card.authors[1].corresp);
  EXPECT_EQ(card.affiliations, b.affiliations);
  // A card read from the byline is available but not verified.
  EXPECT_TRUE(card.available);
  EXPECT_FALSE(card.verified);
}

TEST(AuthorsCard, AvailableOnlyWithSomethingRead) {
  parsed::Byline none;
  none.affiliations = {"Department of A, University X"};
  // With found false, the byline's affiliations are not copied either.
  const authors::AuthorUsage empty = authors::native_card(none);  // no author found
  EXPECT_TRUE(empty.authors.empty());
  EXPECT_TRUE(empty.affiliations.empty());
  EXPECT_FALSE(empty.available);

  parsed::Byline degrees_only;
  degrees_only.found = true;
  degrees_only.authors = {{{"Dr"}, "PhD", {}, false}};
  const authors::AuthorUsage nobody = authors::native_card(degrees_only);
  EXPECT_TRUE(nobody.authors.empty());
  EXPECT_FALSE(nobody.available);
  // Affiliations alone make the card available even when no author name survives.
  degrees_only.affiliations = {"Institute B"};
  EXPECT_TRUE(authors::native_card(degrees_only).available);
}

}  // namespace
