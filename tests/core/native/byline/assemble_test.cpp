/*
 * Feeds assemble author names paired with affiliation texts and checks the byline it builds. Each
 * name splits into given words and one family word. Affiliations enter the document list once per
 * normalised key while each author keeps its own wording, and found is set only when a real author
 * remains.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/byline/mod.h"

namespace {

using namespace vantorel;
using native::byline::assemble;
using Strings = std::vector<std::string>;

TEST(BylineAssemble, InstitutionsEnterOnceByTheirKey) {
  // Both texts reduce to one key, so the document list keeps only the first spelling.
  auto b = assemble({{"Ann Lee", {"Dept. of Surgery, Univ. A"}}, {"Bo Chen", {"dept of surgery univ"}}});
  EXPECT_EQ(b.affiliations, Strings{"Dept. of Surgery, Univ. A"});
  ASSERT_EQ(b.authors.size(), 2u);
  EXPECT_EQ(b.authors[1].affiliations, Strings{"dept of surgery univ"});
  EXPECT_TRUE(b.found);
  EXPECT_TRUE(b.keyed_affiliations.empty());

  // Pieces of one letter give both the empty key; a two-byte letter is a piece.
  EXPECT_EQ(assemble({{"A", {"A"}}, {"B", {"B"}}}).affiliations, Strings{"A"});
  EXPECT_EQ(assemble({{"A", {"\u00e9"}}, {"B", {"\u00f6"}}}).affiliations, (Strings{"\u00e9", "\u00f6"}));
}

TEST(BylineAssemble, NamesSplitAtTheLastWord) {
  // The doubled space leaves no empty given word; the blank name yields no author, yet its
  // affiliation still enters the list.
  auto b = assemble({{"Mara  de Lindqvist", {}}, {"Berg", {}}, {"   ", {"Nordvik Institute"}}});
  ASSERT_EQ(b.authors.size(), 2u);
  EXPECT_EQ(b.authors[0].given, (Strings{"Mara", "de"}));
  EXPECT_EQ(b.authors[0].family, "Lindqvist");
  EXPECT_TRUE(b.authors[1].given.empty());
  EXPECT_EQ(b.authors[1].family, "Berg");
  EXPECT_EQ(b.affiliations, Strings{"Nordvik Institute"});

  auto none = assemble({});
  EXPECT_FALSE(none.found);
  EXPECT_TRUE(none.authors.empty() && none.affiliations.empty());
  // A blank name alone leaves found false even with an affiliation attached.
  EXPECT_FALSE(assemble({{" ", {"X"}}}).found);
}

}  // namespace
