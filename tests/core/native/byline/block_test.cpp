/*
 * Tests the line-level predicates the byline block reader is built from. clean_line strips contact
 * details and role notes; not_byline and name_like judge whether a line can hold author names; the
 * marker checks find superscript keys; join_block_full merges a block of lines into one byline
 * text. Each test walks a case table, echoing the input on failure. The last test checks the
 * stderr trace written once BYLINE_DEBUG is set.
 */
#include "native/byline/block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env_var.h"

namespace {

using namespace vantorel::native::byline::block;

// Returns a line of exactly n words, e.g. words(3) is "Ann Lee Lee", to probe the word-count
// limit.
std::string words(int n) {
  std::string s = "Ann";
  for (int i = 1; i < n; ++i) s += " Lee";
  return s;
}

TEST(BylineLines, CleanLine) {
  const struct {
    const char* line;
    const char* want;
  } cases[] = {
      {"\u2022 Ann Lee1,2 (corresponding author)", "Ann Lee1,2"},
      {"Ann Lee, ann.lee@uni.no", "Ann Lee"},
      {"Ann Lee https://orcid.org/0000-0001-2345-6789", "Ann Lee"},
      {"Ann Lee (ORCID: 0000-0001-", "Ann Lee"},
      {"2345-6789) Bo Chen", "Bo Chen"},
      {"Ann Lee, E-mail: ann@uni.no", "Ann Lee"},
      {"Ann Lee \u2013 Department of Surgery, Uni X", "Ann Lee"},
      {"Ann Lee \u2013 Editor", "Ann Lee \u2013 Editor"},
      {"Department of A \u2013 Department of B", "Department of A \u2013 Department of B"},
      // The registry host is matched with literal dots.
      {"Ann Lee https://orcidXorg/0000-0001-2345-6789", "Ann Lee https://orcidXorg/"},
  };
  // An ORCID id cut after its first groups is dropped with its open parenthesis, and the next
  // line's leftover digits and closing parenthesis go too. A dash and the department after it are
  // cut from a name, but a dash before a plain word, or between two departments, stays.
  for (const auto& c : cases) EXPECT_EQ(clean_line(c.line), c.want) << c.line;
}

TEST(BylineLines, NotByline) {
  const struct {
    std::string line;
    bool want;
  } cases[] = {
      {"Department of Surgery", true},
      {"1 Cardiology Unit", true},
      {"1. Ann Lee", true},
      {"1 Ann Lee", false},
      {"Ann Lee, on behalf of the University Heart Group", false},
      {"Authors: Ann Lee", false},
      {"Note: Ann Lee", true},
      {words(40), false},
      {words(41), true},
      {"MD; Ann Lee", false},
      {"UCL; Ann Lee", true},
      {"Ann Lee <5%", true},
      {"a Ann Lee", true},
      {"1Ann Lee", true},
      {"1Ann Lee, 2Bo Chen", false},
      {"Ann Lee, Univ Oslo", true},
      {"", false},
  };
  // Boundaries pinned here: 40 words pass and 41 are rejected. A bare leading number before a name
  // passes, but before a unit word or with a dot it fails. A semicolon after a credential passes,
  // but after an acronym it fails. An empty line is not rejected.
  for (const auto& c : cases) EXPECT_EQ(not_byline(c.line), c.want) << c.line;
}

TEST(BylineLines, Markers) {
  for (const char* yes : {"Ann Lee*", "Ann Lee1", "Ann Lee MDa", "Ann Lee PhDab", "Lee A.1, Chen B.2", "Ann Lee (a)",
                          "Lee,1 Chen", "Ann Lee[1], Bo Chen[2]", "1 Ann Lee, 2 Bo Chen", "Ann Lee 1",
                          "Ann Lee 1, Bo Chen 2, Cy Diaz"})
    EXPECT_TRUE(has_markers(yes)) << yes;
  for (const char* no : {"COVID19 outcomes", "Ann Lee, Bo Chen", "Ann Lee PhD", "Ann Lee MD, Bo Chen", ""})
    EXPECT_FALSE(has_markers(no)) << no;

  EXPECT_TRUE(prefix_marked("1Ann Lee, 2Bo Chen"));
  EXPECT_TRUE(prefix_marked("aAnn Lee, bBo Chen"));
  EXPECT_FALSE(prefix_marked("eAnn Lee, iBo Chen"));  // e and i are no letter keys here
  // Only pieces carrying a marker are counted: the unmarked third name adds nothing.
  EXPECT_EQ(marked_names("Ann Lee1, Bo Chen2, Cy Diaz"), 2u);
  EXPECT_EQ(marked_names("Ann Lee, Bo Chen"), 0u);
}

TEST(BylineLines, CredentialWordsAndAcronyms) {
  for (const char* yes : {"PhD", "MDs", "PhDs", "FRCPc", "F.R.C.S.", "MBChB", "Ms", "md", "Dr"})
    EXPECT_TRUE(is_credential_word(yes)) << yes;
  // Matching ignores case and allows a plural s and dotted letters, yet Mrs and a credential with
  // extra capitals are refused.
  for (const char* no : {"Mrs", "Anna", "MDX", ""}) EXPECT_FALSE(is_credential_word(no)) << no;
  EXPECT_TRUE(acronym("UCL"));
  EXPECT_TRUE(acronym("NHS-UK"));
  // Ten capitals are refused as an acronym, while three capitals, or capitals joined by a hyphen,
  // pass; mixed case or a space fails.
  EXPECT_FALSE(acronym("NORDHEALTH"));
  EXPECT_FALSE(acronym("Ucl"));
  EXPECT_FALSE(acronym("UCL X"));
  EXPECT_TRUE(is_institution("Nordvik University Hospital"));
  EXPECT_FALSE(is_institution("hospital@nordvik.no"));
}

TEST(BylineLines, NameLike) {
  const struct {
    const char* line;
    bool want;
  } cases[] = {
      {"Ann Lee, Bo Chen and Cy Diaz", true},
      {"Authors: Ann Lee, Bo Chen", true},
      {"Smith AB, Jones CD, Brown EF, Green GH.", false},                // vancouver
      {"ANNETTE LEEWOOD", false},                                        // capitals
      {"with Ann Lee and Bo Chen", false},                               // first word
      {"van Vries Ann, Bo Chen", true},                                  // a particle may open it
      {"We thank Ann Lee.", false},                                      // sentence end
      {"Ann Lee, Bo Chen A.", true},                                     // an initial is no sentence end
      {"Ann Lee, Bo Chen, on behalf of the Heart Study Group", true},    // judged on the names
      {"Ann Lee, Bo Chen, Cy Diaz, Ed Fox, Gus Hale and Ivo Jahn Kell Lund Moe Nye Orr", false},  // not separated
      {"Ann Lee \u2020, Asha Rani Sharma \u2020 and Sang Soo Lee Kim", true},  // "and" parts names
      {"Oslo, Norway, Europe", false},                                   // addressy
      {"Ann", false},
      {"Ann Lee Bo", true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(name_like(c.line), c.want) << c.line;
}

TEST(BylineLines, NameListsAndMarkedPieces) {
  // At least three comma pieces are needed; a trailing comma or a piece such as "of Oslo" fails
  // the line, while a particle inside a name does not.
  EXPECT_TRUE(name_list_line("Ann Lee, Bo Chen, Cy Diaz"));
  EXPECT_TRUE(name_list_line("Ann Lee, Bo Chen, Cy"));
  EXPECT_FALSE(name_list_line("Ann Lee, Bo Chen, Cy,"));
  EXPECT_FALSE(name_list_line("Ann Lee, Bo Chen"));
  EXPECT_TRUE(name_list_line("Ann van der Berg, Bo Chen, Cy Diaz"));
  EXPECT_FALSE(name_list_line("Ann Lee, Bo Chen, of Oslo"));

  auto split = behalf_split("Ann Lee1 on behalf of the X Group");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first, "Ann Lee1");
  EXPECT_EQ(split->second, "the X Group");
  // A split needs names before the phrase; a line that opens with it gives nothing.
  EXPECT_FALSE(behalf_split("On behalf of the X Group"));

  EXPECT_TRUE(starts_with_marked_piece("Lee1, Bo Chen2, Cy Diaz3"));
  EXPECT_TRUE(starts_with_marked_piece("Lee1,2*;"));
  EXPECT_TRUE(starts_with_marked_piece("MD1, Bo Chen, Cy Diaz"));
  // A credential may open the first piece, but a marked word followed by a department fails.
  EXPECT_FALSE(starts_with_marked_piece("Xyz1, Department of X"));
  EXPECT_TRUE(one_marked_name("Ann van Lee1,2*"));
  EXPECT_FALSE(one_marked_name("Ann Lee1, Bo Chen2"));
  EXPECT_FALSE(one_marked_name("Ann Lee"));
  EXPECT_TRUE(lead_key_name("1 Ann Lee"));
  EXPECT_FALSE(lead_key_name("1 Cardiology Unit"));
  // A leading key counts only before a single person name, not before a unit or a list.
  EXPECT_FALSE(lead_key_name("1 Ann Lee, Bo Chen"));
}

TEST(BylineLines, JoinBlock) {
  using Texts = std::vector<std::string>;
  const struct {
    Texts lines;
    std::string joined;
    bool per_line;
  } cases[] = {
      {{"Ann Lee1", "Bo Chen2", "Cy Diaz3"}, "Ann Lee1, Bo Chen2, Cy Diaz3", true},
      {{"Ann Lee1, Bo Chen2", "Cy Diaz3"}, "Ann Lee1, Bo Chen2 Cy Diaz3", false},
      {{"Ann Lee1"}, "Ann Lee1", false},
      {{"Ann Smitha,b", "Bo Chenb", "Cy Diaz a"}, "Ann Smith a,b, Bo Chen b, Cy Diaz a", true},
      {{"Ann Smitha,b", "Bo Chenb"}, "Ann Smitha,b Bo Chenb", false},
      {{" Ann Lee1 0000-0001-2345-6789 ", "Bo Chen*"}, "Ann Lee1, Bo Chen*", true},
  };
  for (const auto& c : cases) {
    // per_line is true only for two or more lines that each hold one marked name. The lines are
    // then joined with commas, letter keys are split from the family name by a space, and ORCID
    // ids and outer spaces are dropped. Otherwise the lines are joined with single spaces.
    auto [joined, per_line] = join_block_full(c.lines);
    EXPECT_EQ(joined, c.joined);
    EXPECT_EQ(per_line, c.per_line) << c.joined;
  }
}

TEST(BylineLines, Diagnostics) {
  // Without BYLINE_DEBUG, a rejection writes nothing to stderr.
  testing::internal::CaptureStderr();
  (void)not_byline("Note: Ann Lee");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // For this scope each rejection prints its reason and the line, indented six spaces. name_like
  // prints its whole tally: for the Vancouver list all 8 of 8 words are capitalised and separated,
  // yet vancouver true makes it fail.
  vantorel::test::EnvVar debug("BYLINE_DEBUG", "");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(not_byline("Note: Ann Lee"));
  EXPECT_TRUE(not_byline("Department of Surgery"));
  EXPECT_FALSE(name_like("Smith AB, Jones CD, Brown EF, Green GH."));
  EXPECT_FALSE(name_like("with Ann Lee, Bo Chen, Cy Diaz"));  // an early return says nothing
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "      not_byline (colon) :: \"Note: Ann Lee\"\n"
            "      not_byline (field word / letter key / abbreviation: \"Department\") :: \"Department of Surgery\"\n"
            "      name_like false: capitalised 8/8 sentence_end false separated true vancouver true addressy false "
            "(pieces 4 thin 0) :: \"Smith AB, Jones CD, Brown EF, Green GH.\"\n");
}

}  // namespace
