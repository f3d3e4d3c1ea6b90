// Name-and-year citations: whole-name markers linked to entries, and surnames with their
// year found in the page texts.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crosscheck/author_year.h"

namespace vantorel::crosscheck::author_year {
namespace {

using Numbers = std::vector<uint32_t>;

// A marker on page index + 1, so that its mention tells which marker it came from.
bib::CitationMarker marker(std::string text, uint64_t index = 0) {
  return {std::move(text), {}, "context", bib::Place{static_cast<uint32_t>(index + 1), 0.1f, 0.2f, 0.3f, 0.04f}, index};
}

// The number each marker linked, in marker order (0 for none).
Numbers linked(const std::vector<std::string>& texts, const std::vector<NameItem>& names,
               const std::set<uint32_t>& cited = {}) {
  std::vector<bib::CitationMarker> markers;
  for (const auto& t : texts) markers.push_back(marker(t, markers.size()));
  MentionMap mentions;
  const auto matched = link_markers(markers, names, cited, mentions);
  Numbers out(texts.size(), 0);
  for (const auto& [number, list] : mentions)
    for (const auto& m : list) out[m.page - 1] = number;
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(matched.contains(i), out[i] != 0) << texts[i];
  return out;
}

TEST(AuthorYear, MarkersLinkWholeNames) {
  const NameItem who20{0, {"World Health Organization"}, 2020};
  const NameItem who20b{1, {"World Health Organization"}, 2020};
  const NameItem acronym{2, {"WHO"}, std::nullopt};
  const NameItem lee{3, {"Lee"}, 2015};
  struct Case {
    std::vector<std::string> markers;
    std::vector<NameItem> names;
    std::set<uint32_t> cited;
    Numbers numbers;
  };
  const Case cases[] = {
      // A second marker links the next such entry, a third none.
      {{"(World Health Organization, 2020)", "(World Health Organization, 2020)", "(World Health Organization, 2020)"},
       {who20, who20b},
       {},
       {1, 2, 0}},
      {{"(World Health Organization, 2020)"}, {who20, who20b}, {0}, {2}},  // cited entries are not linked again
      {{"(WHO, 2020)"}, {who20}, {}, {1}},
      {{"(World Health Organization, 2020)"}, {acronym}, {}, {3}},
      {{"(World Health Organization, 2010)"}, {who20}, {}, {0}},
      {{"(Lee, 2015)"}, {lee}, {}, {0}},
      {{"(Lee Group, 2015)"}, {lee}, {}, {4}},  // two words holding the whole name
      {{"(Health, 2020)"}, {who20}, {}, {0}},   // one capitalised word must be the name's last word
      {{"(Organization 2020)"}, {who20}, {}, {1}},
      {{"(World Health Organization, 2020b)"}, {who20, who20b}, {}, {2}},
      {{"(World Health Organization, 2020c)"}, {who20, who20b}, {}, {1}},
      {{"(Ministry of Health, no date)"}, {who20}, {}, {0}},
  };
  for (const auto& c : cases) EXPECT_EQ(linked(c.markers, c.names, c.cited), c.numbers) << c.markers.front();
}

TEST(AuthorYear, MarkerMentionAndMerge) {
  MentionMap mentions;
  mentions[1].push_back({"numbered"});
  const auto matched = link_markers({marker("(Northland Health Survey Group, 2019a)", 7)},
                                    {{0, {"Northland Health Survey Group"}, 2019}}, {}, mentions);
  EXPECT_EQ(matched, (std::set<uint64_t>{7}));
  ASSERT_EQ(mentions[1].size(), 2u);
  EXPECT_EQ(mentions[1][1].snippet, "Northland Health Survey Group, 2019");
  EXPECT_EQ(mentions[1][1].page, 8u);
  EXPECT_FLOAT_EQ(mentions[1][1].w, 0.3f);
  EXPECT_TRUE(link_markers({marker("(Smith et al., 2010)")}, {}, {}, mentions).empty());
}

struct Found {
  uint32_t page = 0;
  std::string snippet;
};

std::optional<Found> search(const pages::Texts& texts, const SurnameItem& item, std::optional<uint32_t> list_page = {},
                            const pages::Runs& runs = {}) {
  MentionMap mentions;
  search_pages(list_page, runs, texts, {item}, {}, mentions);
  if (mentions.empty()) return std::nullopt;
  EXPECT_EQ(mentions.size(), 1u);
  EXPECT_EQ(mentions.begin()->first, item.index + 1);
  EXPECT_EQ(mentions.begin()->second.size(), 1u) << "one mention per entry";
  return Found{mentions.begin()->second[0].page, mentions.begin()->second[0].snippet};
}

TEST(AuthorYear, PageTextsFindSurnameAndYear) {
  struct Case {
    const char* surname;
    std::string text;
    std::optional<uint32_t> year;
    std::string snippet;  // empty: not found
  };
  const Case cases[] = {
      {"Smith", "Light at night was studied before (Smith et al., 2010).", 2010,
       "Light at night was studied before ( Smith et al., 2010"},
      {"Smith", "as SMITH and colleagues showed in 2009", 2010, "as SMITH and colleagues showed in 2009"},
      {"Smith", "Smith (2011b) found", 2010, "Smith (2011b"},
      {"Smith", "Smith (2012) found", 2010, ""},
      {"Smith", "Smith, whose many later studies were reviewed in 2010", 2010, ""},  // too far apart
      {"Smith", "Smith 1998 and others", std::nullopt, "Smith 1998"},
      {"Smith", "Smith 214 (2010) found", 2010, "Smith (2010"},  // a stray line number inside the match
      // Spaces lost or a line break between: only the compact search, on folds of 4 bytes or more.
      {"Smith", "Smithetal.2010 showed", 2010, "Smith"},
      {"Smith", "Smith et al.\n2010", 2010, "Smith"},
      {"Lee", "Lee et al.\n2010", 2010, ""},
      {"Lee", "Leeetal.2010", 2010, ""},
      {"Smith", "Blacksmith 2010", 2010, "Smith"},  // the compact search knows no word bounds
      // A surname's pattern characters are literal.
      {"O.Li", "as OxLi (2010)", 2010, ""},
      {"O.Li", "as O.Li (2010)", 2010, "as O.Li (2010"},
  };
  for (const auto& c : cases) {
    const auto found = search({{2, c.text}}, {c.surname, 4, c.year});
    EXPECT_EQ(found ? found->snippet : "", c.snippet) << c.text;
    EXPECT_EQ(found ? found->page : 2u, 2u);
  }
}

TEST(AuthorYear, PagesBeforeTheListAndTheirRuns) {
  const SurnameItem smith{"Smith", 0, 2010};
  const pages::Texts texts = {{1, "nothing here"}, {2, "as Smith (2010) showed"}, {3, "Smith J (2010) Light."}};
  EXPECT_EQ(search(texts, smith)->page, 2u) << "the first page with a match";
  EXPECT_FALSE(search(texts, smith, 2u)) << "pages from the list page on are not searched";
  const pages::Texts late = {{3, "Smith J (2010) Light."}};
  EXPECT_EQ(search(late, smith)->page, 3u) << "every page without a list page";

  // The run text follows the page text; its hyphen markers are healed, and a later run list wins.
  const std::vector<pdf::TextRun> split = {{"as Smi\u0002", 0, 0, 0, 0}, {"th (2010)", 0, 0, 0, 0}};
  const std::vector<pdf::TextRun> other = {{"nothing", 0, 0, 0, 0}};
  EXPECT_EQ(search({{1, ""}}, smith, {}, {{1, &split}})->snippet, "as Smith (2010");
  EXPECT_FALSE(search({{1, ""}}, smith, {}, {{1, &split}, {1, &other}}));
  EXPECT_FALSE(search({{1, ""}}, smith, {}, {{2, &split}})) << "runs of a page without a text";
}

TEST(AuthorYear, CitedEntriesAreNotSearched) {
  MentionMap mentions;
  search_pages({}, {}, {{1, "Smith 2010"}}, {{"Smith", 0, 2010}, {"Smith", 1, 2010}}, {0}, mentions);
  ASSERT_EQ(mentions.size(), 1u);
  EXPECT_EQ(mentions.begin()->first, 2u);
}

}  // namespace
}  // namespace vantorel::crosscheck::author_year
