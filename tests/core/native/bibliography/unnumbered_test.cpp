// Entry starts of reference lists without usable numbers, on hand-built lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env_var.h"
#include "line_table.h"
#include "native/bibliography/unnumbered.h"

namespace {

using namespace vantorel;
using native::lines::Line;
namespace bib = native::bibliography;

constexpr float kMargin = 0.1f;
// Indented lines sit 0.03 right of the margin, so the two left edges are told apart.
constexpr float kIndent = 0.13f;

// Rows of (left edge, text), 0.02 apart from `top`, in one page and column.
std::vector<Line> block(const std::vector<std::pair<float, std::string>>& rows, uint32_t page = 1, uint8_t column = 0,
                        float top = 0.1f) {
  test::LineTable table;
  // Fields are text, left edge, top, right edge 0.9 and height 0.01; rows step 0.02 down from top.
  for (size_t i = 0; i < rows.size(); ++i) table.push_back({rows[i].second, rows[i].first, top + 0.02f * float(i), 0.9f, 0.01f});
  return test::lines_of_table(page, table, column);
}

// All rows at the margin, a block with no indents at all.
std::vector<Line> flat(const std::vector<std::string>& texts, uint32_t page = 1, uint8_t column = 0) {
  std::vector<std::pair<float, std::string>> rows;
  for (const auto& t : texts) rows.push_back({kMargin, t});
  return block(rows, page, column);
}

std::vector<Line> joined(std::vector<std::vector<Line>> parts) {
  std::vector<Line> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<size_t> starts_of(const std::vector<Line>& list, bool headed) {
  std::vector<size_t> out;
  for (const auto& s : bib::unnumbered_starts(list, headed)) {
    // Every start from the unnumbered rules must come without an entry number.
    EXPECT_FALSE(s.number.has_value());
    out.push_back(s.index);
  }
  // Sorted so comparisons do not depend on the order unnumbered_starts reports in.
  std::sort(out.begin(), out.end());
  return out;
}

using Starts = std::vector<size_t>;

TEST(BibliographyUnnumbered, HangingIndentsAndDatedOneLiners) {
  struct Case {
    const char* one_liner;
    Starts starts;
  } cases[] = {
      // A dated one-liner closed by a period, then another dated entry at the margin.
      {"Brown, C. (2002). Light and mood.", {0, 2, 3}},
      // Without the closing period it is not split off (and two starts are too few for the head pass).
      {"Brown, C. (2002). Light and mood", {0, 3}},
  };
  for (const auto& c : cases) {
    // Rows 0 and 3 open dated hanging-indent entries; row 2 is the case's margin line between
    // them.
    auto list = block({{kMargin, "Adams, B. (2001). Sleep in residential care homes and"},
                       {kIndent, "the night staff. J Test, 1, 1-9."},
                       {kMargin, c.one_liner},
                       {kMargin, "Cole, D. (2003). Falls at night in nursing homes and"},
                       {kIndent, "their costs. J Test, 3, 20-29."}});
    // With headed false only the layout rules decide.
    EXPECT_EQ(starts_of(list, false), c.starts) << c.one_liner;
  }
}

TEST(BibliographyUnnumbered, HangingIndentsWithoutYearsGiveNoStart) {
  auto list = block({{kMargin, "Adams, B. Sleep in residential care homes and"},
                     {kIndent, "the night staff. J Test, 1, 1-9."},
                     {kMargin, "Cole, D. Falls at night in nursing homes and"},
                     {kIndent, "their costs. J Test, 3, 20-29."}});
  // Margin lines over indented ones give no start without a year.
  EXPECT_TRUE(starts_of(list, false).empty());
}

TEST(BibliographyUnnumbered, FirstLineIndentsSwitchTheWholeList) {
  auto first = block({{kIndent, "Smith AB, Jones C. Sleep in care homes. J Test"},
                      {kMargin, "2001;1:1-9."},
                      {kIndent, "Brown CD. Light and mood in later life. J Test"},
                      {kMargin, "2002;2:10-19."},
                      {kIndent, "Cole EF, Dunn G. Falls at night. J Test"},
                      {kMargin, "2003;3:20-29."}});
  // A hanging-indent block on the next page: its own starts are dropped, its indented name line counts.
  auto second = block({{kMargin, "Evans, H. (2004). Noise at night in care homes"},
                       {kIndent, "Ford GH. and others, J Test, 4, 1-9."},
                       {kMargin, "Grant, K. (2005). Meals and sleep in care homes"},
                       {kIndent, "and their timing. J Test, 5, 2-3."}},
                      2);
  EXPECT_EQ(starts_of(joined({first, second}), false), (Starts{0, 2, 4, 7}));
}

TEST(BibliographyUnnumbered, FlatListsNeedAHeading) {
  const std::vector<std::string> texts = {
      "Adams, B. (2001). Sleep in residential care homes. J Test, 1, 1-9.",
      "Brown, C. (2002). Light and mood. J Test, 2, 10-19.",
      "Cole, D. (2003). Falls at night in nursing homes. J Test, 3, 20-29.",
      "Dunn, E. (2004). Noise at night. J Test, 4, 30-39.",
  };
  // Without a heading a flat list yields no start; with one, every dated line from 0 to 3 is a
  // head.
  EXPECT_TRUE(starts_of(flat(texts), false).empty());
  EXPECT_EQ(starts_of(flat(texts), true), (Starts{0, 1, 2, 3}));
}

TEST(BibliographyUnnumbered, FlatHeadsAfterOpenLinesAndGaps) {
  const std::vector<std::string> texts = {
      "Adams, B. (2001). Sleep in residential care homes and",
      "Brown, C. (2002). Looks like a head but runs on.",
      "Cole, D. (2003). Falls at night. J Test, 3, 20-29.",
      "A. Dunn (2004). An initial first. J Test, 4, 1-2.",
      "Evans, H. (2005). Noise at night. J Test, 5, 3-4.",
  };
  EXPECT_EQ(starts_of(flat(texts), true), (Starts{0, 2, 4}));
  // A gap above the open line's follower makes it a head.
  auto gapped = flat(texts);
  for (size_t i = 1; i < gapped.size(); ++i) gapped[i].y += 0.02f;
  EXPECT_EQ(starts_of(gapped, true), (Starts{0, 1, 2, 4}));
}

TEST(BibliographyUnnumbered, FlatHeadSplitOverTwoLines) {
  auto list = flat({"Adams B, Cole D. Sleep. J Test 2001;1:1-9.", "Smith AB, Jones CD, Brown EF,",
                    "2019. Light and mood in later life. J Test 3:4.", "Dunn E. Falls. J Test 2020;4:1-2."});
  EXPECT_EQ(starts_of(list, true), (Starts{0, 1, 3}));
}

TEST(BibliographyUnnumbered, OrganisationAuthors) {
  // An author field of plain words followed by a parenthesised year.
  const std::string org = "World Commuting Forum (2020). Commuting and health: A briefing.";
  struct Case {
    const char* name;
    std::vector<Line> list;
    Starts starts;
  } cases[] = {
      {"after a closed line",
       flat({"Adams, B. (2001). Sleep. J Test, 1, 1-9.", org, "Cole, D. (2003). Falls. J Test, 3, 20-29.",
             "Dunn, E. (2004). Noise. J Test, 4, 30-39."}),
       {0, 1, 2, 3}},
      {"at the list's top",
       flat({org, "Adams, B. (2001). Sleep. J Test, 1, 1-9.", "Cole, D. (2003). Falls. J Test, 3, 20-29.",
             "Dunn, E. (2004). Noise. J Test, 4, 30-39."}),
       {0, 1, 2, 3}},
      // An open line at the foot of the other column: no gap can be measured, so no start.
      {"after an open line of the other column",
       joined({flat({"Adams, B. (2001). Sleep. J Test, 1, 1-9.", "Brown, C. (2002). Light. J Test, 2, 1-9.",
                     "Cole, D. (2003). Falls. J Test, 3, 20-29.", "Dunn, E. (2004). Noise at night and the"}),
               flat({org, "Evans, H. (2005). Meals. J Test, 5, 3-4.", "Ford, G. (2006). Rest. J Test, 6, 5-6.",
                     "Grant, K. (2007). Care. J Test, 7, 7-8."},
                    1, 1)}),
       {0, 1, 2, 3, 5, 6, 7}},
      {"after an open line of the page before",
       joined({flat({"Adams, B. (2001). Sleep. J Test, 1, 1-9.", "Brown, C. (2002). Light. J Test, 2, 1-9.",
                     "Cole, D. (2003). Falls. J Test, 3, 20-29.", "Dunn, E. (2004). Noise at night and the"}),
               flat({org, "Evans, H. (2005). Meals. J Test, 5, 3-4.", "Ford, G. (2006). Rest. J Test, 6, 5-6.",
                     "Grant, K. (2007). Care. J Test, 7, 7-8."},
                    2)}),
       {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  // In the last case the open line is on page 1 and the organisation opens page 2, where it still
  // starts at index 4.
  for (const auto& c : cases) EXPECT_EQ(starts_of(c.list, true), c.starts) << c.name;
}

TEST(BibliographyUnnumbered, InitialsListHeadsOnlyInFlatBlocks) {
  // "Smith AB, Jones CD. Title" has no year of its own; in a flat block the year below it makes
  // it a head, in an indented block it is only a flush line without a year in its window.
  const std::vector<std::string> texts = {"Adams, B. (2001). First entry that runs", "on here.",
                                          "Smith AB, Jones CD. Title of paper here", "J Test 2002;3:4-5",
                                          "Brown, C. (2003). Third entry runs", "on here."};
  EXPECT_EQ(starts_of(flat(texts), true), (Starts{0, 2, 4}));
  auto indented = block({{kMargin, texts[0]},
                         {kIndent, texts[1]},
                         {kMargin, texts[2]},
                         {kMargin, texts[3]},
                         {kMargin, texts[4]},
                         {kIndent, texts[5]}});
  EXPECT_EQ(starts_of(indented, true), (Starts{0, 4}));
}

TEST(BibliographyUnnumbered, MarginNumbersInTheHeadPass) {
  struct Case {
    const char* text;
    float x0;
    bool starts;
  } cases[] = {
      {"12 Brown, C. (2002). Light. J Test, 2, 1-9.", kMargin + 0.015f, true},  // number removed: 0.02 slack
      {"Brown, C. (2002). Light. J Test, 2, 1-9.", kMargin + 0.015f, false},
      {"12 Brown, C. (2002). Light. J Test, 2, 1-9.", kMargin + 0.025f, false},
  };
  for (const auto& c : cases) {
    auto list = flat({"Adams, B. (2001). Sleep. J Test, 1, 1-9.", c.text, "Cole, D. (2003). Falls. J Test, 3, 2-9.",
                      "Dunn, E. (2004). Noise. J Test, 4, 30-39.", "Evans, H. (2005). Meals. J Test, 5, 3-4."});
    // Only the second line moves right, by 0.015 or 0.025 from the margin, while its neighbours
    // stay at 0.1.
    list[1].x0 = c.x0;
    // Without a leading number the 0.015 shift alone keeps the line from being a head.
    EXPECT_EQ(starts_of(list, true), c.starts ? (Starts{0, 1, 2, 3, 4}) : (Starts{0, 2, 3, 4})) << c.text << c.x0;
  }
}

TEST(BibliographyUnnumbered, LineNumbersAndClosingMarks) {
  struct Strip {
    const char* text;
    const char* stripped;
  } strips[] = {
      {"12 Smith J", "Smith J"}, {"  7   Smith J", "Smith J"}, {"1998 Smith J", "1998 Smith J"},
      {"2001 Smith", "2001 Smith"}, {"12 smith", "12 smith"},   {"12345 Smith", "12345 Smith"},
  };
  // One- or two-digit numbers before a capitalised word are stripped with the spaces around them;
  // four- or five-digit numbers, or a lowercase word after the number, leave the text unchanged.
  for (const auto& s : strips) EXPECT_EQ(bib::strip_line_number(s.text), s.stripped) << s.text;
  struct Close {
    const char* text;
    bool closes;
  } closes[] = {
      {"J Test. 2001;1:1-9.  ", true}, {"(2001)", true},           {"[12]", true},
      {"https://doi.org/x", true},     {"see http www", true},      {"10.1000/abc.def-123", true},
      {"Sleep in care homes and", false}, {"Smith AB,", false},      {"", false},
  };
  // The cases close on a final period, parenthesis or bracket, a link or DOI-like text, with
  // trailing spaces ignored; a trailing 'and', a trailing comma or an empty string leave the entry
  // open.
  for (const auto& c : closes) EXPECT_EQ(bib::closes_entry(c.text), c.closes) << c.text;
}

TEST(BibliographyUnnumbered, DebugLinesWithTheSwitch) {
  auto hanging = block({{kMargin, "Adams, B. (2001). Sleep in residential care homes and"},
                        {kIndent, "the night staff. J Test, 1, 1-9."},
                        {kMargin, "Cole, D. (2003). Falls at night."}});
  auto open = flat({"Adams, B. (2001). Sleep in residential care homes and", "Brown, C. (2002). Light.",
                    "Cole, D. (2003). Falls. J Test, 3, 20-29.", "No year in this head line at all.", "Dunn, E. Noise."});
  // BIB_DEBUG set for this scope, even to an empty value, turns on the stderr trace.
  test::EnvVar on("BIB_DEBUG", "");
  testing::internal::CaptureStderr();
  bib::unnumbered_starts(hanging, false);
  bib::unnumbered_starts(open, true);
  const std::string err = testing::internal::GetCapturedStderr();
  // The hanging-indent trace gives the page, the margin 0.100, the line's first 40 characters and
  // the three tests that decided it.
  EXPECT_NE(err.find("  [bib] p1 margin 0.100 line Adams, B. (2001). Sleep in residential c: year_in_window true "
                     "next_indented true one_liner false\n"),
            std::string::npos)
      << err;
  // In the flat pass, Brown's line is reported as following an open line.
  EXPECT_NE(err.find("  [bib] flat p1 not closed before Brown, C. (2002). Light.\n"), std::string::npos) << err;
  // A rejected head is printed together with the line after it, joined by a space.
  EXPECT_NE(err.find("  [bib] flat p1 no head in No year in this head line at all. Dunn, E. Noise.\n"), std::string::npos) << err;
}

}  // namespace
