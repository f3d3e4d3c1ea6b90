// Figure and table usage: captions and references read from a whole text, number lists,
// and the mentions the page lines add.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "crosscheck/display_usage.h"

namespace vantorel::crosscheck {
namespace {

using Numbers = std::vector<uint32_t>;

// One whole text and the four number lists that display_from_text must sort it into, each sorted
// ascending.
struct TextCase {
  const char* name;
  std::string text;
  Numbers figures_defined;
  Numbers figures_referenced;
  Numbers tables_defined;
  Numbers tables_referenced;
};

// gtest calls this to print a failing parameter; it shows only the case's name.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class DisplayUsageText : public testing::TestWithParam<TextCase> {};

TEST_P(DisplayUsageText, SortsEveryNumberIntoDefinedOrReferenced) {
  const auto& c = GetParam();
  // Both caption lists are empty here, so every number comes from the text alone.
  const auto [figures, tables] = display_from_text(c.text, {}, {});
  EXPECT_EQ(figures.defined, c.figures_defined);
  EXPECT_EQ(figures.referenced, c.figures_referenced);
  EXPECT_EQ(tables.defined, c.tables_defined);
  EXPECT_EQ(tables.referenced, c.tables_referenced);
  // Reading a whole text records neither mentions nor supplementary numbers. Those come only from
  // the page lines.
  for (const auto* usage : {&figures, &tables}) {
    EXPECT_TRUE(usage->mentions.empty());
    EXPECT_TRUE(usage->supplementary.empty());
  }
}

// Two-byte letters put the 24-byte context's start inside a character.
const std::string kAccents = "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";

// A number is defined only by a caption at a line start, after an optional line number, followed
// by a mark or a capital. A full stop counts only after a finished sentence, and never with the
// plural. A small letter, or nothing, makes it a reference. Ranges are expanded only when they
// rise, and they stop past 60. Supplementary, online, extended-data, S-prefixed, zero and
// over-long numbers add nothing. Roman numerals need capitals. A word at a line end takes a number
// from the next line only when that line goes on.
INSTANTIATE_TEST_SUITE_P(
    cases, DisplayUsageText,
    testing::Values(
        TextCase{"in_running_text", "as shown in Figure 2, the flow", {}, {2}, {}, {}},
        TextCase{"caption_at_a_line_start", "Results follow.\nFigure 2. Study flow", {2}, {}, {}, {}},
        TextCase{"caption_after_a_line_number", "Results follow.\n12 Figure 2. Study flow", {2}, {}, {}, {}},
        TextCase{"caption_marks_and_capitals", "Figure 1: Flow\nFig. 3 | Sites\nTab. 2 Baseline", {1, 3}, {}, {2}, {}},
        TextCase{"a_small_letter_after_the_number", "Figure 2 shows the flow", {}, {2}, {}, {}},
        TextCase{"nothing_after_the_number", "Figure 2", {}, {2}, {}, {}},
        TextCase{"full_stop_after_a_line_in_small_letters", "the patients were seen daily\nFigure 2.\nNext", {}, {2}, {}, {}},
        TextCase{"full_stop_after_a_sentence", "The patients were seen daily.\nFigure 2.\nNext", {2}, {}, {}, {}},
        TextCase{"full_stop_plural_after_a_sentence", "The patients were seen daily.\nFigures 2.\nNext", {}, {2}, {}, {}},
        TextCase{"full_stop_in_a_sentence", "The flow is given in\nthe diagram of Figure 2.", {}, {2}, {}, {}},
        TextCase{"list_with_a_range", "as in Figures 1\u20133 and 5 here", {}, {1, 2, 3, 5}, {}, {}},
        TextCase{"falling_range", "as in Figure 5\u20133 here", {}, {5}, {}, {}},
        TextCase{"range_past_sixty", "as in Figures 58\u201362 here", {}, {58}, {}, {}},
        TextCase{"supplementary_and_out_of_range",
                 "in Supplementary Figure 3, in online Table 2, in Extended Data Fig. 4, in Figure S3, in Figure 0, "
                 "in Figure 61 and in Table 99999999999.",
                 {},
                 {},
                 {},
                 {}},
        TextCase{"e_table_after_two_byte_letters", kAccents + " e Table 1", {}, {}, {}, {}},
        TextCase{"roman_tables", "TABLE IV. Adverse events\nas in Table IV and Table IX\nTABLE XXXI", {}, {}, {4}, {4, 9}},
        TextCase{"roman_words_in_capitals_only", "TABLE iv\ntable IV\nTable In the", {}, {}, {}, {}},
        TextCase{"word_at_a_line_end_and_a_bare_number", "as shown in Table\n2\nnext line", {}, {}, {}, {}},
        TextCase{"bare_number_on_the_last_line", "as shown in Table\n2", {}, {}, {}, {}},
        TextCase{"word_at_a_line_end_and_a_sentence", "as shown in Table\n2 shows the results\n", {}, {}, {}, {2}},
        // The number's line is the text's last: its rest still counts.
        TextCase{"word_at_a_line_end_on_the_last_line", "as shown in Table\n2 shows the results", {}, {}, {}, {2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayUsageText, CaptionNumbersAgainstTheTextsReferences) {
  // The caption list {1, 2, 2} collapses to defined {1, 2}. Referenced {2, 3} then leaves 1
  // defined but unreferenced and 3 referenced but undefined.
  const auto [figures, tables] = display_from_text("see Figure 2 and Figure 3; Table 1", {1, 2, 2}, {});
  EXPECT_EQ(figures.defined, (Numbers{1, 2}));
  EXPECT_EQ(figures.referenced, (Numbers{2, 3}));
  EXPECT_EQ(figures.defined_not_referenced, Numbers{1});
  EXPECT_EQ(figures.referenced_not_defined, Numbers{3});
  EXPECT_EQ(tables.referenced_not_defined, Numbers{1});
  // Tables get no captions, so table 1 is referenced but not defined, and nothing is defined but
  // unreferenced.
  EXPECT_TRUE(tables.defined_not_referenced.empty());
}

// `rest` is the text that follows `first`, which is already in the set before expand_list reads
// on.
struct ListCase {
  const char* rest;
  uint32_t first;
  std::set<uint32_t> expected;
};

TEST(DisplayUsageList, ReadsRangesAndListsAfterTheFirstNumber) {
  // An en or em dash from 1 to 3 fills 1, 2, 3, and a list goes on after ", " or " & ". A hyphen
  // falling from 5 to 3, or a range running past 60, adds nothing. Zero and 61 are skipped.
  // Capital "AND", a full stop, another word or an over-long number ends the list.
  const std::vector<ListCase> cases = {
      {"\u20133, 5 and 7 show", 1, {1, 2, 3, 5, 7}},
      {"-3", 5, {5}},
      {"\u201462", 58, {58}},
      {"\u20144", 2, {2, 3, 4}},
      {" & 4", 2, {2, 4}},
      {", 0, 61", 2, {2}},
      {" AND 3", 1, {1}},
      {". 3", 1, {1}},
      {" see 3", 1, {1}},
      {", 99999999999, 3", 1, {1}},
      {"-4-2, 3", 1, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    std::set<uint32_t> set{c.first};
    // expand_list only adds numbers to the set it is given, so the seeded first number is always
    // kept.
    expand_list(c.rest, c.first, set);
    EXPECT_EQ(set, c.expected) << c.rest;
  }
}

// Page texts that own their strings.
struct Pages {
  // `texts` is filled only after `store` holds every page, so `store` never grows while `texts`
  // refers to its elements.
  std::vector<std::string> store;
  pages::Texts texts;
  explicit Pages(std::vector<std::string> pages) : store(std::move(pages)) {
    // Pages are numbered from 1 in the order they are given.
    for (size_t i = 0; i < store.size(); ++i) texts.push_back({static_cast<uint32_t>(i + 1), store[i]});
  }
};

// Joins page and snippet as "page:snippet" so one comparison checks both, in order.
std::vector<std::string> snippets(const std::vector<Mention>& list) {
  std::vector<std::string> out;
  for (const auto& m : list) out.push_back(std::to_string(m.page) + ":" + m.snippet);
  return out;
}

TEST(DisplayUsagePageLines, RecordsMentionsButNotCaptions) {
  // Captions such as "3 Figure 1 …" and "Table 2: Sites", and a bare "Table 2" line, record
  // nothing. The two "see Figure 1" lines of page 1, one ending in \r\n, leave a single mention
  // for that page.
  const Pages pages({"3 Figure 1 Overview of the design\nsee Figure 1\r\nsee Figure 1\nTable 2: Sites\nTable 2\n"
                     "Table 2 lists the sites\nin Supplementary Figure 5 and Figures 4\u20136 of the trial",
                     "see Figure 1\nsee Table 7"});
  // Mentions are kept only for numbers in one of finish's two lists. Figure 6 and table 7 are in
  // neither, so they get none.
  DisplayUsage figures = finish({1, 5}, {4});
  DisplayUsage tables = finish({2}, {});
  page_line_mentions(pages.texts, figures, tables);

  ASSERT_EQ(figures.mentions[1].size(), 2u);
  const Mention& first = figures.mentions[1][0];
  EXPECT_EQ(first.snippet, "see Figure 1");
  EXPECT_EQ(first.page, 1u);
  // A page-line mention has no box, so all four of its coordinates are zero.
  EXPECT_EQ((std::vector<float>{first.l, first.t, first.w, first.h}), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(snippets(figures.mentions[1]), (std::vector<std::string>{"1:see Figure 1", "2:see Figure 1"}));
  // 4 and 6 of the list; 5 only from the list, never from the supplementary mention.
  const std::string list_line = "1:in Supplementary Figure 5 and Figures 4\u20136 of the trial";
  EXPECT_EQ(snippets(figures.mentions[4]), std::vector<std::string>{list_line});
  EXPECT_EQ(snippets(figures.mentions[5]), std::vector<std::string>{list_line});
  EXPECT_FALSE(figures.mentions.contains(6)) << "neither defined nor referenced";
  EXPECT_EQ(snippets(tables.mentions[2]), std::vector<std::string>{"1:Table 2 lists the sites"});
  EXPECT_FALSE(tables.mentions.contains(7));
}

TEST(DisplayUsagePageLines, KeepsTheNativeListsAndCapsTheirOwn) {
  std::string page;
  // Forty lines mention figure 3 and table 1, enough to pass the cap on page-line mentions.
  for (int i = 0; i < 40; ++i) page += "visit " + std::to_string(i) + " in Figure 3 and Table 1\n";
  const std::string long_line = "as in Table 2, " + std::string(150, 'x');
  page += long_line + "\n";
  const Pages pages({page});
  DisplayUsage figures = finish({3}, {});
  DisplayUsage tables = finish({1, 2}, {});
  // A number that already has a native mention keeps only that list. Page-line mentions are added
  // only to numbers without one.
  tables.mentions[1] = {{"native mention", 4, 0.1f, 0.2f, 0.3f, 0.4f}};
  page_line_mentions(pages.texts, figures, tables);

  // Page-line mentions stop at 30 for each number.
  EXPECT_EQ(figures.mentions[3].size(), 30u);
  EXPECT_EQ(snippets(tables.mentions[1]), std::vector<std::string>{"4:native mention"});
  ASSERT_EQ(tables.mentions[2].size(), 1u);
  // The long line is cut to 140 characters. Since it is ASCII, that is also 140 bytes.
  EXPECT_EQ(tables.mentions[2][0].snippet, long_line.substr(0, 140));
}

TEST(DisplayUsagePageLines, SnippetsAreCutByCharacters) {
  // The 13-character prefix is followed by 200 two-byte letters, so a cut by bytes and a cut by
  // characters differ.
  std::string wide = "see Figure 1 ";
  for (int i = 0; i < 200; ++i) wide += "\u00e9";
  const Pages pages({wide});
  DisplayUsage figures = finish({1}, {});
  DisplayUsage tables;
  page_line_mentions(pages.texts, figures, tables);
  ASSERT_EQ(figures.mentions[1].size(), 1u);
  const std::string& snippet = figures.mentions[1][0].snippet;
  // 140 characters are 13 ASCII plus 127 letters, which is 13 + 254 = 267 bytes. The cut never
  // lands inside a letter.
  EXPECT_EQ(snippet, wide.substr(0, 13 + 127 * 2));
}

}  // namespace
}  // namespace vantorel::crosscheck
