// Front-matter line cleaning, orphan-caption look-ups and mention numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "article/view_blocks.h"

namespace vantorel::article {
namespace {

// Builds a display item with only kind, number, page and top set; the orphan tests treat number 0
// as unnumbered.
ArticleDisplayItem item(std::string kind, uint32_t number, uint32_t page, float top = 0) {
  ArticleDisplayItem d;
  d.kind = std::move(kind);
  d.number = number;
  d.page = page;
  d.t = top;
  return d;
}

// An orphan figure caption, neither table nor supplementary, on the given page.
OrphanCaption orphan(uint32_t page, uint32_t number = 1) {
  return {.caption = "Figure", .number = number, .page = page, .is_table = false, .is_supplementary = false};
}

TEST(FrontBlocks, PageLinesAreTrimmedAndLoseMarginNumbers) {
  // A leading margin number is cut, a line holding only a number becomes an empty line, and spaces
  // and carriage returns are trimmed from both ends.
  EXPECT_EQ(front_page_lines("12 Key points\r\n  Highlights \n3\n"),
            (std::vector<std::string>{"Key points", "Highlights", ""}));
  EXPECT_EQ(front_page_lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
  // Only the first number goes: "2024" after "7" stays part of the text.
  EXPECT_EQ(front_page_lines("  7  2024 survey\r"), (std::vector<std::string>{"2024 survey"}));
  EXPECT_TRUE(front_page_lines("").empty());
}

TEST(FrontBlocks, LinkMatchesOnlyALoneAddress) {
  struct Case {
    const char* line;
    bool link;
  };
  // An address counts only as the whole line: http or https in any letter case, a doi prefix with
  // or without a space, or a www host with something after the dot.
  for (const Case c : {Case{"https://doi.org/10.1000/xyz", true}, Case{"HTTP://example.org", true},
                       Case{"doi: 10.1000/xyz.123", true}, Case{"DOI:10.1000/xyz", true}, Case{"www.journal.org/a", true},
                       Case{"See https://example.org", false}, Case{"https://example.org here", false},
                       Case{"ftp://example.org", false}, Case{"www.", false}}) {
    EXPECT_EQ(front_furniture::link_re().test(c.line), c.link) << c.line;
  }
}

TEST(FrontBlocks, LeadingKeyCutsTheLowerCasedKey) {
  // Spaces, the colon and the hyphen go, digits stay and letters are lower-cased.
  EXPECT_EQ(leading_key("Key Points: 1-2", 60), "keypoints12");
  // The limit counts characters, not bytes: "école" is five characters but six bytes in UTF-8.
  EXPECT_EQ(leading_key("ÉCOLE Normale", 5), "école");
  EXPECT_EQ(leading_key("", 60), "");
}

TEST(OrphanBlocks, LookupSetsAndPositions) {
  const std::vector<ArticleDisplayItem> items = {item("table", 2, 3), item("figure", 0, 4, 0.6f), item("figure", 5, 1),
                                                 item("figure", 0, 4, 0.2f), item("table", 0, 6), item("figure", 0, 4, 0.2f)};
  // Numbered items key as (is table, number), so figure 5 sorts before table 2; unnumbered items,
  // with number 0, are left out.
  EXPECT_EQ(numbered_item_keys(items), (std::set<ItemKey>{{false, 5}, {true, 2}}));
  EXPECT_EQ(*numbered_item_keys(items).begin(), (ItemKey{false, 5}));
  EXPECT_EQ(unnumbered_item_pages(items), (std::set<uint32_t>{4, 6}));

  const std::vector<size_t> on_page = unnumbered_items_on_page(items, 4);
  EXPECT_EQ(on_page, (std::vector<size_t>{1, 3, 5}));
  // Ordered by top: indexes 3 and 5, both at 0.2, keep their index order, then index 1 at 0.6.
  EXPECT_EQ(items_by_top(items, on_page), (std::vector<size_t>{3, 5, 1}));

  // An orphan on page 5 takes the unnumbered items of pages 4 and 6, in index order; one on page 3
  // finds them only on page 4.
  EXPECT_EQ(unnumbered_items_next_page(items, orphan(5)), (std::vector<size_t>{1, 3, 4, 5}));
  EXPECT_EQ(unnumbered_items_next_page(items, orphan(3)), (std::vector<size_t>{1, 3, 5}));
  EXPECT_TRUE(unnumbered_items_next_page(items, orphan(4)).empty());  // same page is no neighbour
  // Pages 1 and 3 hold only numbered items, so an orphan on page 2 gets none.
  EXPECT_TRUE(unnumbered_items_next_page(items, orphan(2)).empty());
}

TEST(OrphanBlocks, ChosenOrphansKeepTheirOrder) {
  const std::vector<OrphanCaption> orphans = {orphan(2, 1), orphan(3, 1), orphan(2, 4), orphan(7, 2)};
  const std::map<OrphanKey, size_t> chosen = {{{false, false, 1}, 1}, {{false, false, 4}, 2}, {{true, false, 2}, 3}};
  const std::set<size_t> positions = chosen_orphans(chosen);
  // chosen_orphans collects the mapped positions, and keep_chosen_orphans keeps the orphans at
  // those indexes in list order: orphan(3,1), orphan(2,4), orphan(7,2).
  EXPECT_EQ(positions, (std::set<size_t>{1, 2, 3}));
  const auto kept = keep_chosen_orphans(orphans, positions);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].page, 3u);
  EXPECT_EQ(kept[1].number, 4u);
  EXPECT_EQ(orphan_pages(orphans), (std::set<uint32_t>{2, 3, 7}));
  EXPECT_EQ(orphans_on_page(orphans, 2), (std::vector<size_t>{0, 2}));
}

TEST(OrphanBlocks, ItemOrderPutsNumberedBeforeUnnumberedInEachKind) {
  const std::vector<ArticleDisplayItem> items = {item("table", 0, 2), item("figure", 0, 9), item("table", 1, 5),
                                                 item("figure", 2, 1), item("figure", 0, 3), item("figure", 1, 8)};
  std::vector<std::tuple<std::string, uint32_t, uint32_t>> got;
  for (const auto& d : orphan_item_order(items)) got.emplace_back(d.kind, d.number, d.page);
  // Figures come before tables here; within a kind, numbered items go by number, then unnumbered
  // ones by page.
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, uint32_t, uint32_t>>{{"figure", 1, 8},
                                                                          {"figure", 2, 1},
                                                                          {"figure", 0, 3},
                                                                          {"figure", 0, 9},
                                                                          {"table", 1, 5},
                                                                          {"table", 0, 2}}));
}

TEST(OrphanBlocks, MentionNumbersFromRangesAndLists) {
  EXPECT_EQ(range_numbers(3, 3), (std::vector<uint32_t>{3}));
  EXPECT_EQ(range_numbers(2, 5), (std::vector<uint32_t>{2, 3, 4, 5}));
  EXPECT_TRUE(range_numbers(5, 2).empty());
  // The bounds are inclusive, so equal bounds give one number even at UINT32_MAX; a reversed range
  // gives none.
  EXPECT_EQ(range_numbers(UINT32_MAX, UINT32_MAX), (std::vector<uint32_t>{UINT32_MAX}));

  EXPECT_EQ(listed_numbers("1, 3 and 12b"), (std::vector<uint32_t>{1, 3, 12}));
  // A digit run is read two digits at a time, so "123" gives 12 and 3, and the letter in "12b" is
  // dropped.
  EXPECT_EQ(listed_numbers("123"), (std::vector<uint32_t>{12, 3}));
  EXPECT_EQ(listed_numbers("\u0663, 4"), (std::vector<uint32_t>{4}));  // an Arabic-Indic digit is not read
  EXPECT_TRUE(listed_numbers("none").empty());
}

}  // namespace
}  // namespace vantorel::article
