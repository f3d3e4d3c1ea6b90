// The reference usage of the structure record, as `vt-inspect structure` prints it, on
// numbered, superscript and author-year fixtures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspect_tool.h"
#include "util/json.h"

namespace vantorel {
namespace {

// Only the crosscheck.references part of the structure JSON is returned.
Json references_of(const std::string& fixture) {
  return test::inspect_json("structure", fixture)["crosscheck"]["references"];
}

// The `cited` counts are collected in list order, one per entry.
std::vector<uint32_t> cited_counts(const Json& refs) {
  std::vector<uint32_t> out;
  for (const auto& r : refs["references"]) out.push_back(r["cited"].get<uint32_t>());
  return out;
}

TEST(RefUsage, NumberedFixture) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const Json refs = references_of("article-2col.pdf");
  EXPECT_TRUE(refs["available"].get<bool>());
  // Every one of the 12 entries is cited exactly once, and none is uncited.
  EXPECT_EQ(refs["total"], 12);
  EXPECT_EQ(refs["uncited"], Json::array());
  EXPECT_EQ(cited_counts(refs), std::vector<uint32_t>(12, 1));
  // "(grant NF-2041)" of the funding line names no entry.
  EXPECT_EQ(refs["citationsWithoutMatch"], 1);
  ASSERT_EQ(refs["unmatchedCitations"].size(), 1u);
  EXPECT_NE(refs["unmatchedCitations"][0]["snippet"].get<std::string>().find("NF-2041"), std::string::npos);
  const Json& first = refs["references"][0];
  // The first mention is located on page 1 with a real box (w > 0). The entry's own place is on
  // page 4, and its snippet is the entry's title.
  EXPECT_EQ(first["mentions"][0]["page"], 1);
  EXPECT_GT(first["mentions"][0]["w"].get<double>(), 0);
  EXPECT_NE(first["mentions"][0]["snippet"].get<std::string>().find("daily functioning"), std::string::npos);
  EXPECT_FALSE(first["authors"].get<std::string>().empty());
  EXPECT_FALSE(first["printed"].get<std::string>().empty());
  EXPECT_EQ(first["bib"]["snippet"], first["title"]);
  EXPECT_EQ(first["bib"]["page"], 4);

  // The second numbered fixture leaves entry 7 uncited. `uncited` holds printed numbers.
  EXPECT_EQ(references_of("article-2col-cites.pdf")["uncited"], Json::array({7}));
}

TEST(RefUsage, SuperscriptFixture) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const Json refs = references_of("cite-superscript.pdf");
  // Entry 8 is the only uncited one. Every superscript found a matching entry.
  EXPECT_EQ(refs["uncited"], Json::array({8}));
  EXPECT_EQ(refs["references"][1]["cited"], 2) << "the raised 2 of cm² counts here";
  EXPECT_EQ(refs["citationsWithoutMatch"], 0);
}

TEST(RefUsage, AuthorYearFixture) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const Json refs = references_of("refs-author-year.pdf");
  // The list has 25 entries, of which these 15 are uncited.
  EXPECT_EQ(refs["total"], 25);
  EXPECT_EQ(refs["uncited"], Json::array({2, 3, 5, 6, 7, 9, 10, 12, 14, 17, 18, 19, 20, 23, 25}));
  EXPECT_EQ(refs["citationsWithoutMatch"], 0);
  // Organisations are linked by their markers (a box), the others found in the page text (none).
  const auto& list = refs["references"];
  EXPECT_EQ(list[14]["mentions"][0]["snippet"], "Northland Health Survey Group, 2019");
  EXPECT_EQ(list[23]["mentions"][0]["snippet"], "World Commuting Forum, 2020");
  EXPECT_GT(list[14]["mentions"][0]["w"].get<double>(), 0);
  // A mention found in page text carries a zero width, unlike a marker mention such as list[14]'s.
  EXPECT_EQ(list[3]["mentions"][0]["w"], 0);
  EXPECT_NE(list[3]["mentions"][0]["snippet"].get<std::string>().find("Dubois, 2016"), std::string::npos);
}

}  // namespace
}  // namespace vantorel
