#include "native/text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../lines/runs.h"
#include "fixtures.h"
#include "native/lines/columns.h"
#include "pdf/intake.h"

namespace {

using namespace vantorel;
using native::lines::Line;
namespace text = native::text;

struct Case {
  std::string text;
  bool want;
};

void expect_table(const std::function<bool(std::string_view)>& test, const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(test(c.text), c.want) << '"' << c.text << '"';
}

TEST(text_classifiers_keys, LettersOnlyOrLettersAndNumbersLowerCased) {
  EXPECT_EQ(text::letter_key("J. Med. 12(3): Straße–Ärzte"), "jmedstraßeärzte");
  EXPECT_EQ(text::alnum_key("Vol. 12 (3), ½ İx"), "vol123½i\u0307x");
  // Words made only of digits go; a numbered heading keeps its dotted number.
  EXPECT_EQ(text::heading_key("2.1 Study Design"), "21studydesign");
  EXPECT_EQ(text::heading_key("3 Results in 2020"), "resultsin");
}

TEST(text_classifiers_caption_start, Table) {
  expect_table(text::caption_start,
               {
                   {"12 Figure 3. Study flow", true},
                   {"1234 Table 5: Baseline", true},
                   {"12345 Table 5: Baseline", false},  // five digits are no margin line number
                   {"Figure 3b, c)", false},            // panel reference
                   {"Fig. 2a)", false},
                   {"Figure 3 shows the flow", false},
                   {"Table 1 characteristics", false},  // the capital after the number is case-sensitive
                   {"TABLE 1 Characteristics", true},
                   {"Table 2", true},
                   {"Table 2   ", true},
                   {"Supplementary Figure S1: Data", true},
                   {"Fig. 4 (a) Survival", true},
                   {"fig 4. survival", true},
                   {"Figure 12a. Survival", true},
                   {"Figure 123. Survival", false},
                   {"Figures 2 and 3 show", false},
                   {"Scheme 1\u2014Synthesis", true},
                   {"Box 2 | Key points", true},
                   {"Tab. 3 \u2013 Results", true},
                   {"As Figure 3 shows", false},
                   {"", false},
               });
}

TEST(text_classifiers_cell_like, Table) {
  expect_table(text::cell_like,
               {
                   {"12.3 \u00b1 4.5", true},
                   {"Mean age 45 years", true},       // four words with a number
                   {"and the results were consistent,", false},  // sentence fragment
                   {"n 12 34,", false},
                   {"n 12 34%,", true},               // a percent keeps the fragment a cell
                   {"as shown in Figure 2", false},   // its only number is a reference
                   {"the model of Jones [12]", false},
                   {"(Smith 2019)", false},
                   {"Smith 2019", true},
                   {"Total (n 12).", false},  // closing punctuation: the bracket goes too
                   {"Total (n 12)", true},
                   {"Patients aged \u2264 65 years at entry", true},
                   {"Patients aged 65 years at entry", false},
                   {"1.2 3.4 5.6 7.8 9.1 2.3 4.5 6.7 8.9 n", true},  // more than 8 words, mostly digits
                   {"Patients in the treated group gained \u00b1 2 kg more than the others", false},
                   {"", false},
               });
}

TEST(text_classifiers_body_heading, Table) {
  expect_table(text::is_body_heading,
               {
                   {"2.1 Participants", true},
                   {"Results", true},
                   {"3 Methods", true},
                   {"4.1.2. Sampling", true},
                   {"II. METHODS", true},
                   {"Statistical analysis", true},
                   {"Results and Discussion", true},
                   {"5. Acknowledgements", false},
                   {"1. Funding", false},
                   {"References", false},
                   {"Figure legends", false},
                   {"Data availability", false},
                   {"Methodology", false},
                   {"3.Methods", false},
                   {"A new approach", false},
               });
}

TEST(text_classifiers_abstract_heading, Table) {
  expect_table(text::is_abstract_heading,
               {
                   {"Abstract", true},
                   {"  Abstract  ", true},
                   {"1. Abstract:", true},
                   {"IV. Abstract", true},
                   {"ABSTRACT::", true},
                   {"ARTICLE INFO ABSTRACT", true},
                   {"Article information   Abstract", true},
                   {"A R T I C L E I N F O ABSTRACT", true},
                   {"Graphical abstract", false},
                   {"Abstract :", false},
                   {"Abstracts", false},
                   {"Abstract text", false},
                   {"123 Abstract", false},
                   {"A B S T R A C T", false},
               });
}

TEST(text_classifiers_ends_article, Table) {
  expect_table(text::ends_article,
               {
                   {"References", true},
                   {"REFERENCES", true},
                   {"Supplementary Materials", true},
                   {"Supplementary Information:", true},
                   {"Figure Legends", true},
                   {"Tables and Figures", true},
                   {"Literature Cited", true},
                   {"6. References", false},
                   {"References.", false},
                   {"references", false},
                   {"Appendix A", false},
                   {"Funding", false},
                   {"", false},
               });
}

TEST(text_classifiers_ends_body, Table) {
  expect_table(text::ends_body,
               {
                   {"Funding", true},
                   {"Data Availability Statement", true},
                   {"Conflicts of Interest", true},
                   {"Acknowledgements", true},
                   {"Ethics statement", true},
                   {"Abbreviations", true},
                   {"References", true},  // every article end ends the body
                   {"Funding information", false},
                   {"Funding.", false},
                   {"funding", false},
                   {"4. Funding", false},
                   {"Discussion", false},
               });
}

TEST(text_classifiers_prose_words, Table) {
  expect_table(text::prose_words,
               {
                   {"The patients were treated at home daily", true},
                   {"The 12 patients were treated 3 times", false},
                   {"The 12 patients were treated at home", true},
                   {"Patients received standard care during treatment", true},
                   {"We saw it in all cases", false},
                   {"The patients were treated daily", false},
                   {"1 2 3 4 5 6 7 8 9", true},
                   {"", false},
               });
}

TEST(text_classifiers_abstract_ends_here, Table) {
  struct Pair {
    std::string so_far, ending;
    bool want;
  } cases[] = {
      {"The trial confirms a clear benefit.", "CONFIRMS A CLEAR BENEFIT", true},
      {"The trial confirms a clear benefit.", "clear-benefit!", true},
      {"The trial confirms a clear benefit.", "benefit", false},       // ending key of 7 bytes
      {"The trial confirms a benefit.", "a benefit", true},            // exactly 8
      {"Shows a clear benefit", "clear benefit", false},               // text so far of 18 key bytes
      {"It shows a clear benefit", "clear benefit", true},             // exactly 20
      {"The trial confirms a clear benefit.", "a clear harm", false},
      {"Les données montrent un résumé", "Résumé", true},  // 6 characters but 8 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(text::abstract_ends_here(c.so_far, c.ending), c.want) << c.ending;
}

Line line_at(std::string t, uint32_t page, float y) { return Line{std::move(t), page, 0.1f, 0.9f, y, 0.01f, 0}; }

TEST(text_classifiers_running_lines, Table) {
  struct Head {
    std::string text;
    std::vector<std::pair<uint32_t, float>> at;  // page and top
  };
  struct RunCase {
    const char* name;
    std::vector<Head> heads;
    std::vector<std::string> want;
  } cases[] = {
      {"three pages", {{"Journal of Things", {{2, 0.05f}, {3, 0.05f}, {4, 0.05f}}}}, {"journalofthings"}},
      {"two pages", {{"Journal of Things", {{2, 0.05f}, {3, 0.05f}}}}, {}},
      {"three lines on two pages", {{"Journal of Things", {{2, 0.05f}, {2, 0.9f}, {3, 0.05f}}}}, {}},
      {"changing page numbers", {{"Journal of Things 12", {{2, 0.05f}}}, {"13 Journal of Things", {{3, 0.05f}}},
                                  {"Journal of Things, 14", {{4, 0.05f}}}},
       {"journalofthings"}},
      {"spread below 0.03", {{"Journal of Things", {{2, 0.100f}, {3, 0.129f}, {4, 0.110f}}}}, {"journalofthings"}},
      {"spread of 0.031", {{"Journal of Things", {{2, 0.100f}, {3, 0.131f}, {4, 0.110f}}}}, {}},
      {"seven letters", {{"Journal 7", {{2, 0.05f}, {3, 0.05f}, {4, 0.05f}}}}, {}},
      {"eight letters", {{"Journals", {{2, 0.05f}, {3, 0.05f}, {4, 0.05f}}}}, {"journals"}},
      {"seven characters in eight bytes", {{"\u00c9rudits", {{2, 0.05f}, {3, 0.05f}, {4, 0.05f}}}}, {}},
      {"byte order",
       {{"\u00e9clair journal", {{1, 0.95f}, {2, 0.95f}, {3, 0.95f}}},
        {"Zebra Journal", {{1, 0.02f}, {2, 0.02f}, {3, 0.02f}}},
        {"Alpha Journal", {{1, 0.5f}, {2, 0.5f}, {3, 0.5f}}}},
       {"alphajournal", "zebrajournal", "\u00e9clairjournal"}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<Line>> pages(5);
    for (const auto& h : c.heads)
      for (auto [page, y] : h.at) pages[page].push_back(line_at(h.text, page, y));
    for (uint32_t p = 0; p < pages.size(); ++p) pages[p].push_back(line_at("An ordinary line of body text", p, 0.5f + 0.01f * p));
    EXPECT_EQ(text::running_lines(pages), c.want) << c.name;
  }
}

using test::run;

TEST(text_classifiers_front_matter, RunningLinesAndFurnitureGoPagesKeepTheirPlace) {
  std::vector<std::vector<pdf::TextRun>> runs = {
      {run("Journal of Things", 0.1f, 0.03f, 0.3f, 0.01f), run("A title of some length", 0.1f, 0.2f, 0.6f, 0.02f),
       run("1", 0.5f, 0.95f, 0.01f, 0.01f)},
      {run("Journal of Things", 0.1f, 0.03f, 0.3f, 0.01f), run("Body text line here", 0.1f, 0.3f, 0.6f, 0.01f),
       run("2", 0.5f, 0.95f, 0.01f, 0.01f)},
      {run("Journal of Things", 0.1f, 0.03f, 0.3f, 0.01f), run("3", 0.5f, 0.95f, 0.01f, 0.01f)},
      {},
  };
  std::vector<native::lines::PageRuns> pages;
  for (uint32_t i = 0; i < runs.size(); ++i) pages.push_back({i + 1, &runs[i]});
  auto out = text::front_matter_lines(pages);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(test::texts(out[0]), std::vector<std::string>{"A title of some length"});
  EXPECT_EQ(test::texts(out[1]), std::vector<std::string>{"Body text line here"});
  EXPECT_TRUE(out[2].empty());
  EXPECT_TRUE(out[3].empty());
  EXPECT_EQ(out[1][0].page, 2u);
}

// A preprint with a three-line server stamp, a running head and a page number on each of its four pages.
TEST(text_classifiers_front_matter, PreprintStampsRunningHeadsAndPageNumbersGo) {
  auto images = pdf::rasterize_bytes_streaming(test::fixture_bytes("running-heads.pdf"), 4, 0.25f, nullptr);
  ASSERT_TRUE(images) << images.error();
  ASSERT_EQ(images->size(), 4u);
  std::vector<native::lines::PageRuns> pages;
  for (const auto& image : *images) pages.push_back({image.page, &image.runs});
  auto kept = text::front_matter_lines(pages);
  ASSERT_EQ(kept.size(), 4u);
  for (size_t i = 0; i < pages.size(); ++i) {
    auto all = native::lines::lines_of_page(pages[i].page, *pages[i].runs);
    native::lines::assign_columns(all);
    std::vector<std::string> dropped;
    auto left = test::texts(kept[i]);
    for (const auto& l : all)
      if (std::find(left.begin(), left.end(), l.text) == left.end()) dropped.push_back(l.text);
    ASSERT_EQ(dropped.size(), 5u) << "page " << i + 1;
    EXPECT_TRUE(dropped[0].starts_with("medRxiv preprint doi:"));
    EXPECT_TRUE(dropped[1].starts_with("(which was not certified by peer review)"));
    EXPECT_TRUE(dropped[2].starts_with("It is made available under a CC-BY 4.0"));
    EXPECT_EQ(dropped[3], "Martins et al. \u2013 Shade and heat in schoolyards");
    EXPECT_EQ(dropped[4], std::to_string(i + 1));
    EXPECT_EQ(kept[i].size() + 5, all.size());
  }
  EXPECT_TRUE(kept[0][0].text.starts_with("Shade, surface heat and play"));
}

}  // namespace
