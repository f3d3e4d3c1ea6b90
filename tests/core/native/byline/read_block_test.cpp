/*
 * Tests read_block, which turns one byline block of a page's lines into a parsed::Byline of
 * authors, their affiliations and any keyed affiliation list. Most tests build a single-column
 * LineTable with rows(), join its row texts into page text and hand read_block the line positions
 * where the block starts. shown() and keys() flatten the result into strings so one comparison
 * checks names, corresponding marks and affiliations together. The fixture test instead builds
 * lines the way the search does and finds the block by a surname. The diagnostics test sets
 * BYLINE_DEBUG and matches the trace that the read writes to stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env_var.h"
#include "fixture_doc.h"
#include "line_table.h"
#include "native/byline/mod.h"
#include "native/furniture.h"
#include "native/lines/columns.h"
#include "page_texts.h"

namespace {

using namespace vantorel;
using native::byline::read_block;
using Strings = std::vector<std::string>;
using test::LineTable;

// "Given Family* | affiliation; affiliation" per author ("*" when corresponding), or "none".
std::string shown(const parsed::Byline& b) {
  // A result with found false gives "none", while a found result with no authors gives "", so the
  // two stay distinct.
  if (!b.found) return "none";
  std::string out;
  for (const auto& a : b.authors) {
    if (!out.empty()) out += " / ";
    for (const auto& g : a.given) out += g + " ";
    // Each author always ends with " |", even with no affiliation, so "Ann Lee |" means a name
    // without one. For example, given {"Ann"}, family "Lee", corresponding, with affiliation "X",
    // this gives "Ann Lee* | X;".
    out += a.family + (a.corresponding ? "*" : "") + " |";
    for (const auto& i : a.affiliations) out += " " + i + ";";
  }
  return out;
}

Strings keys(const parsed::Byline& b) {
  Strings out;
  // Only the keys are compared, in the order keyed_affiliations iterates them; the affiliation
  // texts are checked through shown().
  for (const auto& [k, text] : b.keyed_affiliations) out.push_back(k);
  return out;
}

// Rows from `top` down, `step` apart, in one column.
LineTable rows(const Strings& texts, float top = 0.20f, float step = 0.02f) {
  LineTable t;
  for (const std::string& s : texts) {
    // Every row spans x 0.10 to 0.90 with height 0.012, and only the top changes. With the
    // defaults the tops are 0.20, 0.22, 0.24 and so on, which is the gap the lone-name and
    // distance cases vary.
    t.push_back({s, 0.10f, top, 0.90f, 0.012f});
    top += step;
  }
  return t;
}

// Passes an empty run list and page 1. block holds indexes into the lines made from the table.
// texts defaults to empty, so no cover sheet is available unless a test passes one.
parsed::Byline read(const LineTable& t, std::vector<size_t> block, const pages::Texts& texts = {}) {
  std::string page_text;
  for (const auto& r : t) page_text += r.text + "\n";
  return read_block(texts, {}, 1, page_text, test::lines_of_table(1, t), std::move(block));
}

std::string read_shown(const LineTable& t, std::vector<size_t> block) { return shown(read(t, std::move(block))); }

// The page's lines as the search builds them, and the position of the first line holding `needle`.
struct PageBlock {
  std::vector<native::lines::Line> lines;
  size_t at = 0;
};

PageBlock page_block(const test::FixtureDoc& doc, uint32_t page, const std::string& needle) {
  PageBlock p;
  // The steps run in the search's order: lines from the page's runs, then columns, then furniture
  // removal. `at` is counted over the final filtered vector, so it indexes the same lines
  // read_block receives.
  p.lines = native::lines::lines_of_page(page, *pages::runs_on(doc.runs, page));
  native::lines::assign_columns(p.lines);
  furniture::drop_furniture_lines(p.lines);
  while (p.at < p.lines.size() && p.lines[p.at].text.find(needle) == std::string::npos) ++p.at;
  return p;
}

TEST(BylineReadBlock, FixtureTitlePages) {
  const test::FixtureDoc article("article-2col.pdf");
  ASSERT_FALSE(article.texts.empty());
  PageBlock p = page_block(article, 1, "Lindqvist");
  ASSERT_LT(p.at, p.lines.size());
  const auto b = read_block(article.texts, article.runs, 1, article.texts[0].text, p.lines, {p.at});
  const std::string eastmoor = "Department of Ageing and Health, University of Eastmoor, Eastmoor, Northland";
  const std::string valdry = "Centre for Sleep Research, Valdry Institute of Medicine, Valdry, Northland";
  const std::string harrowgate = "School of Nursing, Harrowgate College, Harrowgate, Southmere";
  EXPECT_EQ(shown(b), "Mara Lindqvist | " + eastmoor + "; / Tobias Okonkwo-Reyes | " + valdry + "; / Ines Varga | " +
                          eastmoor + "; / Callum Brightwater | " + harrowgate + ";");
  // There are only three keys for four authors because Lindqvist and Varga share the Eastmoor
  // entry.
  EXPECT_EQ(keys(b), (Strings{"1", "2", "3"}));

  const test::FixtureDoc package("submission-package.pdf");
  ASSERT_GE(package.texts.size(), 3u);
  p = page_block(package, 3, "Ramaswamy");
  ASSERT_LT(p.at, p.lines.size());
  // Page numbers are 1-based and texts is 0-based, so page 3 pairs with texts[2].
  const auto c = read_block(package.texts, package.runs, 3, package.texts[2].text, p.lines, {p.at});
  ASSERT_EQ(c.authors.size(), 4u);
  EXPECT_EQ(c.authors[0].family, "Ramaswamy");
  EXPECT_TRUE(c.authors[0].corresponding);  // through the "Corresponding author:" line
  EXPECT_FALSE(c.authors[1].corresponding || c.authors[2].corresponding || c.authors[3].corresponding);
}

const std::string kOslo = "Department of Surgery, University of Oslo";
const std::string kHarrowgate = "School of Nursing, Harrowgate College";

TEST(BylineReadBlock, TrimmedLines) {
  const Strings list = {"1 " + kOslo, "2 " + kHarrowgate};
  Strings labelled = {"A study of things", "in two lines", "Authors: A. Smith1, B. Jones2"};
  labelled.insert(labelled.end(), list.begin(), list.end());
  const std::string smith_jones = "A. Smith | " + kOslo + "; / B. Jones | " + kHarrowgate + ";";
  // The block starts at two title lines and an "Authors:" label. The read drops all three, giving
  // the same result as a block that starts at the label line itself (below).
  EXPECT_EQ(read_shown(rows(labelled), {0, 1, 2}), smith_jones);
  // Removing the two title lines leaves the labelled line at position 0.
  labelled.erase(labelled.begin(), labelled.begin() + 2);
  EXPECT_EQ(read_shown(rows(labelled), {0}), smith_jones);

  // Unmarked lines before the marked names go when they are no name list.
  Strings titled = {"Title words of the paper", "A. Smith1, B. Jones2, C. Brown1"};
  titled.insert(titled.end(), list.begin(), list.end());
  // The title line is left out, so only the three marked names are counted.
  EXPECT_EQ(read(rows(titled), {0, 1}).authors.size(), 3u);
  // When the unmarked first line is itself a name list, it is kept, and its first name, Lee, leads
  // the authors.
  titled[0] = "Ann Lee, Bo Chen, Cy Diaz";
  EXPECT_EQ(read(rows(titled), {0, 1}).authors.at(0).family, "Lee");
}

TEST(BylineReadBlock, TitleLinesSetLarger) {
  // Scales only the two title rows' height relative to the 0.012 of the name row.
  auto table = [](float scale, const std::string& names) {
    LineTable t = rows({"Evening light and sleep", "in older adults", names});
    t[0].h = t[1].h = 0.012f * scale;
    return t;
  };
  const std::string three = "Ann Lee, Bo Chen, Cy Diaz";
  // Only the 1.3 scale with three names gives exactly the three-name result. The test asserts no
  // more than that a 1.1 scale, or two names, gives something else.
  EXPECT_EQ(read_shown(table(1.3f, three), {0, 1, 2}), "Ann Lee | / Bo Chen | / Cy Diaz |");
  EXPECT_NE(read_shown(table(1.1f, three), {0, 1, 2}), "Ann Lee | / Bo Chen | / Cy Diaz |");
  EXPECT_NE(read_shown(table(1.3f, "Ann Lee, Bo Chen"), {0, 1, 2}), "Ann Lee | / Bo Chen |");
}

TEST(BylineReadBlock, LoneNameMustBeBacked) {
  const struct {
    LineTable rows;
    std::string want;
  } cases[] = {
      {rows({"Ann Lee", kOslo}, 0.20f, 0.05f), "Ann Lee | " + kOslo + ";"},
      {rows({"Ann Lee", kOslo}, 0.20f, 0.07f), "none"},
      {rows({"Ann Lee, MD", "Keywords: sleep"}), "Ann Lee |"},
      {rows({"Ann Lee1", "Keywords: sleep"}), "Ann Lee |"},
      {rows({"Ann Lee"}), "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_shown(c.rows, {0}), c.want) << c.rows[0].text;
}

TEST(BylineReadBlock, FamilyNames) {
  // "Smith J" reads family first, with the trailing initial as the given name; "AB CD" takes its
  // last word as the family.
  const auto b = read(rows({"Smith J, Jo Li, AB CD"}), {0});
  ASSERT_EQ(b.authors.size(), 3u);
  EXPECT_EQ(b.authors[0].family, "Smith");
  EXPECT_EQ(b.authors[0].given, Strings{"J"});
  EXPECT_EQ(b.authors[1].family, "Li");
  EXPECT_EQ(b.authors[2].family, "CD");
}

TEST(BylineReadBlock, AffiliationsWithoutAKeyedList) {
  // Named lines give each author its own text; the institution line below is then not shared.
  EXPECT_EQ(read_shown(rows({"Ann Lee, Bo Chen", "Ann Lee: Dept of Biology, Univ. X.", "Bo Chen: Institute Y",
                             "University of Oslo"}),
                       {0}),
            "Ann Lee | Dept of Biology, Univ. X; / Bo Chen | Institute Y;");
  EXPECT_EQ(read_shown(rows({"Ann Lee, Bo Chen", kOslo + ","}, 0.20f, 0.10f), {0}),
            "Ann Lee | " + kOslo + "; / Bo Chen | " + kOslo + ";");
  EXPECT_EQ(read_shown(rows({"Ann Lee, Bo Chen", kOslo}, 0.20f, 0.13f), {0}), "Ann Lee | / Bo Chen |");
}

TEST(BylineReadBlock, CorrespondingAuthorLine) {
  const struct {
    Strings lines;
    std::string want;
  } cases[] = {
      {{"Ann Lee, Bo Chen", "Keywords: sleep", "Corresponding author: Bo CHEN"}, "Ann Lee | / Bo Chen* |"},
      {{"Ann Lee, Bo Chen", "Corresponding author:", "Bo Chen, Oslo"}, "Ann Lee | / Bo Chen* |"},
      {{"Ann Lee, Bo Chen", "Corresponding author: Di Wu"}, "Ann Lee | / Bo Chen |"},
  };
  // Case 1 matches "Bo CHEN" despite its case, even after a keywords line. Case 2 takes the name
  // from the line after a bare label. Case 3 names no author, so nobody is starred. The third line
  // is streamed on failure.
  for (const auto& c : cases) EXPECT_EQ(read_shown(rows(c.lines), {0}), c.want) << c.lines[2];
}

TEST(BylineReadBlock, InitialsKeyedList) {
  // List entries here name their authors in parentheses, by initials, initial and family, or
  // family alone. Each entry goes to the authors it names, so Ann Lee gets entries 1 and 2, Bo
  // Chen gets 1 and 3, and no keyed list is kept.
  const auto b = read(rows({"Ann Lee, Bo Chen", "1 Department of A, University X (AL, BC)",
                            "2 Department of B, University Y (A Lee)", "3 Department of C, University Z (Chen)"}),
                      {0});
  EXPECT_EQ(shown(b),
            "Ann Lee | Department of A, University X (AL, BC); Department of B, University Y (A Lee); / Bo Chen | "
            "Department of A, University X (AL, BC); Department of C, University Z (Chen);");
  EXPECT_TRUE(b.keyed_affiliations.empty());
}

TEST(BylineReadBlock, LetterKeys) {
  // The letter keys are glued to the surnames: "Leea" carries key a, and "Chenb,c" carries keys b
  // and c.
  const auto b = read(rows({"Ann Leea, Bo Chenb,c", "a " + kOslo, "b " + kHarrowgate, "c Valdry Institute of Medicine"}),
                      {0});
  EXPECT_EQ(keys(b), (Strings{"a", "b", "c"}));
  EXPECT_EQ(b.authors.size(), 2u);
}

std::string sheet(const std::string& authors) {
  // Builds the plain text of a submission cover sheet, one item per line. Its "Corresponding
  // Author:" line is followed by an institution line, and the given author names follow "Order of
  // Authors:".
  return "--Manuscript Draft--\nManuscript Number: X-1\nCorresponding Author: Bo Chen\nUniversity of Oslo\n"
         "Order of Authors: " +
         authors + "\nPowered by Editorial Manager\n";
}

TEST(BylineReadBlock, CoverSheetReplacesALoneAuthor) {
  // The sheet is page 1's plain text, given to read as the document's texts.
  const test::PageTexts doc{{{1, sheet("Ann Lee\nBo Chen\nCy Diaz")}}};
  // A lone marked author on the page is replaced by the sheet's three authors. The sheet's
  // corresponding author gets the star and the institution line under it, and the page's keyed
  // list is not applied.
  EXPECT_EQ(shown(read(rows({"Ann Lee1", "1 " + kOslo}), {0}, doc.texts())),
            "Ann Lee | / Bo Chen* | University of Oslo; / Cy Diaz |");
  // With two authors on the page, the sheet does not replace them and the keyed list applies.
  EXPECT_EQ(shown(read(rows({"Ann Lee1, Bo Chen1", "1 " + kOslo}), {0}, doc.texts())),
            "Ann Lee | " + kOslo + "; / Bo Chen | " + kOslo + ";");
}

TEST(BylineReadBlock, Diagnostics) {
  // BYLINE_DEBUG is set to an empty value through EnvVar, and the stderr trace is captured around
  // the read.
  test::EnvVar debug("BYLINE_DEBUG", "");
  testing::internal::CaptureStderr();
  (void)read(rows({"Ann Lee1*, Bo Chen2", "1 " + kOslo, "2 " + kHarrowgate}), {0});
  const std::string err = testing::internal::GetCapturedStderr();
  // The token trace shows each name with its star and its keys in brackets.
  EXPECT_NE(err.find("  byline block on p1: \"Ann Lee1*, Bo Chen2\"\n"
                     "  tokens → [\"Ann Lee*[1]\", \"Bo Chen[2]\"]\n"),
            std::string::npos)
      << err;
  // The list trace reports the entry count and whether keys are letters, then one line per key.
  EXPECT_NE(err.find("  affiliation list (2 entries, letters=false):\n"
                     "    1 → \"Department of Surgery, University of Oslo\"\n"
                     "    2 → \"School of Nursing, Harrowgate College\"\n"),
            std::string::npos)
      << err;
}

}  // namespace
