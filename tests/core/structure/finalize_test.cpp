// The final section list: levels from printed numbers, the filters, repeats under one
// parent and the order of each page's sections in print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "native/pages.h"
#include "pdf/intake.h"
#include "run/analysis.h"
#include "structure/structure.h"
#include "structure/toc_vision.h"

namespace {

using namespace vantorel;

types::Section section(std::string label, uint32_t page = 1, uint8_t level = 0) {
  types::Section s;
  s.label = std::move(label);
  s.page = page;
  s.level = level;
  return s;
}

std::vector<std::string> labels(const std::vector<types::Section>& sections) {
  std::vector<std::string> out;
  for (const auto& s : sections) out.push_back(s.label);
  return out;
}

struct TextCase {
  std::string in;
  std::string out;
};

struct LevelCase {
  std::vector<std::string> in;
  std::vector<std::string> out;
  std::vector<uint8_t> levels;
};

TEST(FinalizeLevels, PrintedNumbersSetLevelsOnlyWhenMoreThanTwoHeadingsAreNumbered) {
  const std::vector<LevelCase> cases = {
      {{"1 Introduction", "2 Methods", "2.1 Design"}, {"Introduction", "Methods", "Design"}, {1, 1, 2}},
      {{"1. Introduction", "2.1.1 Sites", "Appendix"}, {"Introduction", "Sites", "Appendix"}, {0, 0, 0}},
      {{"1 Introduction", "2 Methods", "31 Patients"}, {"Introduction", "Methods", "Patients"}, {0, 0, 0}},
      {{"1 Background", "1.1 Aims", "3.2", "2 Methods"}, {"Background", "Aims", "Methods"}, {1, 2, 1}},
      {{"3 Results", "3.1 Sample", "3.1.2.1.1 Deep", "Table 1"}, {"Results", "Sample", "Deep", "Table 1"}, {1, 2, 5, 0}},
      {{"1 | INTRODUCTION", "2 | METHODS", "2.4 | PCR amplification"}, {"INTRODUCTION", "METHODS", "PCR amplification"}, {1, 1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<types::Section> sections;
    for (const auto& l : c.in) sections.push_back(section(l));
    structure::finalize(sections, {}, "");
    EXPECT_EQ(labels(sections), c.out);
    std::vector<uint8_t> levels;
    for (const auto& s : sections) levels.push_back(s.level);
    EXPECT_EQ(levels, c.levels) << c.in.front();
  }
}

TEST(FinalizeLevels, AReadLevelGivesWayToTheNumbersDepth) {
  std::vector<types::Section> sections = {section("1 Intro", 1, 3), section("2 Methods", 1, 2),
                                          section("2.1 Design", 1, 2)};
  structure::finalize(sections, {}, "");
  EXPECT_EQ(sections[0].level, 1);
  EXPECT_EQ(sections[1].level, 1);
  EXPECT_EQ(sections[2].level, 2);
}

const char* kTitle = "Effects of sleep on memory in older adults";

TEST(FinalizeFilter, OnlyHeadingsStay) {
  // Each label alone; an empty expectation means it is dropped.
  const std::vector<TextCase> cases = {
      {"2.1 Participants", "Participants"},
      {"3.2", ""},
      {"§ —", ""},
      {"Results (Smith et al., 2019)", ""},
      {"Outcomes [3]", ""},
      {"Figure 2 (Jones, 2018)", ""},
      {"Patients were recruited from two hospital sites.", "Patients were recruited from two hospital sites."},
      {"The study was carried out in two sites.", ""},
      {"Sleep, mood, memory, falls, naps and diaries,", ""},
      {"Sleep, mood, memory,", "Sleep, mood, memory,"},
      {"Sleep quality and daytime napping in residents of care homes;", ""},
      {"and then the residents were asked to leave", ""},
      {"Outcomes of the trial at twelve weeks in the homes that took part in all visits",
       "Outcomes of the trial at twelve weeks in the homes that took part in all visits"},
      {"Outcomes of the trial at twelve weeks in the homes that took part in all the visits", ""},
      {"As shown in Figure 2 the", ""},
      {"As shown", "As shown"},
      {"In table form", ""},
      {"However the results differ", "However the results differ"},
      {"However the results differ in every one of them", ""},
      {"We report outcomes for every home and region", ""},
      {"Effects of sleep on memory in older adults", ""},
      {"EFFECTS OF SLEEP ON", ""},
      {"Effects of sleep", "Effects of sleep"},
      {"Effects of sleep on memory in older adults: a pilot trial", ""},
      {"Key Words", ""},
      {"KEYWORDS:", ""},
      {"Article history", ""},
      {"Article information and notes", "Article information and notes"},
  };
  for (const auto& c : cases) {
    std::vector<types::Section> sections = {section(c.in)};
    structure::finalize(sections, {}, kTitle);
    EXPECT_EQ(labels(sections), c.out.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.out})
        << c.in;
  }
}

TEST(FinalizeFilter, AnEmptyTitleSwitchesTheTitleRuleOff) {
  std::vector<types::Section> sections = {section("Effects of sleep on memory")};
  structure::finalize(sections, {}, "");
  EXPECT_EQ(labels(sections), std::vector<std::string>{"Effects of sleep on memory"});
}

struct RepeatCase {
  const char* name;
  std::vector<types::Section> in;
  std::vector<std::string> out;
};

TEST(FinalizeRepeats, ARepeatUnderTheSameParentOnOnePageGoes) {
  const std::vector<RepeatCase> cases = {
      {"same parent", {section("Methods"), section("Methods")}, {"Methods"}},
      {"other pages", {section("Methods", 1), section("Methods", 2)}, {"Methods", "Methods"}},
      {"other parents",
       {section("Study A", 1, 1), section("Methods", 1, 2), section("Study B", 1, 1), section("Methods", 1, 2)},
       {"Study A", "Methods", "Study B", "Methods"}},
      {"a deeper heading between",
       {section("Study A", 1, 1), section("Methods", 1, 2), section("Sites", 1, 3), section("Methods", 1, 2)},
       {"Study A", "Methods", "Sites"}},
      {"enumerators aside", {section("2 Methods"), section("Methods.")}, {"Methods"}},
      {"display labels bypass",
       {section("Study A", 1, 1), section("Table 1"), section("Methods", 1, 2), section("Table 1"),
        section("Methods", 1, 2)},
       {"Study A", "Table 1", "Methods", "Table 1"}},
  };
  for (const auto& c : cases) {
    auto sections = c.in;
    structure::finalize(sections, {}, "");
    EXPECT_EQ(labels(sections), c.out) << c.name;
  }
}

struct OrderCase {
  const char* name;
  std::vector<std::pair<uint32_t, std::string>> texts;
  std::vector<types::Section> in;
  std::vector<std::string> out;
};

TEST(FinalizeOrder, EachPageGoesInPrintOrder) {
  const std::vector<OrderCase> cases = {
      {"reverse order swapped",
       {{1, "Results\nbody text\nDiscussion"}},
       {section("Discussion"), section("Results")},
       {"Results", "Discussion"}},
      {"pages first",
       {{1, "Results"}, {2, "Methods"}},
       {section("Methods", 2), section("Results", 1)},
       {"Results", "Methods"}},
      {"the printed line before a mention in the text",
       {{1, "the design of the study was\nResults\n1023 Design of the study"}},
       {section("Design of the study"), section("Results")},
       {"Results", "Design of the study"}},
      {"the printed enumerator aside",
       {{1, "the design was\nResults\n3.1 Design"}},
       {section("3.1 Design"), section("Results")},
       {"Results", "Design"}},
      {"a longer line is not the heading",
       {{1, "Methods used in the clinic today\nResults\nMethods"}},
       {section("Methods", 1, 1), section("Results", 1, 1)},
       {"Results", "Methods"}},
      {"the k-th heading takes the k-th line",
       {{1, "Methods\nResults\nMethods"}},
       {section("Results", 1, 1), section("Methods", 1, 1), section("Methods", 1, 2)},
       {"Methods", "Results", "Methods"}},
      {"offsets count the printed line with its numbers",
       {{1, "1001 A. Aims\nthe zeta\nScope"}},
       {section("Scope"), section("Zeta"), section("Aims")},
       {"Aims", "Zeta", "Scope"}},
      {"lines without letters or digits add nothing",
       {{1, "\r\n\r\n--\r\n* *\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nScope\r\nthe zeta trial"}},
       {section("Zeta trial"), section("Scope")},
       {"Scope", "Zeta trial"}},
      {"an unplaced abstract goes to the top",
       {{1, "Title words\nIntroduction"}},
       {section("Introduction"), section("Abstract")},
       {"Abstract", "Introduction"}},
      {"an unplaced first section goes to the end",
       {{1, "Introduction"}},
       {section("Ghost"), section("Introduction")},
       {"Introduction", "Ghost"}},
      {"an unplaced section follows the one before it",
       {{1, "Introduction\nMethods"}},
       {section("Introduction"), section("Ghost"), section("Methods")},
       {"Introduction", "Ghost", "Methods"}},
      {"a missing page keeps the list order",
       {},
       {section("Discussion", 3), section("Results", 3)},
       {"Discussion", "Results"}},
      {"the first text of a page counts",
       {{1, "Results\nMethods"}, {1, "Methods\nResults"}},
       {section("Methods"), section("Results")},
       {"Results", "Methods"}},
  };
  for (const auto& c : cases) {
    pages::Texts texts;
    for (const auto& [page, text] : c.texts) texts.push_back({page, text});
    auto sections = c.in;
    structure::finalize(sections, texts, "");
    EXPECT_EQ(labels(sections), c.out) << c.name;
  }
}

// Keeps what the run sends of the section list.
class SectionRecorder final : public analysis::Observer {
 public:
  std::vector<types::Section> events;
  std::vector<types::Section> final_list;
  void stage(std::string_view) override {}
  void status(std::string_view) override {}
  void counts(const payload::CountsPayload&) override {}
  void crosscheck(const crosscheck::CrossCheck&) override {}
  void article(const article::Article&) override {}
  void section(const types::Section& s) override { events.push_back(s); }
  void sections(const std::vector<types::Section>& s) override { final_list = s; }
  void provenance(const engine::Stamp&, const std::vector<std::string>&) override {}
  void table(uint32_t, const table_llm::TypesetTable*) override {}
  void table_seat(const article::ArticleDisplayItem&) override {}
};

TEST(FinalizeRun, TheTwoColumnArticleKeepsItsAbstractHeadingsAndReferences) {
  const auto bytes = test::fixture_bytes("article-2col.pdf");
  auto pages = pdf::rasterize_bytes_streaming(std::vector<uint8_t>(bytes), 60, 0.1f, {});
  ASSERT_TRUE(pages);
  SectionRecorder recorder;
  const auto n = static_cast<uint16_t>(pages->size());
  ASSERT_TRUE(analysis::run(bytes, *pages, n, n, llm::VlmConfig{}, {}, recorder));
  EXPECT_EQ(labels(recorder.events), labels(recorder.final_list));
  std::vector<types::Section> headings, displays;
  for (const auto& s : recorder.final_list) (toc_vision::is_display(s.label) ? displays : headings).push_back(s);
  EXPECT_EQ(labels(displays), (std::vector<std::string>{"Figure 1", "Table 1"}));
  // Printed "1 Introduction", "2.1 Participants", ...: the numbers become levels.
  EXPECT_EQ(labels(headings), (std::vector<std::string>{"Abstract", "Key messages", "Introduction", "Methods",
                                                        "Participants", "Results",
                                                        "Secondary outcomes and adverse events during follow-up",
                                                        "Discussion", "References"}));
  std::vector<int> levels;
  for (const auto& s : headings) levels.push_back(s.level);
  EXPECT_EQ(levels, (std::vector<int>{0, 0, 1, 1, 2, 1, 2, 1, 0}));
}

}  // namespace
