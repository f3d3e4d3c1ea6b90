// Line building on run lists dumped from the fixture PDFs with `vt-inspect runs`.
#include <gtest/gtest.h>

#include "native/lines/lines.h"
#include "native/lines/rotated.h"
#include "runs.h"

namespace {

using namespace vantorel;
using native::lines::lines_of_page;

TEST(lines_fixtures, MarginNumbersOfLinenoPagesAreGone) {
  struct Case {
    const char* file;
    size_t lines;
  } cases[] = {{"lineno-p1.json", 19}, {"lineno-p2.json", 28}};
  for (const auto& c : cases) {
    auto lines = lines_of_page(1, test::runs_fixture(c.file));
    EXPECT_EQ(lines.size(), c.lines) << c.file;
    for (const auto& l : lines) {
      // Body lines may open with a number of their own.
      if (!l.text.empty() && l.text[0] >= '0' && l.text[0] <= '9') {
        EXPECT_TRUE(l.text.starts_with("212 of the 240")) << l.text;
      }
    }
  }
}

TEST(lines_fixtures, SidewaysTableStaysOutOfTheLines) {
  // The label in the caption's run, and the label word in a run of its own over short cells
  // ("1", "+") that are no sideways runs themselves.
  struct {
    const char* runs;
    const char* label;
  } cases[] = {
      {"sideways-table-p2.json", "Table 3: Outcomes at twelve weeks"},
      {"sideways-split-label-p2.json", "Table 1: Compounds identified by gas chromatography"},
  };
  for (const auto& c : cases) {
    auto runs = test::runs_fixture(c.runs);
    ASSERT_FALSE(runs.empty()) << c.runs;
    EXPECT_TRUE(lines_of_page(2, runs).empty()) << c.runs;
    auto regions = native::lines::rotated_regions(runs);
    ASSERT_EQ(regions.size(), 1u) << c.runs;
    EXPECT_TRUE(regions[0].label.starts_with(c.label)) << regions[0].label;
  }
}

TEST(lines_fixtures, CapitalAccentsDrawnApartJoinTheirLetters) {
  auto lines = lines_of_page(1, test::runs_fixture("line-text-p1.json"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].text, "R E S U L T S");
  EXPECT_NE(lines[2].text.find("Álvarez and Zo"), std::string::npos) << lines[2].text;
  // The text layer itself ends "JOS " with a space before the E.
  EXPECT_EQ(lines[4].text, "Élodie and Île met Özlem and JOS É");
}

}  // namespace
