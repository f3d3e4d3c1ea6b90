// The heading-text helpers of the vision re-reading: normal forms, labels,
// enumerators, citations, suspect pages, candidates, grounding and rejection.
#include <gtest/gtest.h>

#include "structure/toc_vision.h"

namespace vantorel::toc_vision {
namespace {

struct TextCase {
  std::string in;
  std::string out;
};

// Each run of non-alphanumeric characters collapses to a single space, and the result is trimmed.
// Ligatures are expanded, and lower-casing follows full Unicode mapping, so "İ" becomes two code
// points. A string of punctuation alone normalises to "".
TEST(TocVisionText, NormKeepsLowerCasedAlphanumericRuns) {
  const std::vector<TextCase> cases = {
      {"2.1 Study-Design", "2 1 study design"},
      {"  ﬁnal ﬂow  ", "final flow"},
      {"ÉTUDE Ⅳ, Straße", "étude ⅳ straße"},
      {"İ", "i\u0307"},
      {"— (a) —", "a"},
      {"  ...  ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(norm(c.in), c.out) << c.in;
}

// A display label is a singular "Figure", "Fig" or "Table" word followed by a number, in any case
// and spacing. Plurals, "Table of contents", a letter in place of the number, and a missing number
// all fail. Reference labels must be the whole trimmed text, so a prefix or a suffix fails.
TEST(TocVisionText, DisplayAndReferencesLabels) {
  for (const char* yes : {"Figure 2", "fig. 3", "Fig 3", "  TABLE   4 ", "tab.4", "Figure\t1."})
    EXPECT_TRUE(is_display(yes)) << yes;
  for (const char* no : {"Figures 2", "Table of contents", "Tables 1", "Fig. A", "Figure", "Tab 4"})
    EXPECT_FALSE(is_display(no)) << no;
  for (const char* yes : {"References", " BIBLIOGRAPHY ", "Literature Cited"}) EXPECT_TRUE(is_references(yes)) << yes;
  for (const char* no : {"References and notes", "7 References", "Literature"}) EXPECT_FALSE(is_references(no)) << no;
}

// A leading digit run is dropped only when it stands apart and text follows it. A bare number,
// digits joined to letters, and trailing numbers all stay.
TEST(TocVisionText, StripLineNumber) {
  const std::vector<TextCase> cases = {
      {"12 Methods", "Methods"}, {"  3   Results and discussion ", "Results and discussion"},
      {"12", "12"},              {"12a Methods", "12a Methods"},
      {"Methods 12", "Methods 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_line_number(c.in), c.out) << c.in;
}

// Forms that strip include "(1)", "§3", roman numerals, single letters and dashes, as long as a
// period, bracket or dash follows. Without that mark, a lone letter or a roman numeral is kept.
// Numbers of three or more digits and enumerators with nothing after them also stay. A trailing
// run of three or more digits is removed before the enumerator, but "Results 12" keeps its two
// digits.
TEST(TocVisionText, StripEnumerator) {
  const std::vector<TextCase> cases = {
      {"2. Methods", "Methods"},
      {"2.1 Participants", "Participants"},
      {"10 Results", "Results"},
      {"(1) Background", "Background"},
      {"§3 Results", "Results"},
      {"III. RESULTS", "RESULTS"},
      {"A. Data collection", "Data collection"},
      {"a) Sample", "Sample"},
      {"3 – Results", "Results"},
      {"IV – Methods", "Methods"},
      {"  2.1.3. Élan vital ", "Élan vital"},
      {"A Data collection", "A Data collection"},
      {"IV Methods", "IV Methods"},
      {"100 Results", "100 Results"},
      {"2020 was a year", "2020 was a year"},
      {"2. 2020 results", "2. 2020 results"},
      {"3 –", "3 –"},
      {"— Methods", "— Methods"},
      {"2.1", "2.1"},
      // A trailing margin number goes first.
      {"2. Methods 123", "Methods"},
      {"Results 2020", "Results"},
      {"Results 12", "Results 12"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_enumerator(c.in), c.out) << c.in;
}

// These cases show the citation forms: a capitalised surname, a comma, a space and an initial; a
// parenthesised year with an optional letter at the end; or "et al" as separate words. A year of
// 1899 does not match, nor does a year followed by more text, nor "et al" inside "Metal".
TEST(TocVisionText, CitationsAreRecognised) {
  for (const char* yes : {"Smith, J.", "see O’Neil-Hart,  K. and others", "Results (2019).", "Trials (2005a) ",
                          "as Brown et al showed", "Jones et  al."})
    EXPECT_TRUE(is_citation(yes)) << yes;
  for (const char* no : {"Methods", "smith, J.", "Outcomes (2019) and more", "Results (1899).", "Smith,J.",
                         "Metal alloys"})
    EXPECT_FALSE(is_citation(no)) << no;
}

types::Section section(std::string label, uint32_t page) {
  types::Section s;
  s.label = std::move(label);
  s.page = page;
  return s;
}

struct SuspectCase {
  std::string name;
  std::vector<types::Section> sections;
  uint32_t last_page;
  std::vector<uint32_t> pages;
};

// The numbering-gap case marks pages from the lower number's page through the higher one's, but
// over 13 pages it adds nothing. A page gap of four or more marks the pages after the first
// section through the second, while a gap of two marks none. Figure and table labels are ignored.
// References add the pages from the preceding section, and when that section is close they include
// its own page. Results are clamped to last_page.
TEST(TocVisionText, SuspectPages) {
  const std::vector<SuspectCase> cases = {
      {"numbering gap", {section("1. Introduction", 2), section("2. Methods", 3), section("4. Discussion", 5)}, 20,
       {3, 4, 5}},
      // Spread over 13 pages the gap adds nothing (page 3 stays out); the page gap adds 4..16.
      {"numbering gap too wide", {section("2. Methods", 3), section("4. Discussion", 16)}, 20,
       {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"numbering gap backwards", {section("1. Methods", 3), section("3. Results", 2)}, 20, {}},
      {"roman numbering", {section("I. INTRODUCTION", 1), section("II. METHODS", 2), section("IV. RESULTS", 3)}, 20,
       {2, 3}},
      {"roman XL", {section("XXXIX. Notes", 4), section("XLI. More", 5)}, 20, {4, 5}},
      // "C." is an initial, not 100; II then III leaves no gap.
      {"single C is no numeral", {section("II. Methods", 1), section("C. Data", 2), section("III. Results", 2)}, 20,
       {}},
      {"page gap", {section("Introduction", 2), section("Discussion", 6)}, 20, {3, 4, 5, 6}},
      {"no page gap", {section("Introduction", 2), section("Discussion", 4)}, 20, {}},
      {"display labels make no page gap", {section("Introduction", 2), section("Figure 3", 6), section("Methods", 3)},
       20, {}},
      {"references close", {section("Introduction", 8), section("Discussion", 9), section("References", 12)}, 20,
       {9, 10, 11, 12}},
      {"references far", {section("Discussion", 7), section("References", 12)}, 20, {8, 9, 10, 11, 12}},
      {"references first", {section("References", 3), section("Appendix", 4)}, 20, {}},
      {"clamped to the last page", {section("Introduction", 2), section("Discussion", 9)}, 5, {3, 4, 5}},
      {"no sections", {}, 5, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(suspect_pages(c.sections, c.last_page), c.pages) << c.name;
}

// A candidate line must start upper-case, including accented letters. It must not be known after
// its line number and enumerator dots are normalised, must not end in a stop or colon, and must
// stay short in both words and characters.
TEST(TocVisionText, HeadingCandidates) {
  const std::unordered_set<std::string> known = {"1 introduction", "methods"};
  struct Case {
    std::string text;
    bool candidate;
  };
  const std::vector<Case> cases = {
      {"the body goes on here\nResults and discussion\nmore body.", true},
      {"12 Results\r\n", true},
      {"Écarts observés", true},
      {"1. Introduction\nMethods\n14 Methods\nlower case start\nEnds in a stop.\nEnds in a colon:", false},
      {"Aim\nA line of far too many words to be any heading at all here", false},
      {std::string("A") + std::string(80, 'b'), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_heading_candidate(c.text, known), c.candidate) << c.text;
}

// The heading must match whole consecutive lines word for word after normalisation, and it must
// end at a line end. A leading line number is dropped and blank lines are skipped, so "ana-" and
// "lysis" join. The heading is returned trimmed but otherwise as given. Three lines are accepted,
// four are not.
TEST(TocVisionText, GroundingNeedsThePrintedWords) {
  const std::string page =
      "intro text that runs on\n"
      "  12   2.3 Statistical ana-\n"
      "\n"
      "lysis\n"
      "Data ﬂow and\n"
      "the cohort\n"
      "selection\n"
      "Results in brief\n"
      "Aims\n"
      "Aim\n"
      "Long heading that\n"
      "goes over\n"
      "four\n"
      "lines\n";
  struct Case {
    std::string heading;
    std::optional<std::string> grounded;
  };
  const std::vector<Case> cases = {
      {"  Data flow and the cohort selection ", "Data flow and the cohort selection"},
      {"DATA FLOW AND THE COHORT", "DATA FLOW AND THE COHORT"},
      {"Data flow and the", std::nullopt},  // the second line's words run past it
      {"2.3 Statistical ana lysis", "2.3 Statistical ana lysis"},  // line number dropped, empty line skipped
      {"Results: in brief", "Results: in brief"},
      {"Results", std::nullopt},  // the line carries more words
      {"Aims", "Aims"},
      {"Aim", std::nullopt},
      {"Long heading that goes over four lines", std::nullopt},
      {"Long heading that goes over", "Long heading that goes over"},
      {"—", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ground(c.heading, page), c.grounded) << c.heading;
}

// The rejected cases are citations and sentence-like text, such as a section-reporting phrase or
// eight words containing "had". After the references page, only an appendix, supplementary or
// supporting material, or an "S"-numbered section survives. On the references page or before it,
// page position alone never rejects anything.
TEST(TocVisionText, RejectRecovered) {
  struct Case {
    std::string heading;
    uint32_t page;
    std::optional<uint32_t> references;
    bool rejected;
  };
  const std::vector<Case> cases = {
      {"Smith, J.", 2, std::nullopt, true},
      {"Results of the trial (2019).", 2, std::nullopt, true},
      {"Methods after Brown et al", 2, std::nullopt, true},
      {"In this section we report the main findings", 2, std::nullopt, true},
      {"What the data of this cohort had shown us", 2, std::nullopt, true},  // "had", eight words
      {"Had the data shown more", 2, std::nullopt, false},                  // too short for a sentence
      {"Methods and materials", 3, 5, false},
      {"Methods and materials", 5, 5, false},
      {"Methods and materials", 6, 5, true},
      {"Appendix A", 6, 5, false},
      {"Supplementary material", 6, 5, false},
      {"  Supporting Information ", 6, 5, false},
      {"Section S2", 6, 5, false},
      {"Sections", 6, 5, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reject_recovered(c.heading, c.page, c.references), c.rejected) << c.heading << " p" << c.page;
}

// Each added section goes after the last existing section on its own or an earlier page, in the
// order given, so X and Y follow C. W, on page 1, goes first even though it was passed last. Z, on
// page 9, goes after D at the end.
TEST(TocVisionText, MergePlacesAfterItsPage) {
  std::vector<types::Section> list = {section("A", 3), section("B", 4), section("C", 4), section("D", 5)};
  merge(list, {section("X", 4), section("Y", 4), section("Z", 9), section("W", 1)});
  std::vector<std::string> labels;
  for (const auto& s : list) labels.push_back(s.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"W", "A", "B", "C", "X", "Y", "D", "Z"}));
}

}  // namespace
}  // namespace vantorel::toc_vision
