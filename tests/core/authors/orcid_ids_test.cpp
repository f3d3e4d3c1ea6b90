// ORCID iDs found in page texts and links, with the text around each.
#include <gtest/gtest.h>

#include "authors/orcid_ids.h"

namespace vantorel::orcid_ids {
namespace {

std::vector<std::string> ids_of(const std::vector<Candidate>& cs) {
  std::vector<std::string> out;
  for (const auto& c : cs) out.push_back(c.orcid + (c.from_link ? " link" : " text") + " p" + std::to_string(c.page));
  return out;
}

TEST(orcid_ids, TextCandidates) {
  const std::string p1 =
      "Ann Lee 0000-0002-1825-\n 0097 (AL); Bo Chen 0000-0002-1694-233x; other 0001-0002-1825-0093, "
      "wrong 0000-0002-1825-0098, id 0009-0001-2345-6786";
  const std::string p2 = "again 0000-0002-1825-0097 and 0000-0003-1415-9269";
  const pages::Texts texts = {{1, p1}, {2, p2}};
  const auto got = text_candidates(texts);
  EXPECT_EQ(ids_of(got), (std::vector<std::string>{"0000-0002-1825-0097 text p1", "0000-0002-1694-233X text p1",
                                                    "0009-0001-2345-6786 text p1", "0000-0003-1415-9269 text p2"}));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].before, "Ann Lee ");
  EXPECT_EQ(got[0].after, " (AL); Bo Chen 0000-0002-1694-233x; other 0001-0002-1825-0093, wrong 0000-0002-1");
  EXPECT_EQ(got[3].before, "again 0000-0002-1825-0097 and ");
}

TEST(orcid_ids, TextCandidateContextCutByCharacters) {
  std::string before;
  for (int i = 0; i < 301; ++i) before += "é";
  before += " ";
  const std::string text = before + "0000-0002-1825-0097 " + std::string(80, 'a');
  const auto got = text_candidates({{3, text}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].before, before.substr(4));  // 300 characters, not bytes
  EXPECT_EQ(got[0].after, " " + std::string(79, 'a'));
}

TEST(orcid_ids, LinkCandidates) {
  // One line at t 100: a name left of the link, a mark right of it; a run far below.
  const std::vector<pdf::TextRun> runs = {{"iD", 60, 100, 5, 10}, {"Ann Lee", 10, 100, 30, 10},
                                          {"far below", 10, 200, 30, 10}, {"a", 41, 104, 3, 6}};
  const pages::Runs page_runs = {{2, &runs}};
  const std::vector<Candidate> skip = {{"0000-0002-1694-233X", "", "", 1, false}};
  const std::vector<pdf::OrcidLink> links = {
      {"0000-0002-1825-0097", 2, 45, 101, 8, 8},
      {"0000-0002-1825-0097", 2, 45, 101, 8, 8},  // the same iD again
      {"0000-0002-1694-233X", 2, 45, 101, 8, 8},  // written in the text already
      {"0000-0002-1825-0098", 2, 45, 101, 8, 8},  // wrong check character
      {"0001-0002-1825-0093", 2, 45, 101, 8, 8},  // another prefix
      {"0000-0003-1415-9269", 5, 45, 101, 8, 8},  // a page without runs
      {"0009-0001-2345-6786", 2, 0, 101, 4, 8},   // nothing to its left
  };
  const auto got = link_candidates(links, page_runs, skip);
  EXPECT_EQ(ids_of(got), (std::vector<std::string>{"0000-0002-1825-0097 link p2", "0009-0001-2345-6786 link p2"}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].before, "Ann Lee a");
  EXPECT_EQ(got[0].after, "iD");
  EXPECT_EQ(got[1].before, "");
  EXPECT_EQ(got[1].after, "Ann Lee a iD");
}

}  // namespace
}  // namespace vantorel::orcid_ids
