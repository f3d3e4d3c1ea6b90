// Applying the model's reply: levels and roles by heading key, new headings placed at
// their printed line, and the insertion that both passes share.
#include <gtest/gtest.h>

#include "levels_support.h"
#include "structure/toc_levels.h"

namespace vantorel::toc_levels {
namespace {

using test::Row;
using test::Rows;
using test::with_inserted;
using test::section;

TEST(TocLevels, InsertRecoveries) {
  struct Case {
    const char* name;
    test::PageTable pages;
    std::vector<types::Section> sections;
    std::vector<std::pair<uint32_t, const char*>> recovered;  // page, label (placed where printed)
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"a section printed before the heading and named again below it stays before",
       {{{4, "Methods\nThe trial ran.\nData collection\nNurses followed the Methods above.\n"}}},
       {section("Introduction", 1), section("Methods", 4), section("Results", 5)},
       {{4, "Data collection"}},
       {"Introduction", "Methods", "Data collection", "Results"}},
      {"a section printed after the heading on its page goes after it",
       {{{4, "Data collection\nNurses visited.\nOutcomes\nSleep quality.\n"}}},
       {section("Methods", 3), section("Outcomes", 4), section("Results", 4)},
       {{4, "Data collection"}},
       {"Methods", "Data collection", "Outcomes", "Results"}},
      {"a key of three characters never stands after",
       {{{4, "Data collection\nNurses visited.\nAim\nTo test.\n"}}},
       {section("Aim", 4)},
       {{4, "Data collection"}},
       {"Aim", "Data collection"}},
      {"the numbering of a section's label is not part of its key",
       {{{4, "Data collection\nNurses visited.\n3.2 Outcomes\nSleep quality.\n"}}},
       {section("3.2 Outcomes", 4)},
       {{4, "Data collection"}},
       {"Data collection", "3.2 Outcomes"}},
      {"a page without its text: after that page's sections, before the next page",
       {{{3, "Methods\n"}}},
       {section("Methods", 4), section("Results", 5)},
       {{4, "Data collection"}},
       {"Methods", "Data collection", "Results"}},
      {"after every section of earlier pages",
       {{{4, "Data collection\n"}}},
       {section("Introduction", 1)},
       {{4, "Data collection"}},
       {"Introduction", "Data collection"}},
      {"each insertion sees the earlier ones",
       {{{4, "Methods\nData collection\nNurses.\nQuality control\nChecks.\nOutcomes\n"}}},
       {section("Methods", 4), section("Outcomes", 4)},
       {{4, "Quality control"}, {4, "Data collection"}},
       {"Methods", "Data collection", "Quality control", "Outcomes"}},
  };
  for (const auto& c : cases) {
    std::vector<Recovered> recovered;
    for (auto [page, label] : c.recovered) {
      types::Section s;
      s.label = label;
      s.page = page;
      recovered.push_back({page, test::position_of(c.pages, page, label), s});
    }
    auto sections = c.sections;
    insert_recoveries(sections, recovered, c.pages.texts());
    std::vector<std::string> labels;
    for (const auto& s : sections) labels.push_back(s.label);
    EXPECT_EQ(labels, c.expected) << c.name;
  }
}

TEST(TocLevels, ListGroupLabel) {
  struct Case {
    std::vector<std::string> pages;
    bool expected;
  };
  const std::vector<Case> cases{
      {{"Inclusion criteria:\n1. Aged 70 or older"}, true},
      {{"Inclusion criteria:\r\n  \r\n(a) aged 70"}, true},
      {{"  Inclusion criteria:  \n• aged 70"}, true},
      {{"Inclusion criteria:\nb) aged 70"}, true},
      {{"Inclusion criteria:\n12) aged 70"}, true},
      {{"Inclusion criteria:\n-\taged 70"}, true},
      {{"Inclusion criteria:\nExclusion criteria:"}, true},
      {{"Text\nInclusion criteria", "Inclusion criteria:\n1. Aged 70"}, true},
      {{"Inclusion criteria:\nThe residents were aged seventy or older and lived in care homes:"}, false},
      {{"Inclusion criteria:\nResidents aged 70 were included."}, false},
      {{"Inclusion criteria:\nB. Aged 70"}, false},
      {{"Inclusion criteria:\n123. aged 70"}, false},
      {{"Inclusion criteria:\n–aged 70"}, false},
      {{"Inclusion criteria\n1. Aged 70"}, false},
      {{"Text\nInclusion criteria:", "1. Aged 70"}, false},
      {{"Inclusion criteria and more:\n1. Aged 70"}, false},
  };
  for (const auto& c : cases) {
    test::PageTable pages;
    for (size_t i = 0; i < c.pages.size(); ++i) pages.pages.emplace_back(static_cast<uint32_t>(i + 1), c.pages[i]);
    EXPECT_EQ(list_group_label("inclusioncriteria", pages.texts()), c.expected) << c.pages[0];
  }
}

const test::PageTable kPages{{
    {1, "Abstract\nWe asked whether warm light helps.\n1 Introduction\nSleep is poor.\n"
        "Sleep diaries were kept by the residents\n"},
    {2, "Materials and methods\n2.1 Participants\nResidents aged 70.\n2.2 Procedures\nLamps were replaced.\n"
        "Inclusion criteria:\n1. Aged 70 or older\nStatistical analysis was done in R with mixed models throughout\n"
        "Aims\nSafety\nCosts\n"},
    {3, "3 Results\nOf 171 residents, 150 were enrolled.\nSleep diaries each week\nFigure 1. Scores by week\n"
        "References\n"},
    {4, "Sensitivity one\nSensitivity two\nSensitivity three\nSensitivity four\nSensitivity five\n"
        "Sensitivity six\nSensitivity seven\nSensitivity eight\nSensitivity nine\nSensitivity ten\n"},
}};

std::vector<types::Section> article() {
  return {section("Abstract", 1),        section("1 Introduction", 1),           section("2.1 Participants", 2),
          section("2.2 Procedures", 2),  section("3 Results", 3),                section("Figure 1. Scores by week", 3),
          section("References", 3)};
}

Rows article_rows() { return test::rows_of(article()); }

Rows with_changes(Rows rows, std::vector<std::pair<size_t, Row>> changes) {
  for (auto& [at, row] : changes) rows[at] = row;
  return rows;
}

TEST(TocLevelsReply, LevelsRolesAndNewHeadings) {
  struct Case {
    const char* name;
    std::vector<ReasonHeading> reply;
    Rows expected;
  };
  const Row participants{"2.1 Participants", 2, 2, 0.9f, "methods"};
  const std::vector<Case> cases{
      {"a detected heading takes the level and the role",
       {{"2.1 Participants", 2, "methods"}},
       with_changes(article_rows(), {{2, participants}})},
      {"level 0 becomes 1 and an unknown role leaves the role; the last position is reused",
       {{"2.1 Participants", 2, "methods"}, {"Participants", 0, "x"}, {"Participants", 0, "Methods"}},
       with_changes(article_rows(), {{2, {"2.1 Participants", 2, 1, 0.9f, "methods"}}})},
      {"levels above 4 become 4; a later role replaces an earlier one",
       {{"3 Results", 3, "other"}, {"Results", 9, "results"}},
       with_changes(article_rows(), {{4, {"3 Results", 3, 4, 0.9f, "results"}}})},
      {"a new heading goes where its line is printed, numbering stripped",
       {{"2 Materials and methods", 1, "methods"}},
       with_inserted(article_rows(), 2, {"Materials and methods", 2, 1, 1.0f, "methods"})},
      {"a new heading's role is kept only when it is one of the five",
       {{"Materials and methods", 0, "methodology"}},
       with_inserted(article_rows(), 2, {"Materials and methods", 2, 1, 1.0f, ""})},
      {"a heading found only inside a longer line is placed by the page's key",
       {{"Statistical analysis", 2, "methods"}},
       with_inserted(article_rows(), 4, {"Statistical analysis", 2, 2, 1.0f, "methods"})},
      {"a line up to eight characters longer than the heading's key is its line; a longer one is not",
       {{"Sleep diaries", 3, "results"}},
       with_inserted(article_rows(), 5, {"Sleep diaries", 3, 3, 1.0f, "results"})},
      {"sentences, long texts, list groups, known, short and unprinted headings are not inserted",
       {{"We asked whether warm light helps.", 1, "other"},
        {"Residents aged 70 or older who lived in one of the twelve care homes", 1, "methods"},
        {"Inclusion criteria", 2, "methods"},
        {"References", 1, "other"},
        {"Figure 1. Scores by week", 2, "results"},
        {"Aims", 1, "introduction"},
        {"Unprinted heading", 1, "other"},
        {"", 1, "other"}},
       article_rows()},
      {"a heading of six characters is placed, one of five is not",
       {{"Safety", 2, "other"}, {"Costs", 2, "other"}},
       with_inserted(article_rows(), 4, {"Safety", 2, 2, 1.0f, "other"})},
  };
  for (const auto& c : cases) {
    auto sections = article();
    apply_reasoned(sections, c.reply, kPages.texts());
    EXPECT_EQ(test::rows_of(sections), c.expected) << c.name;
  }
}

TEST(TocLevelsReply, RepeatedLabelsTakeTheirPositionsInTurn) {
  std::vector<types::Section> sections{section("Results", 3), section("Results", 5)};
  apply_reasoned(sections, {{"Results", 1, "results"}, {"Results", 2, "other"}, {"Results", 3, "results"}},
                 kPages.texts());
  EXPECT_EQ(test::rows_of(sections), (Rows{{"Results", 3, 1, 0.9f, "results"}, {"Results", 5, 3, 0.9f, "results"}}));
}

TEST(TocLevelsReply, AtMostEightNewHeadingsAPass) {
  std::vector<ReasonHeading> reply;
  for (const char* n : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"})
    reply.push_back({std::string("Sensitivity ") + n, 2, "results"});
  auto sections = article();
  apply_reasoned(sections, reply, kPages.texts());
  Rows expected = article_rows();
  for (size_t i = 0; i < 8; ++i) expected.push_back({reply[i].text, 4, 2, 1.0f, "results"});
  EXPECT_EQ(test::rows_of(sections), expected);
}

TEST(TocLevelsReply, WithoutPageTextsOnlyLevelsChange) {
  auto sections = article();
  apply_reasoned(sections, {{"Materials and methods", 1, "methods"}, {"Participants", 2, "methods"}}, {});
  const Row participants{"2.1 Participants", 2, 2, 0.9f, "methods"};
  EXPECT_EQ(test::rows_of(sections), with_changes(article_rows(), {{2, participants}}));
}

}  // namespace
}  // namespace vantorel::toc_levels
