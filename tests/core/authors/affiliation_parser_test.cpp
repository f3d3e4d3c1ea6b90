/*
 * Feeds text blocks to parse_affiliation_entries_seeded and checks the key-to-text map it returns
 * and its letters flag. The cases cover numbered keys in their printed forms, entries running over
 * several lines and what closes them, an unnumbered line held until a later key confirms or
 * replaces it, lettered lists, seeds that open an entry before the text starts, and the trace
 * written to standard error when AFFIL_DEBUG is set.
 */
#include "authors/affiliation_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "env_var.h"

namespace {

using namespace vantorel::authors;
using Map = std::map<uint32_t, std::string>;

// Entries 1 to `n` as numbered institution lines, one a line.
std::string numbered(int n) {
  // Line k reads "k Department k, University of Oslo"; numbered_map(n) holds what the parser
  // should read from numbered(n), key k to the line without its key.
  std::string s;
  for (int k = 1; k <= n; ++k) s += std::to_string(k) + " Department " + std::to_string(k) + ", University of Oslo\n";
  return s;
}

Map numbered_map(int n) {
  Map m;
  for (int k = 1; k <= n; ++k) m[k] = "Department " + std::to_string(k) + ", University of Oslo";
  return m;
}

// Takes the map by value, so each case extends its own copy.
Map with(Map m, uint32_t key, const std::string& text) {
  m[key] = text;
  return m;
}

// Worked outcomes: after entries 1 to 11, "1 2" joins into key 12; after 1 to 5, a short line
// keyed 3 is not the next key and is appended to entry 5; after 1 to 3, an institution line keyed
// 5 opens entry 5 while one keyed 9 is appended to entry 3.
TEST(AffiliationParser, NumberedEntries) {
  const struct {
    std::string text;
    Map want;
  } cases[] = {
      {"1 Department of Medicine, University of A\n2 School of Public Health, University of B\n",
       {{1, "Department of Medicine, University of A"}, {2, "School of Public Health, University of B"}}},
      {"1Department of Surgery, University of X", {{1, "Department of Surgery, University of X"}}},
      {"(1) Department of Surgery, University of X", {{1, "Department of Surgery, University of X"}}},
      {"a) 1 Department of Surgery, University of X", {{1, "Department of Surgery, University of X"}}},
      {"\u2022 1 Department of Surgery, University of X", {{1, "Department of Surgery, University of X"}}},
      // Split digits join into the next key only.
      {numbered(11) + "1 2Institute of Biology, City", with(numbered_map(11), 12, "Institute of Biology, City")},
      {"1 Introduction\n1.1 Background of it all\n", {}},
      // A short capitalised line is strong only as the next key.
      {numbered(2) + "3 Nordvik Marine Station", with(numbered_map(2), 3, "Nordvik Marine Station")},
      {numbered(5) + "3 Nordvik Marine Station",
       with(numbered_map(5), 5, "Department 5, University of Oslo 3 Nordvik Marine Station")},
      {numbered(3) + "9 Institute of Biology, City",
       with(numbered_map(3), 3, "Department 3, University of Oslo 9 Institute of Biology, City")},
      {numbered(3) + "5 Institute of Biology, City", with(numbered_map(3), 5, "Institute of Biology, City")},
      // Numbered lines without an institution give way to a list that names one.
      {"1 Aims, scope\n2 Methods, data\n1 Department of Surgery, University of X",
       {{1, "Department of Surgery, University of X"}}},
      {"1 Dept of A, Univ X 2Dept of B, Univ Y", {{1, "Dept of A, Univ X"}, {2, "Dept of B, Univ Y"}}},
      {"1: Department of A, Oslo; 2: Department of B, Bergen",
       {{1, "Department of A, Oslo"}, {2, "Department of B, Bergen"}}},
      // Page furniture and iD lines close the open entry.
      {"1 Department of Surgery, University of X\n2 Page 2 of 10\nOslo", {{1, "Department of Surgery, University of X"}}},
      {"1 Department of Surgery, University of X\n2 ORCID iD of the author\nOslo",
       {{1, "Department of Surgery, University of X"}}},
  };
  // Every case here reads without a seed and none yields a lettered list, even the one opening
  // with "a)".
  for (const auto& c : cases) {
    auto got = parse_affiliation_entries_seeded(c.text, std::nullopt);
    EXPECT_EQ(got.entries, c.want) << c.text;
    EXPECT_FALSE(got.letters) << c.text;
  }
}

// An entry runs on over lines until something closes it, such as an author note, a section head
// like Abstract, or a mail address; Abstract before the list does not stop it, while a list after
// Contents yields nothing.
TEST(AffiliationParser, OpenEntriesAndTheirEnds) {
  const struct {
    std::string text;
    Map want;
  } cases[] = {
      {"1 Department of Surgery,\nUniversity of X\n", {{1, "Department of Surgery, University of X"}}},
      // A finished entry of 40 bytes takes no more text, unless its last word is an abbreviation.
      {"1 Department of Surgery, Nordvik Hospital.\nOslo\n", {{1, "Department of Surgery, Nordvik Hospital."}}},
      {"1 Department of Surgery, Nordvik Hospital, 5 Main St.\nOslo\n",
       {{1, "Department of Surgery, Nordvik Hospital, 5 Main St. Oslo"}}},
      {"1 Department of Surgery, University of X\n* These authors contributed equally\nto this work\n",
       {{1, "Department of Surgery, University of X"}}},
      {"1 Department of Surgery, University of X\nAbstract\n2 School of Y, City", {{1, "Department of Surgery, University of X"}}},
      {"Abstract\n1 Department of Surgery, University of X", {{1, "Department of Surgery, University of X"}}},
      {"Contents\n1 Department of Surgery, University of X", {}},
      {"1 Department of Surgery, University of X\nanna@uni.no\nOslo", {{1, "Department of Surgery, University of X"}}},
      // Inline keys inside a continued line.
      {"1 Department of Surgery, University of X,\nOslo 2Department of Biology, University of Y",
       {{1, "Department of Surgery, University of X, Oslo"}, {2, "Department of Biology, University of Y"}}},
      {"1 Department of Surgery, University of X\nOslo; 2: Department of Biology, University Y",
       {{1, "Department of Surgery, University of X Oslo"}, {2, "Department of Biology, University Y"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_affiliation_entries_seeded(c.text, std::nullopt).entries, c.want) << c.text;
}

// Entries 1 and 2 are followed by an unnumbered institution line, which the parser holds as a
// provisional entry 3.
TEST(AffiliationParser, ProvisionalEntries) {
  const std::string head =
      "1 Department of Surgery, University of X.\n"
      "2 Department of Oceanography, University of Tromsø, Tromsø, Norway.\n"
      "Nordvik Polar Institute, Department of Oceanography, Tromsø, Norway\n";
  const std::string third = "Nordvik Polar Institute, Department of Oceanography, Tromsø, Norway";
  // A later key 4 confirms it as entry 3.
  auto confirmed = parse_affiliation_entries_seeded(head + "4 School of Y, City", std::nullopt).entries;
  EXPECT_EQ(confirmed.size(), 4u);
  EXPECT_EQ(confirmed[3], third);
  // A printed key 3 replaces it, leaving three entries.
  auto replaced = parse_affiliation_entries_seeded(head + "3 School of Y, City", std::nullopt).entries;
  ASSERT_EQ(replaced.size(), 3u);
  EXPECT_EQ(replaced[3], "School of Y, City");
  // Nothing to confirm it: it stays.
  EXPECT_EQ(parse_affiliation_entries_seeded(head, std::nullopt).entries.at(3), third);
}

TEST(AffiliationParser, LetterEntries) {
  // Two letters in sequence set letters and map a to 1 and b to 2.
  auto two = parse_affiliation_entries_seeded("a Department of X, University Y\nb Department of Z, University W", std::nullopt);
  EXPECT_TRUE(two.letters);
  EXPECT_EQ(two.entries, (Map{{1, "Department of X, University Y"}, {2, "Department of Z, University W"}}));
  // A lone lettered line is no list: no entries and letters false.
  auto one = parse_affiliation_entries_seeded("a Department of X, University Y", std::nullopt);
  EXPECT_FALSE(one.letters);
  EXPECT_TRUE(one.entries.empty());
  // A glued first letter must name an institution; later letters must follow in order.
  EXPECT_TRUE(parse_affiliation_entries_seeded("aSmith Jones, Oslo\nbBrown Green, Bergen", std::nullopt).entries.empty());
  EXPECT_TRUE(
      parse_affiliation_entries_seeded("a Department of X, University Y\nc Department of Z, University W", std::nullopt)
          .entries.empty());
}

TEST(AffiliationParser, Seeds) {
  // The seed's first value is the key of an entry open before the text starts, so the unkeyed
  // first line lands in entry 4 and key 5 follows.
  const AffiliationSeed digit{4, true, false};
  EXPECT_EQ(parse_affiliation_entries_seeded("Oslo, Norway\n5 Department of B, University of C", digit).entries,
            (Map{{4, "Oslo, Norway"}, {5, "Department of B, University of C"}}));
  // Even with empty text the digit seed keeps key 4 with empty text, while the seed whose last
  // value is true gives nothing.
  EXPECT_EQ(parse_affiliation_entries_seeded("", digit).entries, (Map{{4, ""}}));
  EXPECT_TRUE(parse_affiliation_entries_seeded("", AffiliationSeed{1, true, true}).entries.empty());
  // A closed seed takes no continuation.
  EXPECT_EQ(parse_affiliation_entries_seeded("Oslo, Norway", AffiliationSeed{4, false, false}).entries, (Map{{4, ""}}));
  // No seed and no text give no entries and no letters.
  auto none = parse_affiliation_entries_seeded("", std::nullopt);
  EXPECT_TRUE(none.entries.empty());
  EXPECT_FALSE(none.letters);
}

TEST(AffiliationParser, Diagnostics) {
  // With AFFIL_DEBUG set through EnvVar, the parser writes a trace line to standard error for each
  // letter entry it weighs; the test captures it and compares it whole.
  vantorel::test::EnvVar debug("AFFIL_DEBUG", "");
  testing::internal::CaptureStderr();
  (void)parse_affiliation_entries_seeded("a Department of X, University Y", std::nullopt);
  // The trace shows the lone letter entry passing every check, although LetterEntries shows the
  // parse still returns no entries for it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [affil] letter 1 glued=false ok=true sequential=true glued_ok=true :: \"Department of X, University Y\"\n");
}

}  // namespace
