// Which displays the text mentions, and the numbers unnumbered items take from label lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "article/display_mentions.h"

namespace vantorel::article {
namespace {

using Pairs = std::vector<std::pair<std::string, uint32_t>>;

Pairs mentions(std::string_view text, uint32_t bound = 100) {
  const MentionSet set = display_mention_pages({{1, text}}, bound);
  return {set.begin(), set.end()};
}

TEST(MentionPages, ListsRangesAndRomanNumbers) {
  struct Case {
    const char* text;
    Pairs want;
  };
  const Case cases[] = {
      {"as figures 1, 2–4 show", {{"figure", 1}, {"figure", 2}, {"figure", 4}}},
      {"see figures 2 to 4", {{"figure", 2}, {"figure", 3}, {"figure", 4}}},
      {"Figs. 2-4", {{"figure", 2}, {"figure", 3}, {"figure", 4}}},
      {"tables 1–30", {{"table", 1}, {"table", 30}}},
      {"Fig 3a and 5", {{"figure", 3}, {"figure", 5}}},
      {"Tables II and IV", {{"table", 2}, {"table", 4}}},
      {"TABLE XXXI and table IX", {{"table", 9}}},
      {"table iv, Figure VI", {}},
      {"Supplementary Figure 2", {{"figure", 2}}},
      {"FigS2", {{"figure", 2}}},
      {"Figure S 2", {}},
      {"Tab. 6 and fig.7", {{"figure", 7}, {"table", 6}}},
  };
  for (const Case& c : cases) EXPECT_EQ(mentions(c.text), c.want) << c.text;
}

TEST(MentionPages, StopsAtThePageBound) {
  const MentionSet set = display_mention_pages({{1, "Figure 1"}, {3, "Figure 3"}, {2, "Table 2"}}, 3);
  EXPECT_EQ(Pairs(set.begin(), set.end()), (Pairs{{"figure", 1}, {"table", 2}}));
  EXPECT_TRUE(display_mention_pages({{1, "Figure 1"}}, 1).empty());
}

ArticleDisplayItem item(std::string kind, uint32_t number, uint32_t page, float top = 0) {
  ArticleDisplayItem d;
  d.kind = std::move(kind);
  d.number = number;
  d.label = number ? (d.kind == "table" ? "Table " : "Figure ") + std::to_string(number) : "";
  d.page = page;
  d.t = top;
  return d;
}

struct Linked {
  std::string kind, label, caption;
  uint32_t number, page;
  bool operator==(const Linked&) const = default;
};

std::vector<Linked> linked(std::vector<ArticleDisplayItem> items, const pages::Texts& texts) {
  link_orphans(items, texts);
  std::vector<Linked> out;
  for (const auto& d : items) out.push_back({d.kind, d.label, d.caption, d.number, d.page});
  return out;
}

TEST(LinkOrphans, LabelLinesNameOrphansOnTheirPage) {
  // Two orphans, two labels: top to bottom in text order; a lower-case rest is no label;
  // a bare label takes the title line below it.
  const std::string page4 =
      "12 Figure 3: Flow of patients\nFigure 9 shows the rest\nFigure 4\nMean scores by visit\n";
  const auto got = linked({item("figure", 0, 4, 0.6f), item("figure", 0, 4, 0.1f), item("figure", 1, 2)},
                          {{4, page4}});
  EXPECT_EQ(got, (std::vector<Linked>{{"figure", "Figure 1", "", 1, 2},
                                      {"figure", "Figure 3", "Flow of patients", 3, 4},
                                      {"figure", "Figure 4", "Mean scores by visit", 4, 4}}));
}

TEST(LinkOrphans, NeighbourPagesTakeALabelOnlyFromASingleOrphan) {
  const pages::Texts texts{{7, "Table 2. Doses"}};
  EXPECT_EQ(linked({item("figure", 0, 6)}, texts), (std::vector<Linked>{{"table", "Table 2", "Doses", 2, 6}}));
  EXPECT_EQ(linked({item("figure", 0, 6), item("figure", 0, 8)}, texts).front().number, 0u);
  // Two orphans and one label on a page: no pairing, and the neighbours are not offered it.
  const auto got = linked({item("figure", 0, 7), item("figure", 0, 7), item("figure", 0, 8)}, texts);
  EXPECT_TRUE(std::ranges::all_of(got, [](const Linked& l) { return l.number == 0; }));
}

TEST(LinkOrphans, CarriedNumbersAreSkippedAndSupplementaryOrphansGo) {
  const pages::Texts texts{{3, "Figure 1. Again\nFigure S1. Extra panels"}, {5, "Table 1: Unused"}};
  // Figure 1 is carried, so the page-3 orphan takes the supplementary label and goes;
  // the numbered table is ordered before the unnumbered one.
  const auto got = linked({item("table", 0, 9), item("figure", 0, 3), item("figure", 1, 1), item("table", 2, 9)}, texts);
  EXPECT_EQ(got, (std::vector<Linked>{{"figure", "Figure 1", "", 1, 1},
                                      {"table", "Table 2", "", 2, 9},
                                      {"table", "", "", 0, 9}}));
}

}  // namespace
}  // namespace vantorel::article
