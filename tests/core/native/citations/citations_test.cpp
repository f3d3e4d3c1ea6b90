// Citation markers of the native reading and where the reference list starts on its page.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "line_table.h"
#include "native/citations.h"
#include "page_texts.h"

namespace vantorel::native::citations {
namespace {

using test::LineTable;

std::vector<std::string> texts_of(const std::vector<Marker>& markers) {
  std::vector<std::string> out;
  for (const auto& m : markers) out.push_back(m.text);
  return out;
}

// Prose lines down a single column, one per row from y = 0.1.
LineTable prose(const std::vector<std::string>& lines, float x0 = 0.1f, float x1 = 0.9f) {
  LineTable rows;
  // Each line is 0.02 below the last, starting at y 0.1, with height 0.011.
  for (size_t i = 0; i < lines.size(); ++i) rows.push_back({lines[i], x0, 0.1f + 0.02f * static_cast<float>(i), x1, 0.011f});
  return rows;
}

std::vector<Marker> read(const test::TablePages& doc, uint32_t n, const std::optional<ListStart>& start = std::nullopt,
                         const test::PageTexts& plain = {}) {
  // Forwards the runs, the plain texts, the optional list start and the entry count n.
  return markers(doc.runs(), plain.texts(), start, n, std::nullopt);
}

TEST(CitationMarkers, NoEntriesNoMarkers) {
  test::TablePages doc{{1, prose({"The trial was registered before it began [1] as required here."})}};
  // With zero entries nothing is read, while with three entries the "[1]" is found.
  EXPECT_TRUE(read(doc, 0).empty());
  EXPECT_EQ(texts_of(read(doc, 3)), std::vector<std::string>{"[1]"});
}

TEST(CitationMarkers, ColumnEdgesAndListHead) {
  test::TablePages doc{{1, prose({"One single column of running text for the edges."}, 0.2f)}};
  EXPECT_EQ(column_edges(doc.runs(), 1), std::vector<float>{0.2f});
  // A page with no rows gives a single edge at 0.0.
  EXPECT_EQ(column_edges(doc.runs(), 9), std::vector<float>{0.0f});
  const ListStart empty{.starts = {}, .page = 1};
  // The fourth argument is x and the fifth is y. With no start, or a start for another page, the
  // result is false.
  EXPECT_FALSE(in_list_head(std::nullopt, doc.runs(), 1, 0.5f, 0.5f));
  EXPECT_FALSE(in_list_head(empty, doc.runs(), 2, 0.5f, 0.5f));
  EXPECT_TRUE(in_list_head(empty, doc.runs(), 1, 0.05f, 0.0f));  // left of the edge: column 0
  const ListStart at_half{.starts = {{0, 0.5f}}, .page = 1};
  EXPECT_FALSE(in_list_head(at_half, doc.runs(), 1, 0.3f, 0.4f));
  // The start at y 0.5 is inclusive: a point at 0.4 is above the list and gives false, while one
  // at 0.5 gives true.
  EXPECT_TRUE(in_list_head(at_half, doc.runs(), 1, 0.3f, 0.5f));
}

// A two-column page: 12 rows a side, each citing its own number.
LineTable two_columns() {
  LineTable rows;
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 12; ++i) {
      // The left column holds citations 1 to 12 and the right holds 13 to 24, with tops 0.1 +
      // 0.05·i, so 0.10 to 0.65.
      const int n = side * 12 + i + 1;
      rows.push_back({"Words of a running line that cites [" + std::to_string(n) + "] for this",
                      side ? 0.55f : 0.1f, 0.1f + 0.05f * static_cast<float>(i), side ? 0.9f : 0.45f, 0.011f});
    }
  return rows;
}

std::vector<uint32_t> numbers_of(const std::vector<Marker>& markers) {
  std::vector<uint32_t> out;
  for (const auto& m : markers) out.insert(out.end(), m.numbers.begin(), m.numbers.end());
  return out;
}

TEST(CitationMarkers, ListPageKeepsWhatStandsBeforeTheList) {
  test::TablePages doc{{1, two_columns()}};
  const ListStart from = ListStart::from_entries(doc.runs(), 1, std::vector<bibliography::Entry>{
                                                                     {.text = "x", .page = 1, .l = 0.1f, .t = 0.58f},
                                                                     {.text = "y", .page = 1, .l = 0.1f, .t = 0.65f},
                                                                     {.text = "z", .page = 2, .l = 0.55f, .t = 0.1f}});
  // Only page 1 entries count, and only the first in each column, so the start is column 0 at
  // 0.58.
  ASSERT_EQ(from.starts, (std::vector<std::pair<uint8_t, float>>{{0, 0.58f}}));
  // Left rows above the start stay (tops 0.1 ... 0.55), every right row goes.
  EXPECT_EQ(numbers_of(read(doc, 30, from)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  const ListStart right{.starts = {{1, 0.32f}}, .page = 1};
  // All 12 left rows stay, plus the right rows with tops 0.10 to 0.30 above 0.32, which is 5 rows.
  EXPECT_EQ(numbers_of(read(doc, 30, right)).size(), 12u + 5u);
  const ListStart none{.starts = {}, .page = 1};
  // An empty start list on the page drops every marker on it.
  EXPECT_TRUE(read(doc, 30, none).empty());
  // Pages after the list page give nothing.
  test::TablePages later{{1, prose({"An early line of prose citing [2] and more."})},
                         {2, prose({"A later line of prose citing [3] and more."})}};
  EXPECT_EQ(numbers_of(read(later, 5, ListStart{.starts = {}, .page = 1})), std::vector<uint32_t>{});
  // A start at 0.9 keeps the page 1 line at 0.1, giving citation 2.
  EXPECT_EQ(numbers_of(read(later, 5, ListStart{.starts = {{0, 0.9f}}, .page = 1})), std::vector<uint32_t>{2});
}

TEST(CitationMarkers, RunningLinesAreDropped) {
  const std::string running = "Journal of Things [4] 2020";
  test::TablePages three{{1, prose({running})}, {2, prose({running})}, {3, prose({running})}};
  // A line repeated on all three pages is dropped. Repeated on two of three pages, both copies
  // stay. The short "Ab [4]" stays even on all three pages.
  EXPECT_TRUE(read(three, 5).empty());
  test::TablePages two{{1, prose({running})}, {2, prose({running})}, {3, prose({"Other words"})}};
  EXPECT_EQ(read(two, 5).size(), 2u);
  test::TablePages short_key{{1, prose({"Ab [4]"})}, {2, prose({"Ab [4]"})}, {3, prose({"Ab [4]"})}};
  EXPECT_EQ(read(short_key, 5).size(), 3u);
}

TEST(CitationMarkers, ParenthesisedNumbers) {
  struct Case {
    const char* line;
    uint32_t n;
    std::vector<std::string> want;
  } cases[] = {
      {"mean was 12.5 (1–3) in the group and more words here", 12, {}},
      {"a rise of 5% (1–3) in the group and more words here", 9, {"(1)", "(2)", "(3)"}},
      {"a rise of 5% (3 5) in the group and more words here", 9, {}},
      {"as found before (2, 40) in the group and more words", 30, {}},
      {"as found before (2, 4) and (7) in the group and more", 8, {"(2)", "(4)", "(7)"}},
      {"as found before (1) and (2) and (1) in the group", 2, {}},  // too few distinct numbers
  };
  // The ranges expand into one marker per number. An undashed "(3 5)", a number above the entry
  // count such as 40 over 30, and the 12.5 case give nothing.
  for (const Case& c : cases) EXPECT_EQ(texts_of(read(test::TablePages{{1, prose({c.line})}}, c.n)), c.want) << c.line;
  const auto pair = read(test::TablePages{{1, prose({cases[4].line})}}, 8);
  ASSERT_EQ(pair.size(), 3u);
  EXPECT_EQ(pair[0].l, pair[1].l);  // one box for the two of "(2, 4)"
  EXPECT_EQ(pair[0].w, pair[1].w);
  // Adopted only under half the entries in other markers.
  test::TablePages many{{1, prose({"cited (1) (2) (3) (4) and [5] [6] [7] [8] [9] [10]"})}};
  // Six bracket markers reach half of the 12 entries, so the four parenthesised ones are dropped.
  // With five bracket markers, all nine are kept.
  EXPECT_EQ(read(many, 12).size(), 6u);
  test::TablePages few{{1, prose({"cited (1) (2) (3) (4) and [5] [6] [7] [8] [9]"})}};
  EXPECT_EQ(read(few, 12).size(), 9u);
  // One entry: never adopted.
  EXPECT_TRUE(read(test::TablePages{{1, prose({"cited (1) here and more"})}}, 1).empty());
}

TEST(CitationMarkers, LostDashNeedsThePlainText) {
  test::TablePages doc{{1, prose({"as shown in earlier work (3 5) and more"})}};
  test::PageTexts plain{{{1, "as shown in earlier work (3 5) and more"}}};
  // "(3 5)" is read as 3 to 5 only when the page's plain text is given and holds the same numbers.
  // Without it, or with other numbers, nothing is read.
  EXPECT_EQ(texts_of(read(doc, 9, std::nullopt, plain)), (std::vector<std::string>{"(3)", "(4)", "(5)"}));
  EXPECT_TRUE(read(doc, 9).empty());
  test::PageTexts other{{{1, "as shown in earlier work (6 8) and more"}}};
  EXPECT_TRUE(read(doc, 9, std::nullopt, other).empty());
}

TEST(CitationMarkers, BoxAndContext) {
  const LineTable rows = {
      {"one two three four five six seven eight nine ten", 0.1f, 0.14f, 0.9f, 0.011f},
      {"eleven twelve thirteen fourteen fifteen sixteen", 0.1f, 0.16f, 0.9f, 0.011f},
      {"seventeen eighteen cite [2] end", 0.1f, 0.18f, 0.9f, 0.011f},
      {"short line", 0.1f, 0.22f, 0.9f, 0.011f},
      {"[3] opens this line", 0.1f, 0.24f, 0.9f, 0.011f},
      {"runs into a span (Smith et al.,", 0.1f, 0.28f, 0.5f, 0.011f},
      {"2019) and more words", 0.1f, 0.30f, 0.9f, 0.011f},
  };
  test::TablePages doc{{1, rows}};
  const auto got = read(doc, 5);
  ASSERT_EQ(texts_of(got), (std::vector<std::string>{"[2]", "[3]", "Smith et al., 2019"}));
  const Marker& two = got[0];
  // Here the snippet holds the 16 words before the marker, taken across the line breaks.
  EXPECT_EQ(two.snippet, "four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen "
                         "eighteen cite");
  // 31 is the length of the marker's line, and "[2]" starts at character 24, so the box is placed
  // by character share of the 0.8 line width.
  const float c = 31.0f;
  EXPECT_FLOAT_EQ(two.l, 0.1f + 24.0f / c * 0.8f);
  EXPECT_FLOAT_EQ(two.w, 3.0f / c * 0.8f);
  EXPECT_FLOAT_EQ(two.t, 0.18f);
  EXPECT_EQ(two.page, 1u);
  // A citation opening a line takes the short line above.
  EXPECT_EQ(got[1].snippet, "short line");
  EXPECT_FLOAT_EQ(got[1].l, 0.1f);
  // A span past its line's end reaches the line's right edge.
  EXPECT_FLOAT_EQ(got[2].l + got[2].w, 0.5f);
}

}  // namespace
}  // namespace vantorel::native::citations
