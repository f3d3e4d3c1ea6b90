// Citations located in the reading view's paragraphs, on hand-built reading views,
// bibliographies and raised digit groups laid out as text runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "article/article.h"
#include "article/article_citations.h"
#include "native/parsed.h"

namespace vantorel::article_citations {
namespace {

using Numbers = std::vector<uint32_t>;

bib::BibEntry entry(uint32_t number, std::optional<std::string> first, std::optional<uint32_t> year, std::string text,
                    std::vector<std::string> whole = {}) {
  bib::BibEntry e;
  e.index = number - 1;
  e.first_author_family = std::move(first);
  e.year = year;
  e.has_year = year.has_value();
  e.text = std::move(text);
  e.group_authors = std::move(whole);
  return e;
}

// Three Smith 2019 entries (one holding Jones, one printed as 2019a), Lee 2020 and an
// organisation; numbers up to 12 are in the reference list.
bib::Bibliography bibliography() {
  bib::Bibliography b;
  b.entries = {
      entry(1, "Smith", 2019, "Smith J, Jones K. Sleep and light. Chronobiol. 2019;4:1-9."),
      entry(2, "Smith", 2019, "Smith J, Brown P. Light at night. Sleep. 2019;12:3-8."),
      entry(3, "Lee", 2020, "Lee A. Evening screens. Pediatrics. 2020;1:2-3."),
      entry(4, "Smith", 2019, "Smith J, Ortiz M. Later work. 2019a."),
      entry(5, std::nullopt, 2021, "World Health Organization. Guidelines. 2021.", {"World Health Organization"}),
  };
  return b;
}

std::set<uint32_t> upto(uint32_t n) {
  std::set<uint32_t> out;
  for (uint32_t i = 1; i <= n; ++i) out.insert(i);
  return out;
}

// Raised digit groups on page 2: one line per group, the digits set small and high right
// after the lead word.
struct Layout {
  std::vector<std::vector<pdf::TextRun>> lines;

  explicit Layout(const std::vector<std::pair<std::string, std::string>>& groups) {
    float top = 0.2f;
    for (const auto& [lead, digits] : groups) {
      std::vector<pdf::TextRun> runs;
      float x = 0.1f;
      const auto put = [&](const std::string& text, float t, float h) {
        runs.push_back({text, x, t, 0.006f * static_cast<float>(text.size()), h});
        x += runs.back().w + 0.001f;
      };
      put("Many ", top, 0.012f);
      put(lead, top, 0.012f);
      x -= 0.001f;
      put(digits, top - 0.0024f, 0.0072f);
      put(" smoke.", top, 0.012f);
      lines.push_back(std::move(runs));
      top += 0.03f;
    }
  }
  pages::Runs pages() const {
    pages::Runs out;
    for (const auto& l : lines) out.push_back({2, &l});
    return out;
  }
};

struct Want {
  std::string text;
  std::string form;
  Numbers refs;
  std::string lead = {};
};

struct Case {
  const char* name;
  std::vector<std::string> paragraphs;  // of one body section
  std::set<uint32_t> known = upto(12);
  std::vector<std::pair<std::string, std::string>> raised = {};
  std::vector<Want> want = {};
};

std::vector<ArticleCitation> located(const std::vector<std::string>& paragraphs, const std::set<uint32_t>& known,
                                     const Layout& layout, const bib::Bibliography& b = bibliography()) {
  article::Article a;
  if (!paragraphs.empty()) a.sections.push_back({"Introduction", "", paragraphs});
  parsed::Parsed p;
  p.bibliography = b;
  return locate(a, p, known, layout.pages());
}

TEST(ArticleCitations, Cases) {
  const std::vector<Case> cases = {
      {"no reference numbers", {"Light [3] and (Lee, 2020) and Smith and Jones (2019)."}, {}},
      {"no paragraphs", {}},
      {"brackets with unknown numbers",
       {"Known [3, 99] and unknown [98, 99] and zero [0, 3]."},
       {3},
       {},
       {{"[3, 99]", "bracket", {}}}},
      {"bracketed quantities",
       {"a mean of 2.5 [12] and 95% CI 1.2-3.4 [12] but 1.2–3.4 [12] and [2–4; 7]."},
       upto(12),
       {},
       {{"[12]", "bracket", {12}}, {"[2–4; 7]", "bracket", {2, 3, 4, 7}}}},
      {"bracketed number with name and year", {"As [3 Lee et al. 2020] and [13 Lee 2020] showed."}, upto(12), {},
       {{"[3 Lee et al. 2020]", "bracket", {3}}}},
      {"author-year: ranges, shapes and partial links",
       {"Rates rose (1990–1995) as shown (Lee, 2020) and (see Figure 2, 2019).",
        "Both (Smith et al., 2019a; Jones, 2020) and (Smith et al., 2019a; Lee, 2020) and (World Health Organization, "
        "2021)."},
       upto(12),
       {},
       {{"(Lee, 2020)", "author-year", {3}},
        {"(see Figure 2, 2019)", "author-year", {}},
        {"(Smith et al., 2019a; Jones, 2020)", "author-year", {}},
        {"(Smith et al., 2019a; Lee, 2020)", "author-year", {4, 3}},
        {"(World Health Organization, 2021)", "author-year", {5}}}},
      {"an unlinked author-year span in a numbered document", {"Funded (see Figure 2, 2019) as in [3]."}, upto(12), {},
       {{"[3]", "bracket", {3}}}},
      {"narrative",
       {"Smith and Jones (2019) agree; Smith (2019) does not link; Lee (2020, 2021) neither; Lee (2020) does."},
       upto(12),
       {},
       {{"Smith and Jones (2019)", "narrative", {1}, "Smith and Jones"}, {"Lee (2020)", "narrative", {3}, "Lee"}}},
      {"powers of units are no superscripts",
       {"An area of 4 cm2 and 5 mmol2 at 30 kg/m2 in disease12 and disease11."},
       upto(12),
       {{"cm", "2"}, {"mmol", "2"}, {"m", "2"}, {"disease", "12"}, {"disease", "11"}},
       {{"12", "superscript", {12}, "disease"}, {"11", "superscript", {11}, "disease"}}},
      {"a glued number that is no reference", {"In disease12 and disease3."}, upto(3), {{"disease", "12"}, {"disease", "3"}},
       {{"3", "superscript", {3}, "disease"}}},
      {"spaced superscripts",
       {"Common in adults 12 The rest; in adults 12 the others; in trials 2, 3. And 4 cells 5 <0.1."},
       upto(12),
       {{"adults", "12"}, {"trials", "2, 3"}, {"cells", "5"}},
       {{" 12", "superscript", {12}, "adults"}, {" 2, 3", "superscript", {2, 3}, "trials"}}},
      {"more glued digits in the text than raised in the layout",
       {"cells1 cells1 cells1 cells1 cells1.", "cells1 cells1 cells1 cells1 cells1."},
       upto(12),
       std::vector<std::pair<std::string, std::string>>(9, {"cells", "1"})},
      {"raised lists read across their pieces and marks", {"As in trials2–4 and cohorts5 and reviews7."}, upto(12),
       {{"trials", "2– 4"}, {"cohorts", "(5)"}, {"reviews", "7 8"}},
       {{"2–4", "superscript", {2, 3, 4}, "trials"}, {"5", "superscript", {5}, "cohorts"}, {"7", "superscript", {7}, "reviews"}}},
      {"overlaps", {"As [3 Lee 12, 2020] found."}, upto(12), {{"Lee", "12"}}, {{"[3 Lee 12, 2020]", "bracket", {3}}}},
  };
  for (const Case& c : cases) {
    const auto got = located(c.paragraphs, c.known, Layout(c.raised));
    ASSERT_EQ(got.size(), c.want.size()) << c.name << (got.empty() ? "" : ": first " + got[0].text);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, c.want[i].text) << c.name;
      EXPECT_EQ(got[i].form, c.want[i].form) << c.name << " " << got[i].text;
      EXPECT_EQ(got[i].refs, c.want[i].refs) << c.name << " " << got[i].text;
      EXPECT_EQ(got[i].lead, c.want[i].lead) << c.name << " " << got[i].text;
    }
  }
}

TEST(ArticleCitations, BlocksAndOffsets) {
  article::Article a;
  a.abstract_paragraphs = {"No citation.", "Café [3]."};
  a.front_matter.push_back({"Key points", {"A 😀 [4] point."}, {}, std::nullopt, false});
  a.sections.push_back({"Introduction [7]", "", {"Nothing.", "Also nothing."}});
  a.sections.push_back({"Methods", "", {"Light [5] and dark [6]."}});
  a.display_items.push_back({});
  a.display_items.back().caption = "Sleep onset [8].";
  parsed::Parsed p;
  const auto got = locate(a, p, upto(12), {});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].block, "abstract:1");
  EXPECT_EQ(got[0].start, 5u);
  EXPECT_EQ(got[0].end, 8u);
  EXPECT_EQ(got[1].block, "front:0:0");
  EXPECT_EQ(got[1].start, 5u) << "a character outside the BMP counts two";
  EXPECT_EQ(got[1].text, "[4]");
  EXPECT_EQ(got[2].block, "body:1:0");
  EXPECT_EQ(got[3].block, "body:1:0");
  EXPECT_EQ(got[3].start, 19u);
}

TEST(ArticleCitations, KeptSpans) {
  const std::string text = "ab [1] cd [2, 3] (Lee, 2020)";
  const auto span = [](size_t from, size_t to, const char* form) { return Span{{1}, {}, form, from, to}; };
  // Equal starts keep the longer; a span starting inside a kept one goes; the other family goes.
  const auto got = kept_citations("body:0:0", text,
                                  {span(10, 13, "superscript"), span(3, 6, "bracket"), span(10, 16, "bracket"),
                                   span(14, 16, "number"), span(17, 28, "author-year")},
                                  true);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "[1]");
  EXPECT_EQ(got[1].text, "[2, 3]");
  EXPECT_EQ(kept_citations("b", text, {span(17, 28, "author-year")}, false).size(), 1u);
}

TEST(ArticleCitations, ParenthesisedNumbersNeedTheNativeMarkers) {
  bib::Bibliography b = bibliography();
  const auto marker = [](const char* text, Numbers numbers, const char* context) {
    return bib::CitationMarker{text, std::move(numbers), context, std::nullopt, 0};
  };
  b.markers = {marker("(1)", {1}, "light in the evening"), marker("(2)", {2}, "as shown by earlier"),
               marker(" (3, 4)", {3, 4}, "and the screens at night"), marker("[5]", {5}, "other")};
  const std::vector<std::string> text = {"Light in the evening (1) and, as shown by earlier (2) work, not here (2) or (9)."};
  const auto got = located(text, upto(12), Layout({}), b);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].form, "number");
  EXPECT_EQ(got[0].refs, Numbers{1});
  EXPECT_EQ(got[1].refs, Numbers{2});
  // Two parenthesised markers of four are too few.
  b.markers.erase(b.markers.begin());
  EXPECT_TRUE(located(text, upto(12), Layout({}), b).empty());
}

TEST(ArticleCitations, KeysLink) {
  const Keys keys = Keys::of(bibliography(), upto(12));
  struct Case {
    const char* names;
    const char* year;
    std::optional<uint32_t> want;
  } cases[] = {
      {"Lee", "2020", 3},
      {"Lee", "2021", std::nullopt},
      {"Lee", "20x0", std::nullopt},
      {"Lee", "202", std::nullopt},
      {"L", "2020", std::nullopt},                // a first name under two bytes
      {"Smith", "2019", std::nullopt},            // three candidates, nothing to tell them apart
      {"Smith and Jones", "2019", 1},             // the second name in the entry's text
      {"Smith & Brown", "2019", 2},
      {"Smith, Ortiz", "2019", 4},
      {"Smith et al.", "2019a", 4},               // the suffix in the unfolded text
      {"Smith et al.", "2019b", std::nullopt},
      {"World Health Organization", "2021", 5},  // an author part kept whole
  };
  for (const Case& c : cases) EXPECT_EQ(keys.link(c.names, c.year), c.want) << c.names << " " << c.year;
  // Only entries in the reference list give keys.
  EXPECT_EQ(Keys::of(bibliography(), {1, 2}).link("Lee", "2020"), std::nullopt);
}

TEST(ArticleCitations, RunawayAuthorListFinishes) {
  // Capitalised words by the hundred before a year that cannot end the piece: the nested
  // repeats give up at the match limit and the parenthesis keeps no link.
  std::string piece = "(";
  for (int i = 0; i < 22; ++i) piece += "Aa Bb, Cc and De ";
  piece += "2019 x; Lee, 2020)";
  const auto got = located({piece + " and (Lee, 2020)."}, upto(12), Layout({}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].refs, Numbers{});
  EXPECT_EQ(got[1].refs, Numbers{3});
}

}  // namespace
}  // namespace vantorel::article_citations
