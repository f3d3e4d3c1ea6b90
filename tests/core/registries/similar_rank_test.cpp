// Similar publications: the term cosine, clipping, and merging the registries' lists into one ranking.
#include <gtest/gtest.h>

#include <cmath>

#include "registries/similar_rank.h"

namespace vantorel {
namespace {

using similar::Publication;
using similar::Source;

// publication() takes no DOI, so the DOI is set afterwards. The work is built with no authors.
Publication work(Source source, std::string title, std::optional<std::string> doi = std::nullopt,
                 std::string abstract_text = "") {
  auto p = similar::publication(source, std::move(title), {}, abstract_text);
  p.doi = std::move(doi);
  return p;
}

std::vector<std::string> titles(const std::vector<Publication>& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.title);
  return out;
}

// The similarity is the cosine of term-count vectors. For example, "sleep sleep apnea" counts
// (2,1) and "sleep apnea" counts (1,1): the dot product is 3 and the norms are √5 and √2, giving
// 0.9487. Texts without shared terms, or with no terms at all, give 0. Each case is also checked
// with the arguments swapped.
TEST(similar_rank, SimilarityOfTermCounts) {
  struct Case {
    const char* a;
    const char* b;
    float want;
  } cases[] = {
      {"sleep sleep apnea", "sleep apnea", 3 / (std::sqrt(5.0f) * std::sqrt(2.0f))},  // 0.9487
      {"Sleep apnea in children", "Sleep apnea in children: a review", 3 / (std::sqrt(3.0f) * 2)},
      {"Sleep, apnoea and CPAP adherence", "sleep apnoea cpap adherence", 1},
      {"The study of 2020 results", "The study of 2020 results", 0},  // no terms at all
      {"The study of 2020 results", "study results", 0},
      {"", "sleep", 0},
      {"sleep", "apnea", 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(similar::similarity(c.a, c.b), c.want, 1e-6) << c.a << " | " << c.b;
    EXPECT_NEAR(similar::similarity(c.b, c.a), c.want, 1e-6) << "symmetric: " << c.a;
  }
  // Terms are lowercased and split at non-letters. Numbers are dropped, as is "in". Repeated words
  // are counted, so "covid-19" adds "covid" and "vaccines" counts 2.
  EXPECT_EQ(similar::terms("COVID-19 vaccines in 2021, vaccines"), (similar::Terms{{"covid", 1}, {"vaccines", 2}}));
}

TEST(similar_rank, ClipCollapsesThenCountsCharacters) {
  const std::string e_acute = "\u00e9";
  std::string of_1500, of_1501;
  // Each é is two bytes, so 1500 of them take 3000 bytes. clip must count characters, not bytes,
  // for this string to pass unchanged.
  for (int i = 0; i < 1500; ++i) of_1500 += e_acute;
  of_1501 = of_1500 + "z";
  EXPECT_EQ(similar::clip(of_1500), of_1500);
  EXPECT_EQ(similar::clip(of_1501), of_1500 + "\u2026");
  // Whitespace runs collapse to one space and both ends are trimmed before any counting.
  EXPECT_EQ(similar::clip("  a \n\n b\t c  "), "a b c");
  // After collapsing, the text is 1499 x's, a space and "y": 1501 characters. The cut at 1500
  // keeps that trailing space before the ellipsis.
  std::string spaced = std::string(1499, 'x') + "   \n  y";  // 1501 once collapsed
  EXPECT_EQ(similar::clip(spaced), std::string(1499, 'x') + " \u2026");
  EXPECT_EQ(similar::clip(""), "");
}

TEST(similar_rank, ReadWorksKeepThreeAuthors) {
  // publication keeps the first three authors, sets et_al when more were given, collapses the
  // abstract's whitespace and records the one source.
  auto six = similar::publication(Source::pubmed, "T", {"A", "B", "C", "D", "E", "F"}, " an \n abstract ");
  EXPECT_EQ(six.authors, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(six.et_al);
  EXPECT_EQ(six.abstract_text, "an abstract");
  EXPECT_EQ(six.sources, std::vector<Source>{Source::pubmed});
  auto three = similar::publication(Source::openalex, "T", {"A", "B", "C"}, "");
  EXPECT_EQ(three.authors.size(), 3u);
  EXPECT_FALSE(three.et_al);

  similar::Found found;
  found.publications.push_back(three);
  // to_json writes a missing year and DOI as null and writes the sources by their lowercase names.
  auto j = similar::to_json(found)["publications"][0];
  EXPECT_TRUE(j["year"].is_null());
  EXPECT_TRUE(j["doi"].is_null());
  EXPECT_EQ(j["sources"], Json::array({"openalex"}));
}

TEST(similar_rank, MergeDropsTheManuscriptKeepsItsReview) {
  // Titles equal to the manuscript's once normalised (case and a final full stop) are dropped. So
  // is a work with a blank title even when its abstract matches, and a work sharing no terms. The
  // review survives at 0.866, the same cosine as the second similarity case.
  auto merged = similar::merge("Sleep apnea in children", "",
                               {{work(Source::openalex, "Sleep Apnea in Children."),
                                 work(Source::openalex, "Sleep apnea in children: a review"),
                                 work(Source::openalex, " \n ", std::nullopt, "sleep apnea in children"),
                                 work(Source::openalex, "Gardening for pleasure")}});
  ASSERT_EQ(titles(merged), std::vector<std::string>{"Sleep apnea in children: a review"});
  EXPECT_NEAR(merged[0].similarity, 0.866f, 1e-3);
}

TEST(similar_rank, MergeJoinsDoiIgnoringCase) {
  const std::string manuscript = "Sleep apnea in older adults";
  auto oa = work(Source::openalex, "Apnea trends in adults", "10.1000/ABC", "short");
  oa.authors = {"First"};
  auto pm = work(Source::pubmed, "Apnoea trends among adults", "10.1000/abc", "a longer abstract");
  auto tie = work(Source::semantic_scholar, "Apnea trends: adults", "10.1000/Abc", "a longer abstrac!");
  // DOIs that differ only in case join the three works into one. The first entry's title, authors
  // and DOI stay, sources gather in list order, and the longest abstract wins. The abstract of pm
  // and of tie are both 17 characters, so tie, which comes earlier, keeps it.
  auto merged = similar::merge(manuscript, "", {{oa}, {tie}, {pm}});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].title, "Apnea trends in adults");
  EXPECT_EQ(merged[0].authors, std::vector<std::string>{"First"});
  EXPECT_EQ(merged[0].doi, "10.1000/ABC");
  EXPECT_EQ(merged[0].sources, (std::vector<Source>{Source::openalex, Source::semantic_scholar, Source::pubmed}));
  EXPECT_EQ(merged[0].abstract_text, "a longer abstrac!");  // equal length: the first longer one stays

  // The same normalised title joins whatever the DOIs; an entry without a DOI takes a later one,
  // and is then found by it.
  auto bare = work(Source::openalex, "CPAP adherence in adults");
  auto s2 = work(Source::semantic_scholar, "CPAP Adherence in Adults!", "10.2000/X");
  auto by_doi = work(Source::pubmed, "Adherence to CPAP", "10.2000/x");
  auto other_doi = work(Source::pubmed, "cpap adherence in adults", "10.3000/y");
  // bare has no DOI. s2 joins it by normalised title and gives it "10.2000/X". by_doi then joins
  // through that DOI, and other_doi joins by title despite its own different DOI.
  auto joined = similar::merge(manuscript, "cpap", {{bare}, {s2}, {by_doi, other_doi}});
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].doi, "10.2000/X");
  EXPECT_EQ(joined[0].sources, (std::vector<Source>{Source::openalex, Source::semantic_scholar, Source::pubmed}));
}

TEST(similar_rank, TheTwelveBestInMergeOrderOnTies) {
  std::vector<Publication> list;
  // Thirty distinct titles: the first five share two terms with the manuscript, the rest share
  // one.
  for (int i = 0; i < 30; ++i) {
    // Titles 0-4 share two terms with the manuscript, the rest one; all distinct.
    std::string title = (i < 5 ? "sleep apnea " : "sleep ") + std::string(1, static_cast<char>('a' + i % 26)) +
                        std::to_string(i) + "x";
    list.push_back(work(i % 2 ? Source::openalex : Source::pubmed, title));
  }
  // Only twelve survive, sorted by descending similarity with ties left in merge order. So the
  // five two-term titles and then titles 5 to 11 match the list exactly. An empty input gives an
  // empty ranking.
  auto merged = similar::merge("Sleep apnea", "", {list});
  ASSERT_EQ(merged.size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(merged[static_cast<size_t>(i)].title, list[static_cast<size_t>(i)].title);
  for (size_t i = 1; i < merged.size(); ++i) EXPECT_GE(merged[i - 1].similarity, merged[i].similarity);
  EXPECT_TRUE(similar::merge("Sleep apnea", "", {}).empty());
}

}  // namespace
}  // namespace vantorel
