#include "native/byline/layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env_var.h"
#include "line_table.h"
#include "page_texts.h"

namespace {

using namespace vantorel;
using native::byline::layouts::cover_byline;
using native::byline::layouts::layout_byline;
using Strings = std::vector<std::string>;

// Lines from `top` down, 0.02 apart, in one column.
std::vector<native::lines::Line> rows(const Strings& texts, float top = 0.20f) {
  test::LineTable t;
  for (const std::string& s : texts) {
    t.push_back({s, 0.10f, top, 0.90f, 0.012f});
    top += 0.02f;
  }
  return test::lines_of_table(1, t);
}

// "Given Family | affiliation; affiliation" per author, or "none".
std::string read(const Strings& page, const Strings& next = {}, float top = 0.20f) {
  auto b = layout_byline(rows(page, top), rows(next, 0.10f));
  if (!b) return "none";
  std::string out;
  for (const auto& a : b->authors) {
    if (!out.empty()) out += " / ";
    for (const auto& g : a.given) out += g + " ";
    out += a.family + " |";
    for (const auto& i : a.affiliations) out += " " + i + ";";
  }
  return out;
}

TEST(BylineGrid, InstitutionsWithTheNameInParentheses) {
  EXPECT_EQ(read({"Department of Surgery, University of Oslo (Dr Ann Lee, MD)",
                  "School of Nursing, Harrowgate College (Bo Chen, PhD)"}),
            "Ann Lee | Department of Surgery, University of Oslo; / Bo Chen | School of Nursing, Harrowgate College;");
  EXPECT_EQ(read({"Department of Surgery, University of Oslo (Dr Ann Lee, MD)"}), "none");
  // A parenthesis line joins the institution line above it, unless that line holds one itself.
  EXPECT_EQ(read({"Department of Surgery, University of Oslo", "(Prof. Ann Lee, MD)",
                  "School of Nursing, Harrowgate College (Bo Chen, PhD)"}),
            "Ann Lee | Department of Surgery, University of Oslo; / Bo Chen | School of Nursing, Harrowgate College;");
  EXPECT_EQ(read({"Department of Surgery (Oslo)", "(Prof. Ann Lee, MD)",
                  "School of Nursing, Harrowgate College (Bo Chen, PhD)"}),
            "none");
}

TEST(BylineGrid, Rows) {
  const Strings list = {"1 Department of A, University X", "2 Department of B, University Y",
                        "3 Department of C, University Z", "4 Department of D, University W"};
  Strings three = {"Ann Lee ann@x.org Department of A 1", "Bo Chen bo@x.org Department of B 2",
                   "Cy Diaz cy@x.org Department of C 1,3"};
  three.insert(three.end(), list.begin(), list.end());
  auto b = layout_byline(rows(three), {});
  ASSERT_TRUE(b);
  ASSERT_EQ(b->authors.size(), 3u);
  EXPECT_EQ(b->authors[2].affiliations, (Strings{"Department of A, University X", "Department of C, University Z"}));
  EXPECT_EQ(b->affiliations, (Strings{"Department of A, University X", "Department of B, University Y",
                                      "Department of C, University Z", "Department of D, University W"}));
  Strings two(three.begin() + 1, three.end());
  EXPECT_EQ(read(two), "none");

  EXPECT_EQ(read({"Author 1: Ann Lee, University of Oslo", "Author 2: Bo Chen, Harrowgate College, Nordland"}),
            "Ann Lee | University of Oslo; / Bo Chen | Harrowgate College;");
  // A banner above 0.05 takes no part; the next page's lines do.
  EXPECT_EQ(read({"Author 1: Ann Lee, University of Oslo"}, {"Author 2: Bo Chen, Harrowgate College"}),
            "Ann Lee | University of Oslo; / Bo Chen | Harrowgate College;");
  EXPECT_EQ(read({"Author 1: Ann Lee, University of Oslo", "Author 2: Bo Chen, Harrowgate College"}, {}, 0.01f),
            "none");
}

TEST(BylineGrid, NamesWithParenthesisedInstitutions) {
  const std::string line = "Ann Lee (University of Oslo) Bo Chen (Harrowgate College) Cy Diaz (Tromsø)";
  EXPECT_EQ(read({line}, {}, 0.30f),
            "Ann Lee | University of Oslo; / Bo Chen | Harrowgate College; / Cy Diaz | Tromsø;");
  // Below the top 0.4 the bare parenthesis does not count.
  EXPECT_EQ(read({line}, {}, 0.50f), "none");
}

TEST(BylineGrid, Grid) {
  const std::string oslo = "Department of Surgery, University of Oslo";
  const std::string harrowgate = "School of Nursing, Harrowgate College";
  const struct {
    Strings lines;
    std::string want;
  } cases[] = {
      {{"Ann de la Cruz", oslo, "Bo Chen", harrowgate},
       "Ann de la Cruz | Department of Surgery, University of Oslo; / Bo Chen | School of Nursing, Harrowgate College;"},
      {{"de Ann Cruz", oslo, "Bo Chen", harrowgate}, "none"},
      {{"Ann Lee2", oslo, "Bo Chen", harrowgate}, "none"},
      // Names without evidence are passed over; the search goes on below them.
      {{"Ann Lee", "Bo Chen", "Cy Diaz", "Ed Fox", "Gus Hale", "Ivo Jahn", oslo, "Kai Lund", harrowgate},
       "Cy Diaz | Department of Surgery, University of Oslo; / Kai Lund | School of Nursing, Harrowgate College;"},
      // An e-mail address is evidence; two blocks need institutions on both, three on half.
      {{"Ann Lee (ann@x.org)", oslo, "Bo Chen (bo@x.org)"}, "none"},
      {{"Ann Lee (ann@x.org)", oslo, "Bo Chen (bo@x.org)", "Cy Diaz (cy@x.org)", harrowgate},
       "Ann Lee | Department of Surgery, University of Oslo; / Bo Chen | / Cy Diaz | School of Nursing, Harrowgate "
       "College;"},
      // A short line goes on from an institution; a label line ends the block.
      {{"Ann Lee", "Department of Surgery", "Oslo, Norway", "Bo Chen", harrowgate},
       "Ann Lee | Department of Surgery Oslo, Norway; / Bo Chen | School of Nursing, Harrowgate College;"},
      {{"Ann Lee", "Keywords: sleep", oslo, "Bo Chen", harrowgate}, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.lines), c.want) << c.lines[0];
}

TEST(BylineGrid, Diagnostic) {
  vantorel::test::EnvVar debug("BYLINE_DEBUG", "");
  testing::internal::CaptureStderr();
  (void)layout_byline(rows({"Department of Surgery, University of Oslo (Dr Ann Lee, MD)", "Ann Lee"}), {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "     layout inst-name candidate: \"Department of Surgery, University of Oslo (Dr Ann Lee, MD)\" → true\n");
}

std::string sheet(const std::string& corresponding, const std::string& authors) {
  return "--Manuscript Draft--\nManuscript Number: X-1\nCorresponding Author: " + corresponding +
         "\nUniversity of Oslo\nNORWAY\nOrder of Authors: " + authors + "\nPowered by Editorial Manager\n";
}

TEST(BylineLayouts, CoverSheet) {
  const test::PageTexts doc{{{1, "A title page without a sheet"},
                             {2, sheet("Bo Lee, MD", "Ann Lee\nBo Lee\nCy Diaz")},
                             {3, sheet("Cy Diaz", "Cy Diaz")}}};
  auto b = cover_byline(doc.texts());
  ASSERT_TRUE(b);
  ASSERT_EQ(b->authors.size(), 3u);  // only the first sheet is read
  EXPECT_EQ(b->authors[0].given, Strings{"Ann"});
  EXPECT_EQ(b->authors[0].family, "Lee");
  // Corresponding by family name: both of that family.
  EXPECT_TRUE(b->authors[0].corresponding && b->authors[1].corresponding);
  EXPECT_FALSE(b->authors[2].corresponding);
  EXPECT_EQ(b->authors[1].affiliations, Strings{"University of Oslo"});
  EXPECT_TRUE(b->authors[2].affiliations.empty());
  EXPECT_EQ(b->affiliations, (Strings{"University of Oslo", "University of Oslo"}));
  EXPECT_TRUE(b->found);

  const test::PageTexts nobody{{{1, sheet("", "Ann Lee\nBo Lee")}}};
  auto none = cover_byline(nobody.texts());
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->authors[0].corresponding || none->authors[1].corresponding);
  EXPECT_TRUE(none->affiliations.empty());

  EXPECT_FALSE(cover_byline(test::PageTexts{{{1, "Order of authors: none here"}}}.texts()));
  EXPECT_FALSE(cover_byline(test::PageTexts{{{1, "A title page"}}}.texts()));
}

}  // namespace
