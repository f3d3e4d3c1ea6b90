/*
 * Tests the layout-specific byline readers, each taking positioned lines and returning a byline or
 * nothing. The layouts covered are institution lines with the name in parentheses, tables of
 * author rows with a keyed list, grids of name and institution blocks, submission cover sheets,
 * columns set side by side, numbered name lists and a signature block under a letter. Small
 * builders place lines at fixed coordinates, so a position rule such as a cutoff from the page top
 * is crossed by moving one value. Reads are printed as compact strings so a whole byline is
 * compared at once.
 */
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
  // The next page's lines always start at 0.10, below the 0.05 banner band, so they take part.
  auto b = layout_byline(rows(page, top), rows(next, 0.10f));
  if (!b) return "none";
  std::string out;
  for (const auto& a : b->authors) {
    if (!out.empty()) out += " / ";
    for (const auto& g : a.given) out += g + " ";
    out += a.family + " |";
    // Each affiliation ends with ";", so an author with none ends at "|", as in "Bo Chen |".
    for (const auto& i : a.affiliations) out += " " + i + ";";
  }
  return out;
}

TEST(BylineGrid, InstitutionsWithTheNameInParentheses) {
  EXPECT_EQ(read({"Department of Surgery, University of Oslo (Dr Ann Lee, MD)",
                  "School of Nursing, Harrowgate College (Bo Chen, PhD)"}),
            "Ann Lee | Department of Surgery, University of Oslo; / Bo Chen | School of Nursing, Harrowgate College;");
  // A single such line is not enough for a byline.
  EXPECT_EQ(read({"Department of Surgery, University of Oslo (Dr Ann Lee, MD)"}), "none");
  // A parenthesis line joins the institution line above it, unless that line holds one itself.
  EXPECT_EQ(read({"Department of Surgery, University of Oslo", "(Prof. Ann Lee, MD)",
                  "School of Nursing, Harrowgate College (Bo Chen, PhD)"}),
            "Ann Lee | Department of Surgery, University of Oslo; / Bo Chen | School of Nursing, Harrowgate College;");
  // The "(Oslo)" above already holds a parenthesis, so the name line stays alone and the read
  // fails.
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
  // Each row carries a name, an e-mail, a department and keys. The keys point into the numbered
  // list, so "1,3" gives Cy Diaz the first and third entries, and the document list holds all four
  // entries, the uncited fourth too.
  auto b = layout_byline(rows(three), {});
  ASSERT_TRUE(b);
  ASSERT_EQ(b->authors.size(), 3u);
  EXPECT_EQ(b->authors[2].affiliations, (Strings{"Department of A, University X", "Department of C, University Z"}));
  EXPECT_EQ(b->affiliations, (Strings{"Department of A, University X", "Department of B, University Y",
                                      "Department of C, University Z", "Department of D, University W"}));
  Strings two(three.begin() + 1, three.end());
  // Two author rows, without Ann Lee, are not enough.
  EXPECT_EQ(read(two), "none");

  // The trailing place after the institution, such as Nordland, is not kept.
  EXPECT_EQ(read({"Author 1: Ann Lee, University of Oslo", "Author 2: Bo Chen, Harrowgate College, Nordland"}),
            "Ann Lee | University of Oslo; / Bo Chen | Harrowgate College;");
  // A banner above 0.05 takes no part; the next page's lines do.
  EXPECT_EQ(read({"Author 1: Ann Lee, University of Oslo"}, {"Author 2: Bo Chen, Harrowgate College"}),
            "Ann Lee | University of Oslo; / Bo Chen | Harrowgate College;");
  // With top 0.01 the rows sit at 0.01 and 0.03, both inside the banner band above 0.05, so
  // nothing is read.
  EXPECT_EQ(read({"Author 1: Ann Lee, University of Oslo", "Author 2: Bo Chen, Harrowgate College"}, {}, 0.01f),
            "none");
}

TEST(BylineGrid, NamesWithParenthesisedInstitutions) {
  const std::string line = "Ann Lee (University of Oslo) Bo Chen (Harrowgate College) Cy Diaz (Tromsø)";
  // At top 0.30 even the bare "(Tromsø)" is taken as an institution.
  EXPECT_EQ(read({line}, {}, 0.30f),
            "Ann Lee | University of Oslo; / Bo Chen | Harrowgate College; / Cy Diaz | Tromsø;");
  // Below the top 0.4 the bare parenthesis does not count.
  EXPECT_EQ(read({line}, {}, 0.50f), "none");
}

TEST(BylineGrid, Grid) {
  const std::string oslo = "Department of Surgery, University of Oslo";
  const std::string harrowgate = "School of Nursing, Harrowgate College";
  // A grid is a name line followed by its institution lines. A name that opens with a particle or
  // carries a marker spoils the whole read.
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
  // The first line names the failing case.
  for (const auto& c : cases) EXPECT_EQ(read(c.lines), c.want) << c.lines[0];
}

TEST(BylineGrid, Diagnostic) {
  vantorel::test::EnvVar debug("BYLINE_DEBUG", "");
  testing::internal::CaptureStderr();
  (void)layout_byline(rows({"Department of Surgery, University of Oslo (Dr Ann Lee, MD)", "Ann Lee"}), {});
  // Only the candidate line is traced; the plain name line below prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "     layout inst-name candidate: \"Department of Surgery, University of Oslo (Dr Ann Lee, MD)\" → true\n");
}

std::string sheet(const std::string& corresponding, const std::string& authors) {
  // Builds one cover sheet: the corresponding author's name, an institution line, a country in
  // capitals, and the author order one name per line before the footer.
  return "--Manuscript Draft--\nManuscript Number: X-1\nCorresponding Author: " + corresponding +
         "\nUniversity of Oslo\nNORWAY\nOrder of Authors: " + authors + "\nPowered by Editorial Manager\n";
}

TEST(BylineLayouts, CoverSheet) {
  const test::PageTexts doc{{{1, "A title page without a sheet"},
                             {2, sheet("Bo Lee, MD", "Ann Lee\nBo Lee\nCy Diaz")},
                             {3, sheet("Cy Diaz", "Cy Diaz")}}};
  // Page 1, with no sheet, is passed over.
  auto b = cover_byline(doc.texts());
  ASSERT_TRUE(b);
  ASSERT_EQ(b->authors.size(), 3u);  // only the first sheet is read
  EXPECT_EQ(b->authors[0].given, Strings{"Ann"});
  EXPECT_EQ(b->authors[0].family, "Lee");
  // Corresponding by family name: both of that family.
  EXPECT_TRUE(b->authors[0].corresponding && b->authors[1].corresponding);
  EXPECT_FALSE(b->authors[2].corresponding);
  EXPECT_EQ(b->authors[1].affiliations, Strings{"University of Oslo"});
  // Cy Diaz, not corresponding, gets no institution, and the document list repeats the institution
  // rather than keeping one copy.
  EXPECT_TRUE(b->authors[2].affiliations.empty());
  EXPECT_EQ(b->affiliations, (Strings{"University of Oslo", "University of Oslo"}));
  EXPECT_TRUE(b->found);

  const test::PageTexts nobody{{{1, sheet("", "Ann Lee\nBo Lee")}}};
  auto none = cover_byline(nobody.texts());
  // An empty corresponding name still yields a byline, with nobody corresponding and no
  // institution kept.
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->authors[0].corresponding || none->authors[1].corresponding);
  EXPECT_TRUE(none->affiliations.empty());

  // An "Order of authors" line with no names below it, or a page with no sheet, gives nothing.
  EXPECT_FALSE(cover_byline(test::PageTexts{{{1, "Order of authors: none here"}}}.texts()));
  EXPECT_FALSE(cover_byline(test::PageTexts{{{1, "A title page"}}}.texts()));
}

}  // namespace

namespace {

using native::byline::layouts::ordinal_byline;
using native::byline::layouts::side_by_side;
using native::byline::layouts::signature_block;

// Rows of pieces set side by side at x = 0.10, 0.40, 0.70; each row one line over its runs.
struct SideBySide {
  std::vector<native::lines::Line> lines;
  std::vector<pdf::TextRun> runs;
};

SideBySide side_rows(const std::vector<Strings>& table) {
  SideBySide out;
  float y = 0.20f;
  for (const Strings& pieces : table) {
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
      out.runs.push_back({pieces[i], 0.10f + 0.30f * static_cast<float>(i), y, 0.20f, 0.012f});
      text += (i ? " " : "") + pieces[i];
    }
    out.lines.push_back({text, 1, 0.10f, 0.10f + 0.30f * static_cast<float>(pieces.size() - 1) + 0.20f, y, 0.012f, 0});
    y += 0.02f;
  }
  return out;
}

std::string names_and_institutions(const std::optional<parsed::Byline>& b) {
  if (!b) return "none";
  std::string out;
  for (const auto& a : b->authors) {
    // Only the first given word is printed; given.at(0) throws std::out_of_range for an author
    // with no given word.
    out += (out.empty() ? "" : " / ") + a.given.at(0) + " " + a.family + " |";
    for (const auto& i : a.affiliations) out += " " + i + ";";
  }
  return out;
}

TEST(BylineLayouts, SideBySide) {
  const std::vector<Strings> table = {{"Ann Lee", "Bo Chen", "Cy Diaz"},
                                      {"Department of Surgery", "School of Nursing", "Valdry Institute"},
                                      {"University of Oslo", "Harrowgate College", "Valdry"},
                                      {"ann@x.org", "bo@x.org", "cy@x.org"}};
  const SideBySide s = side_rows(table);
  // Each column stacks name, department, university and e-mail; the two institution rows join with
  // ", " into one affiliation.
  EXPECT_EQ(names_and_institutions(side_by_side(s.lines, s.runs)),
            "Ann Lee | Department of Surgery, University of Oslo; / Bo Chen | School of Nursing, Harrowgate College; / "
            "Cy Diaz | Valdry Institute, Valdry;");

  std::vector<Strings> two_at = table;
  two_at[3] = {"ann@x.org", "bo@x.org"};
  const SideBySide t = side_rows(two_at);
  // A column without its e-mail makes the whole layout fail.
  EXPECT_EQ(names_and_institutions(side_by_side(t.lines, t.runs)), "none");

  std::vector<Strings> long_name = table;
  long_name[0][1] = "Bo Chen Li Wu Xi";
  const SideBySide u = side_rows(long_name);
  // A five-word name in one column also makes it fail.
  EXPECT_EQ(names_and_institutions(side_by_side(u.lines, u.runs)), "none");
}

TEST(BylineLayouts, OrdinalByline) {
  // Numbers must run 1, 2, 3 without a gap, and "2)" counts like "2.". After an entry, a
  // credential line and one place line may follow, but a second place line makes the read fail. An
  // e-mail after a name is dropped, and a single undotted entry gives nothing.
  const struct {
    Strings lines;
    std::string want;
  } cases[] = {
      {{"1. Ann Lee", "2. Bo Chen", "3. Cy Diaz"}, "Ann Lee | / Bo Chen | / Cy Diaz |"},
      {{"1. Ann Lee", "2. Bo Chen", "4. Cy Diaz"}, "none"},
      {{"1. Ann Lee ann@x.org", "MD, PhD", "Oslo", "2) Bo Chen"}, "Ann Lee | / Bo Chen |"},
      {{"1. Ann Lee", "MD, PhD", "Oslo", "Norway", "2. Bo Chen"}, "none"},
      {{"1 Ann Lee"}, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(names_and_institutions(ordinal_byline(rows(c.lines))), c.want) << c.lines[2];
}

// Body lines across the column, then signature lines set flush right, then the keyed list.
std::vector<native::lines::Line> letter(const Strings& names, const Strings& after, float name_x0 = 0.70f) {
  test::LineTable t;
  // Body text starts at 0.60 and spans 0.10 to 0.90; names begin at name_x0 and the lines after
  // them at 0.10, all 0.02 apart.
  float y = 0.60f;
  for (const char* body : {"We read with interest the recent report on ward noise and sleep.",
                           "Simple measures cost little and their effect could be measured."}) {
    t.push_back({body, 0.10f, y, 0.90f, 0.012f});
    y += 0.02f;
  }
  for (const std::string& n : names) {
    t.push_back({n, name_x0, y, 0.90f, 0.012f});
    y += 0.02f;
  }
  for (const std::string& a : after) {
    t.push_back({a, 0.10f, y, 0.80f, 0.012f});
    y += 0.02f;
  }
  return test::lines_of_table(2, t);
}

TEST(BylineLayouts, SignatureBlock) {
  const Strings list = {"a Department of Surgery, University of Oslo", "b School of Nursing, Harrowgate College"};
  // The result lists the indices of the signature lines: the two body lines take 0 and 1, so the
  // names are 2 and 3.
  EXPECT_EQ(signature_block(letter({"Ann Leea", "Bo Chenb,*"}, list)), (std::vector<size_t>{2, 3}));
  EXPECT_FALSE(signature_block(letter({"Ann Leea", "Bo Chenb"}, {})));  // the run ends its column
  // A trailing line that is not a keyed list also rules the block out.
  EXPECT_FALSE(signature_block(letter({"Ann Leea", "Bo Chenb"}, {"with thanks to the nurses"})));
  EXPECT_FALSE(signature_block(letter({"Ann Leea", "Bo Chenb"}, list, 0.15f)));  // not set apart from the text
  Strings thirteen;
  for (const char* n : {"Ann", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal", "Ivo", "Jo", "Kai", "Liv", "Mo"})
    thirteen.push_back(std::string(n) + " Leea");
  // Thirteen signatures are too many; twelve pass.
  EXPECT_FALSE(signature_block(letter(thirteen, list)));
  thirteen.pop_back();
  EXPECT_TRUE(signature_block(letter(thirteen, list)));
}

TEST(BylineLayouts, Diagnostics) {
  vantorel::test::EnvVar debug("BYLINE_DEBUG", "");
  testing::internal::CaptureStderr();
  (void)ordinal_byline(rows({"1. Ann Lee", "3. Bo Chen"}));
  const SideBySide s = side_rows({{"Ann Lee", "Bo Chen"}, {"ann@x.org", "bo@x.org"}});
  (void)side_by_side(s.lines, s.runs);
  (void)ordinal_byline(rows({"1. Ann Lee", "2. Bo Chen"}));
  // Searched with find rather than compared whole, so other trace lines may surround these; the
  // failed ordinal read reports each candidate with the number it expected, 3 against 2.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("    ordinal candidate 1 (expect 1) ok=true :: \"Ann Lee\"\n"
                     "    ordinal candidate 3 (expect 2) ok=false :: \"Bo Chen\"\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("  p1: side-by-side blocks: [\"Ann Lee\", \"Bo Chen\"]\n"), std::string::npos) << err;
  EXPECT_NE(err.find("  ordinal byline: [\"Ann Lee\", \"Bo Chen\"]\n"), std::string::npos) << err;
}

}  // namespace
