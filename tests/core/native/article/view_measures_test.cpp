// The reading view's body measures, section filters, display-item selections and
// caption follow-on lines, on hand-built lines and items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_table.h"
#include "native/article/view_measures.h"

namespace vantorel::native::article {
namespace {

using lines::Line;
using test::LineTable;

const std::string kProse = "one two three four five six seven eight words";

// Sets only kind, number and page, so every other field keeps its default; the page is 1 unless
// given.
ArticleDisplayItem item(std::string kind, uint32_t number, uint32_t page = 1) {
  ArticleDisplayItem d;
  d.kind = std::move(kind);
  d.number = number;
  d.page = page;
  return d;
}

// Twelve rows a side so the line builder reads the page as two columns.
LineTable two_columns(const std::string& right_text = kProse) {
  // The left column spans x 0.08 to 0.45 and the right 0.55 to 0.92; row tops run from 0.10 to
  // 0.43 in steps of 0.03, each 0.011 high; only the right column takes right_text.
  LineTable rows;
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < 12; ++k)
      rows.push_back({side ? right_text : kProse, side ? 0.55f : 0.08f, 0.1f + 0.03f * static_cast<float>(k), side ? 0.92f : 0.45f, 0.011f});
  return rows;
}

// Page 1 is a single column whose "12" near the foot is a page number. Page 3's right column
// repeats one stamp twelve times, so only its left column survives. Page 4 is in the document but
// past the last page asked for, so three pages come back.
TEST(ViewMeasures, PageLinesCountColumnedPagesAndFurnitureUpToTheLastPage) {
  const LineTable one_column = {{kProse, 0.1f, 0.10f, 0.9f, 0.011f},
                                {kProse, 0.1f, 0.13f, 0.9f, 0.011f},
                                {"12", 0.5f, 0.95f, 0.52f, 0.011f}};
  // Page 3's right column is all stamp lines: the page still counts as columned.
  const test::TablePages doc{{1, one_column},
                             {2, two_columns()},
                             {3, two_columns("Downloaded from the archive on the first day of May")},
                             {4, one_column}};
  vantorel::article::TypesettingLog log;
  log.furniture_lines = 5;  // added to, not reset
  // The 3 is the last page to read, which is why page 4 is not returned.
  const std::vector<PageLines> pages = view_page_lines(doc.runs(), 3, log);

  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].page, 1u);
  EXPECT_EQ(pages[0].lines.size(), 2u);  // the page number is furniture
  EXPECT_EQ(pages[1].lines.size(), 24u);
  EXPECT_EQ(pages[2].lines.size(), 12u);
  EXPECT_EQ(log.columned_pages, 2u);
  // The 5 already in the log, plus the page number on page 1, plus the twelve stamp lines on page
  // 3; page 2 adds nothing.
  EXPECT_EQ(log.furniture_lines, 5u + 1u + 12u);
  // running_line_input gives one entry for each page it is handed.
  EXPECT_EQ(running_line_input(pages).size(), 3u);
}

// The key holds only the lower-case letters of a line, so "Journal of Tests 12" matches
// "journaloftests" despite its spaces and page number; the body line has no match and is kept.
TEST(ViewMeasures, DropRunningLinesComparesLetterKeys) {
  const auto lines = test::lines_of_table(1, {{"Journal of Tests 12", 0.1f, 0.02f, 0.5f, 0.01f},
                                              {"Body line", 0.1f, 0.1f, 0.5f, 0.01f}});
  const std::vector<std::string> keys = {"journaloftests"};
  const auto kept = drop_running_lines(lines, keys);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].text, "Body line");
}

// Line "a" sits at top 0 and "b" at second_top. A spacing of 0.03 counts as a gap. A spacing of
// 0.004 or 0.06 is outside the bounds and does not count, and neither does a zero spacing, where
// both lines share a top.
TEST(ViewMeasures, LineGapsAreStrictlyBetweenTheBounds) {
  struct Case {
    float second_top;
    size_t gaps;
  };
  for (const Case c : {Case{0.004f, 0}, Case{0.06f, 0}, Case{0.03f, 1}, Case{0.0f, 0}}) {
    const auto lines = test::lines_of_table(1, {{"a", 0, 0.0f, 1, 0.01f}, {"b", 0, c.second_top, 1, 0.01f}});
    EXPECT_EQ(line_gaps(lines).size(), c.gaps) << c.second_top;
  }
}

// A prose line here has kProse's nine words. The sparse page has three such lines, which is not
// more than three, so it gives no pitch. The dense page's four tops, 0.1, 0.115, 0.13 and 0.145,
// step by 0.015, which is its pitch.
TEST(ViewMeasures, PagePitchesOnlyForPagesWithMoreThanThreeProseLines) {
  LineTable sparse, dense;
  for (int k = 0; k < 3; ++k) sparse.push_back({kProse, 0.1f, 0.1f + 0.02f * static_cast<float>(k), 0.9f, 0.01f});
  for (int k = 0; k < 4; ++k) dense.push_back({kProse, 0.1f, 0.1f + 0.015f * static_cast<float>(k), 0.9f, 0.01f});
  // The one-word line is not prose, so it does not lift the sparse page to four prose lines.
  sparse.push_back({"short", 0.1f, 0.3f, 0.2f, 0.01f});
  const std::vector<PageLines> pages = {{1, test::lines_of_table(1, sparse)}, {2, test::lines_of_table(2, dense)}};

  const std::vector<float> pitches = page_pitches(pages);
  ASSERT_EQ(pitches.size(), 1u);
  EXPECT_NEAR(pitches[0], 0.015f, 1e-6f);
  EXPECT_TRUE(page_pitches(std::vector<PageLines>{pages[0]}).empty());  // the builder then takes 0.02
  EXPECT_FLOAT_EQ(pitch_of(pages[0].lines), 0.02f);  // three prose lines: all lines, gaps 0.02 and 0.04
}

// Only lines of eight or more words count. The seven-word line on page 1 is left out, which leaves
// heights 0.012 and 0.014. From those two heights the text height comes out as 0.014.
TEST(ViewMeasures, LongLineHeightsAndProseLinesTakeLinesOfEightWords) {
  const test::TablePages doc{{1, {{kProse, 0.1f, 0.1f, 0.9f, 0.012f}, {"seven words are not quite enough here", 0.1f, 0.2f, 0.9f, 0.02f}}},
                             {2, {{kProse, 0.1f, 0.1f, 0.9f, 0.014f}}}};
  const std::vector<float> heights = long_line_heights(doc.runs());
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_NEAR(heights[1], 0.014f, 1e-6f);
  EXPECT_NEAR(text_height(doc.runs()), 0.014f, 1e-6f);
  // The one-word "short" line falls below eight words, so only the kProse line is prose.
  const auto lines = test::lines_of_table(1, {{kProse, 0, 0.1f, 1, 0.01f}, {"short", 0, 0.2f, 1, 0.01f}});
  EXPECT_EQ(prose_lines(lines).size(), 1u);
}

// The ten lines have left edges from 0.10 to 0.19 and right edges from 0.40 to 0.49. The left
// bound is the left edge of the line at index 1 of ten, and the right bound is the right edge of
// the line at index 9. With a second argument of 0 the bounds fall back to the full width, 0 to 1.
TEST(ViewMeasures, ColumnBoundsTakeTheTenthAndNinetiethEdges) {
  LineTable rows;
  for (int k = 0; k < 10; ++k)
    rows.push_back({"x", 0.10f + 0.01f * static_cast<float>(k), 0.05f * static_cast<float>(k), 0.40f + 0.01f * static_cast<float>(k), 0.01f});
  const auto lines = test::lines_of_table(1, rows, 1);
  const auto [left, right] = column_bounds(lines, 1);
  EXPECT_FLOAT_EQ(left, lines[1].x0);
  EXPECT_FLOAT_EQ(right, lines[9].x1);
  EXPECT_EQ(column_bounds(lines, 0), std::make_pair(0.0f, 1.0f));
}

// Each of the first four lines is about 0.65 to 0.7 wide and counts as wide; "narrow", at 0.2,
// does not. Left edges 0.1001 and 0.1049 share bucket 20 and 0.2 lands in 40, so a bucket spans
// 0.005 of page width. A tie between counts goes to the higher bucket, a clear majority wins, and
// no buckets give no edge.
TEST(ViewMeasures, DominantLeftEdgeOfWideLinesLaterBucketOnTies) {
  const auto lines = test::lines_of_table(1, {{"a", 0.1049f, 0.1f, 0.8f, 0.01f},
                                              {"b", 0.1001f, 0.2f, 0.8f, 0.01f},
                                              {"c", 0.2f, 0.3f, 0.85f, 0.01f},
                                              {"d", 0.2f, 0.4f, 0.85f, 0.01f},
                                              {"narrow", 0.3f, 0.5f, 0.5f, 0.01f}});
  EXPECT_EQ(wide_lines(lines).size(), 4u);
  const auto counts = left_edge_counts(lines);
  EXPECT_EQ(counts, (std::map<int32_t, uint32_t>{{20, 2}, {40, 2}}));
  EXPECT_EQ(dominant_left_edge(counts), 40);
  EXPECT_EQ(dominant_left_edge({{20, 3}, {40, 2}}), 20);
  EXPECT_EQ(dominant_left_edge({}), std::nullopt);
}

// A section is dropped only when it has no paragraphs and its head, ignoring case, surrounding
// spaces and trailing colons, is exactly "Summary" or "Abstract". A longer head such as "Summary
// of findings" is kept, and so is any section with a paragraph.
TEST(ViewMeasures, KeepSectionDropsOnlyEmptyAbstractAndSummarySections) {
  struct Case {
    std::string head;
    bool with_paragraph;
    bool kept;
  };
  for (const Case& c : {Case{"Summary:", false, false}, Case{"  SUMMARY::", false, false}, Case{"Abstract", false, false},
                        Case{"Methods", false, true}, Case{"Summary", true, true}, Case{"Summary of findings", false, true}}) {
    ArticleSection s{.head = c.head, .enumeration = {}, .paragraphs = {}};
    if (c.with_paragraph) s.paragraphs.push_back("Text.");
    EXPECT_EQ(keep_section(s), c.kept) << c.head;
  }
}

TEST(ViewMeasures, LocatedHeadsBecomeEmptySections) {
  const std::vector<types::Section> headings = {{.label = "Methods"}, {.label = "Lost"}, {.label = "Results"}};
  // A heading for which the locator returns nothing is left out, so "Lost" disappears and two
  // heads remain.
  const auto heads = located_heads(headings, [](const types::Section& s) -> std::optional<LocatedHead> {
    if (s.label == "Lost") return std::nullopt;
    return LocatedHead{2, 0.3f, s.label};
  });
  // Each located head becomes a section that carries its label as the head and has no paragraphs
  // yet.
  const auto sections = sections_from_heads(heads);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[1].head, "Results");
  EXPECT_TRUE(sections[1].paragraphs.empty());
}

// The key is the text lower-cased, stripped of punctuation, with its words joined by single spaces
// and a space padded at each end. An empty text therefore gives two spaces.
TEST(ViewMeasures, AbstractParagraphsAreDroppedWhenBothEndsRepeatTheAbstract) {
  const std::string abstract_text =
      "Background: We studied the effect of sleep on memory in forty adults, and found that sleep helps recall.";
  const std::string key = abstract_key(abstract_text);
  EXPECT_TRUE(key.starts_with(" background we studied"));
  EXPECT_TRUE(key.ends_with(" helps recall "));
  EXPECT_EQ(abstract_key(""), "  ");

  const std::vector<std::string> paragraphs = {
      "We studied the effect of sleep on memory in forty adults, and found that sleep helps recall.",  // repeat
      "Studied the effect of sleep on memory.",                                // seven words: kept
      "We studied the effect of sleep on memory in forty adults; later, a quite different ending here.",
      "WE STUDIED THE EFFECT OF SLEEP ON MEMORY!",                             // eight words, case aside: repeat
  };
  // A paragraph is dropped when both its opening and closing words appear in the key. The first
  // repeats the abstract without "Background:". The third begins the same way but ends
  // differently, so it stays. The fourth is eight words that match once case is ignored.
  const auto kept = drop_abstract_paragraphs(paragraphs, key);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], paragraphs[1]);
  EXPECT_EQ(kept[1], paragraphs[2]);
  // Words are split at anything that is not a letter or digit, so "--" and the comma vanish.
  // Accented letters stay and are lower-cased.
  EXPECT_EQ(paragraph_words("a -- B2, Émile"), (std::vector<std::string>{"a", "b2", "émile"}));
}

// The result holds indexes into items. Only figures are kept, sorted by number, and the two figure
// 1 items keep their input order: index 2, then index 4.
TEST(ViewMeasures, FigureSelectionsByNumberAndArtwork) {
  const std::vector<ArticleDisplayItem> items = {item("figure", 3, 5), item("table", 1, 2), item("figure", 1, 4),
                                                 item("figure", 0, 6), item("figure", 1, 7)};
  EXPECT_EQ(figures_by_number(items), (std::vector<size_t>{3, 2, 4, 0}));

  // An image area of 0.04 or 30 paths counts as artwork, but 0.039 and 29 together do not. Item 3,
  // on page 6, therefore has none, and item 4's page 7 has no artwork entry at all; the result
  // follows item order.
  pdf::Artwork images, drawings, faint;
  images.image_area = 0.04f;
  drawings.paths = 30;
  faint.image_area = 0.039f;
  faint.paths = 29;
  const std::vector<std::pair<uint32_t, pdf::Artwork>> artwork = {{4, images}, {5, drawings}, {6, faint}};
  EXPECT_EQ(figures_without_artwork(items, artwork), (std::vector<size_t>{3, 4}));

  // Only figures count, so the table on page 9 gives no page.
  EXPECT_EQ(last_figure_page(items), 7u);
  EXPECT_EQ(last_figure_page(std::vector<ArticleDisplayItem>{item("table", 1, 9)}), std::nullopt);
}

TEST(ViewMeasures, DisplayItemOrderAndAppendixAndRotatedSelections) {
  std::vector<ArticleDisplayItem> items = {item("table", 2), item("figure", 2), item("figure", 0, 8),
                                           item("figure", 1), item("figure", 0, 3), item("table", 0)};
  // Figures come before tables here, each kind sorted by number. The two figure 0 items keep their
  // input order, page 8 before page 3.
  const auto ordered = display_item_order(items);
  std::vector<std::pair<std::string, uint32_t>> got;
  for (const auto& d : ordered) got.emplace_back(d.kind, d.number);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, uint32_t>>{
                     {"figure", 0}, {"figure", 0}, {"figure", 1}, {"figure", 2}, {"table", 0}, {"table", 2}}));
  EXPECT_EQ(ordered[0].page, 8u);  // stable among equals

  const std::vector<displays::AppendixItem> appendix = {{"table", 2}, {"figure", 9}};
  // Table 2 appears in both lists and is removed. Figure 9 matches no item and removes nothing.
  EXPECT_EQ(drop_appendix_items(items, appendix).size(), items.size() - 1);

  const std::vector<displays::Rotated> rotated = {{.kind = "table", .number = 4}, {.kind = "figure", .number = 2},
                                                  {.kind = "table", .number = 1}};
  // The numbers come back in the order of the rotated list, not sorted.
  EXPECT_EQ(rotated_table_numbers(rotated), (std::vector<uint32_t>{4, 1}));
  EXPECT_EQ(rotated_figure_numbers(rotated), (std::vector<uint32_t>{2}));
}

// "continued", "Cont'd.", "contd" with spaces inside the brackets, "Continued" after a period and
// "continuation" all match. "Discontinued" does not, so the word has to stand on its own.
TEST(ViewMeasures, ContinuedPattern) {
  struct Case {
    const char* text;
    bool continued;
  };
  for (const Case c : {Case{"Table 2 (continued)", true}, Case{"Table 2 (Cont'd.)", true}, Case{"Table 2 ( contd )", true},
                       Case{"Table 2. Continued", true}, Case{"Table 2 (continuation)", true},
                       Case{"Table 2. Discontinued treatment", false}, Case{"Table 2. Baseline", false}}) {
    EXPECT_EQ(continued::re().test(c.text), c.continued) << c.text;
  }
}

TEST(ViewMeasures, CaptionFollowLinesStopAtCellsCaptionsAndBlanks) {
  // This pattern matches "Fig", "Figure", "Tab" or "Table", then an optional period and one or two
  // digits.
  static const util::Regex caption(R"((?i)^\s*(fig(?:ure)?|tab(?:le)?)\s*\.?\s*(\d{1,2}))");
  const auto after = test::lines_of_table(1, {{"  Patients enrolled by site ", 0, 0.1f, 1, 0.01f},
                                              {"and by year of entry", 0, 0.11f, 1, 0.01f},
                                              {"12.5 3.4 0.01", 0, 0.12f, 1, 0.01f},
                                              {"never reached", 0, 0.13f, 1, 0.01f}});
  // The lines are trimmed and collected until the cell-like row of numbers, so "never reached" is
  // never taken. The 12 caps how many lines are taken, and with 1 only the first comes back.
  EXPECT_EQ(caption_follow_lines(after, 12, caption),
            (std::vector<std::string>{"Patients enrolled by site", "and by year of entry"}));
  EXPECT_EQ(caption_follow_lines(after, 1, caption).size(), 1u);
  const auto next_caption = test::lines_of_table(1, {{"Figure 2. Other", 0, 0.1f, 1, 0.01f}});
  // A line that matches the caption pattern, or a blank line, ends the run at once, even when it
  // is the very first line.
  EXPECT_TRUE(caption_follow_lines(next_caption, 12, caption).empty());
  const auto blank = test::lines_of_table(1, {{" ", 0, 0.1f, 1, 0.01f}, {"text", 0, 0.11f, 1, 0.01f}});
  EXPECT_TRUE(caption_follow_lines(blank, 12, caption).empty());

  // An optional first caption line goes first, followed by the follow-on lines; without one, only
  // the follow-on line remains.
  EXPECT_EQ(caption_lines_to_end("Flow chart", std::span(after).first(1)),
            (std::vector<std::string>{"Flow chart", "Patients enrolled by site"}));
  EXPECT_EQ(caption_lines_to_end(std::nullopt, std::span(after).first(1)).size(), 1u);
}

// The box spans 0.2 to 0.4. A line is inside when its centre, top plus half its height, falls in
// that span with both ends included. So "top edge", with centre 0.2, and "bottom edge", with
// centre 0.4, are in, while 0.195 and 0.41 are out.
TEST(ViewMeasures, ItemSpanAndExtentInputs) {
  ArticleDisplayItem box = item("figure", 1);
  box.t = 0.2f;
  box.h = 0.2f;
  const auto lines = test::lines_of_table(1, {{"above", 0, 0.18f, 1, 0.03f},   // centre 0.195
                                              {"top edge", 0, 0.19f, 1, 0.02f},  // centre 0.2
                                              {"inside", 0, 0.3f, 1, 0.02f},
                                              {"bottom edge", 0, 0.39f, 1, 0.02f},  // centre 0.4
                                              {"below", 0, 0.4f, 1, 0.02f}});
  std::vector<std::string> inside;
  for (const Line& l : lines_in_item_span(lines, box)) inside.push_back(l.text);
  EXPECT_EQ(inside, (std::vector<std::string>{"top edge", "inside", "bottom edge"}));

  const auto page = test::lines_of_table(1, {{kProse, 0, 0.1f, 1, 0.012f},
                                             {"12.5 3.4 0.01 4.4 5.5 6.6 7.7 8.8", 0, 0.2f, 1, 0.02f},
                                             {"short", 0, 0.203f, 1, 0.01f},
                                             {kProse, 0, 0.25f, 1, 0.011f}});
  // Only the two kProse lines count as prose. The row of eight numbers does not, so numbers are
  // not counted as words.
  EXPECT_EQ(prose_line_heights(page).size(), 2u);
  const std::vector<size_t> group = {0, 1, 2, 3};
  EXPECT_EQ(group_line_gaps(page, group).size(), 2u);  // 0.003 is no gap
}

}  // namespace
}  // namespace vantorel::native::article
