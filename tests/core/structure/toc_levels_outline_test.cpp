// Levels from the PDF outline, and the outline headings the reader missed.
#include <gtest/gtest.h>

#include "levels_support.h"
#include "structure/toc_levels.h"

namespace vantorel::toc_levels {
namespace {

using test::Row;
using test::Rows;
using test::with_inserted;
using test::section;
using Outline = std::vector<pdf::OutlineEntry>;

const test::PageTable kPages{{
    {1, "A trial of evening light\nAims\n1 Introduction\nSleep is poor in care homes.\n"
        "Sensitivity analysis is reported later.\n"},
    {2, "2 Methods\nThe trial ran in twelve homes.\n2.1 Participants\nResidents aged 70 or older.\n"},
    {3, "Statistical analysis\nWe compared the arms with mixed models, as the Methods describe.\n3 Results\n"
        "Of 171 residents, 150 were enrolled.\nFigure 1. Scores by week\n"},
    {4, "Sensitivity analysis\nIt agreed.\nSafety\nCosts\n4 Discussion\nWarm light helped.\nReferences\n"
        "1. Okafor N. Sleep.\n"},
}};

std::vector<types::Section> article() {
  return {section("1 Introduction", 1),     section("2 Methods", 2), section("2.1 Participants", 2),
          section("3 Results", 3),          section("Figure 1. Scores by week", 3), section("4 Discussion", 4),
          section("References", 4)};
}

// The article's rows with the given levels (0 for a figure or References).
Rows article_rows(std::vector<unsigned> levels) {
  Rows out;
  const auto sections = article();
  for (size_t i = 0; i < sections.size(); ++i)
    out.push_back({sections[i].label, sections[i].page, levels[i], 0.9f, ""});
  return out;
}

TEST(TocLevelsOutline, LevelsAndMissedHeadings) {
  struct Case {
    const char* name;
    Outline outline;
    Rows expected;
  };
  const Row statistical{"Statistical analysis", 3, 2, 1.0f, ""};
  const std::vector<Case> cases{
      {"a numbered outline: levels, the missed heading inserted where printed, References left alone",
       {{"1 Introduction", 1, 0},
        {"2 Methods", 2, 0},
        {"2.1 Participants", 2, 1},
        {"2.2 Statistical analysis", 3, 1},
        {"Statistical analysis", 3, 1},  // inserted once
        {"3 Results", 3, 0},
        {"Figure 1. Scores by week", 3, 2},
        {"4 Discussion", 4, 0},
        {"References", 4, 0}},
       with_inserted(article_rows({1, 1, 2, 1, 0, 1, 0}), 3, statistical)},
      {"depths 0, 1 and 5 give levels 1, 2 and 4",
       {{"Introduction", 1, 0}, {"Methods", 2, 1}, {"Results", 3, 5}},
       article_rows({1, 2, 0, 4, 0, 0, 0})},
      {"a single numbered or section-like title is no section outline",
       {{"1 Introduction", 1, 1}, {"Evening light", 1, 0}, {"Appendix tables", 4, 0}},
       article_rows({0, 0, 0, 0, 0, 0, 0})},
      {"an entry on the wrong page is searched on every page",
       {{"Methods", 2, 0}, {"Statistical analysis", 1, 1}},
       with_inserted(article_rows({0, 1, 0, 0, 0, 0, 0}), 3, statistical)},
      {"the entry's own page is searched first",
       {{"Methods", 2, 0}, {"Sensitivity analysis", 4, 1}},
       with_inserted(article_rows({0, 1, 0, 0, 0, 0, 0}), 5, {"Sensitivity analysis", 4, 2, 1.0f, ""})},
      {"an entry without a page is searched on every page",
       {{"Methods", 0, 0}, {"Statistical analysis", 0, 1}},
       with_inserted(article_rows({0, 1, 0, 0, 0, 0, 0}), 3, statistical)},
      {"short, sentence-like, unprinted and empty titles are skipped",
       {{"Introduction", 1, 0},
        {"Aims", 1, 0},
        {"Sleep is poor in care homes.", 1, 1},
        {"Warm light helped in the lounge", 4, 1},
        {"12", 4, 0},
        {"Discussion", 4, 0}},
       article_rows({1, 0, 0, 0, 0, 1, 0})},
      {"a title of six characters is placed, one of five is not",
       {{"Introduction", 1, 0}, {"Methods", 2, 0}, {"Safety", 4, 1}, {"Costs", 4, 1}},
       with_inserted(article_rows({1, 1, 0, 0, 0, 0, 0}), 5, {"Safety", 4, 2, 1.0f, ""})},
  };
  for (const auto& c : cases) {
    auto sections = article();
    apply_outline(sections, c.outline, kPages.texts());
    EXPECT_EQ(test::rows_of(sections), c.expected) << c.name;
  }
}

TEST(TocLevelsOutline, RepeatedLabelsTakeTheNearestPageThenTheEarliest) {
  // Results on pages 3 and 9; entries on page 8 take page 9 first, then page 3; a
  // third finds none left and is not inserted either.
  std::vector<types::Section> sections{section("Results", 3), section("Methods", 5), section("Results", 9)};
  apply_outline(sections,
                Outline{{"Methods", 5, 0}, {"Results", 8, 0}, {"Results", 8, 1}, {"Results", 8, 2}},
                kPages.texts());
  EXPECT_EQ(test::rows_of(sections), (Rows{{"Results", 3, 2, 0.9f, ""}, {"Methods", 5, 1, 0.9f, ""},
                                           {"Results", 9, 1, 0.9f, ""}}));

  // Pages 2 and 4 are as near to page 3: the earlier section wins (Background is printed nowhere).
  sections = {section("Results", 2), section("Results", 4)};
  apply_outline(sections, Outline{{"Background", 1, 0}, {"Results", 3, 1}}, kPages.texts());
  EXPECT_EQ(test::rows_of(sections), (Rows{{"Results", 2, 2, 0.9f, ""}, {"Results", 4, 0, 0.9f, ""}}));
}

TEST(TocLevelsOutline, AnEmptyOutlineChangesNothing) {
  auto sections = article();
  apply_outline(sections, {}, kPages.texts());
  EXPECT_EQ(test::rows_of(sections), article_rows({0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace vantorel::toc_levels
