/*
 * Tests the title-page search (read_byline) and the full entry (read), which also finds
 * affiliation lists on later pages and signatures on a letter. Doc builds a document page by page:
 * each page() call stores a LineTable under the next page number and the joined row text as that
 * page's plain text, so runs and texts stay in step. families() and keys() reduce a result to
 * comparable strings. debug_of runs the search with BYLINE_DEBUG set and returns the captured
 * stderr, whose block and scoring lines several tests match, so changes to that trace format break
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "env_var.h"
#include "fixture_doc.h"
#include "line_table.h"
#include "native/byline/keys.h"
#include "native/byline/mod.h"
#include "page_texts.h"

namespace {

using namespace vantorel;
using Strings = std::vector<std::string>;
using test::LineTable;

const std::string kOslo = "Department of Surgery, University of Oslo";
const std::string kHarrowgate = "School of Nursing, Harrowgate College";
const Strings kList = {"1 " + kOslo, "2 " + kHarrowgate};

// Takes `a` by value so callers can append to a braced list in place.
Strings with(Strings a, const Strings& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Rows from `top` down, 0.02 apart, across one column.
LineTable rows(const Strings& texts, float top = 0.20f) {
  LineTable t;
  for (const std::string& s : texts) {
    t.push_back({s, 0.10f, top, 0.90f, 0.012f});
    top += 0.02f;
  }
  return t;
}

// Hand-built pages with their texts, read by the title-page search or by the entry.
class Doc {
 public:
  Doc& page(const LineTable& t) {
    // Page numbers start at 1 and follow the order of page() calls; the table and text for a page
    // share that number.
    const uint32_t n = static_cast<uint32_t>(texts_.pages.size() + 1);
    tables_.add(n, t);
    std::string text;
    for (const auto& r : t) text += r.text + "\n";
    texts_.pages.push_back({n, text});
    return *this;
  }
  Doc& page(const Strings& lines, float top = 0.20f) { return page(rows(lines, top)); }
  parsed::Byline search() const { return native::byline::read_byline(texts_.texts(), tables_.runs()); }
  parsed::Byline read() const { return native::byline::read(texts_.texts(), tables_.runs()); }

 private:
  test::TablePages tables_;
  test::PageTexts texts_;
};

std::string families(const parsed::Byline& b) {
  if (!b.found) return "none";
  std::string out;
  // Families are joined by single spaces in author order. "none" marks a result with found false.
  for (const auto& a : b.authors) out += (out.empty() ? "" : " ") + a.family;
  return out;
}

Strings keys(const parsed::Byline& b) {
  Strings out;
  for (const auto& [k, text] : b.keyed_affiliations) out.push_back(k);
  return out;
}

std::string debug_of(const Doc& d) {
  // BYLINE_DEBUG is set to an empty value for the search, and everything the search writes to
  // stderr is returned.
  test::EnvVar debug("BYLINE_DEBUG", "");
  testing::internal::CaptureStderr();
  (void)d.search();
  return testing::internal::GetCapturedStderr();
}

// Two long prose lines that stand for body text and hold no names.
const Strings kBody = {"Background and aims of this study are given in the text below it.",
                       "The results are described in the sections that follow the methods."};

TEST(BylineSearch, BlockStart) {
  const Strings marked = with({"Ann Lee1, Bo Chen2, Cy Diaz1"}, kList);
  // Marked names with a keyed list below are found even 0.70 down the page.
  EXPECT_EQ(families(Doc().page(marked, 0.70f).search()), "Lee Chen Diaz");
  // The same names unmarked, above body text at 0.72, are not taken.
  EXPECT_EQ(families(Doc().page(with({"Ann Lee, Bo Chen, Cy Diaz"}, kBody), 0.72f).search()), "none");
  // A "Key words" line above the names stops them from being taken, as does a study-group heading
  // in the next case.
  EXPECT_EQ(families(Doc().page(with({"Key words", "Ann Lee, Bo Chen, Cy Diaz"}, kBody)).search()), "none");
  EXPECT_EQ(families(Doc().page(with({"The XYZ Study Group members:", "Ann Lee, Bo Chen, Cy Diaz"}, kBody)).search()),
            "none");
}

TEST(BylineSearch, BlockExtent) {
  Strings twenty;
  // Twenty identical name lines, 0.02 apart from 0.10, so the page runs down to 0.48.
  for (int i = 0; i < 20; ++i) twenty.push_back("Ann Lee, Bo Chen, Cy Diaz");
  const std::string err = debug_of(Doc().page(twenty, 0.10f));
  // The first block is cut at 16 lines.
  EXPECT_NE(err.find("  p1: block of 16 lines: "), std::string::npos) << err;
  // The walk resumes at the 17th line: a second block is scored.
  size_t scored = 0;
  // Counts every occurrence of the block-score line by restarting each find one character past the
  // last hit.
  for (size_t at = err.find("    block \""); at != std::string::npos; at = err.find("    block \"", at + 1)) ++scored;
  EXPECT_EQ(scored, 2u) << err;

  // A marker-only line is taken in (and left out of the block's lines); a 6-word institution line ends it.
  const std::string ends =
      debug_of(Doc().page({"Ann Lee1, Bo Chen2,", "*\u2020", "Cy Diaz1, Di Wu2", "Department of Surgery at Oslo University",
                           "Ed Fox1, Gus Hale2", "1 " + kOslo, "2 " + kHarrowgate}));
  EXPECT_NE(ends.find("  p1: block of 2 lines: \"Ann Lee1, Bo Chen2,\"\n"), std::string::npos) << ends;
  EXPECT_NE(ends.find("    block ends before: name_like false not_byline true :: \"Department of Surgery at Oslo University\"\n"),
            std::string::npos)
      << ends;

  const std::string behalf =
      debug_of(Doc().page(with({"Ann Lee1, Bo Chen2, on behalf of the ABC", "Study Group"}, kList)));
  EXPECT_NE(behalf.find("  p1: block of 2 lines: "), std::string::npos) << behalf;
}

TEST(BylineSearch, Scoring) {
  // 3 marked names (score 103) beat 5 unmarked names (score 5).
  EXPECT_EQ(families(Doc().page(with({"Ann Lee, Bo Chen, Cy Diaz, Di Wu, Ed Fox", kBody[0], "Gus Hale1, Ivo Jahn2, Kai Lund1"},
                                     kList))
                         .search()),
            "Hale Jahn Lund");
  // Equal scores keep the first.
  EXPECT_EQ(families(Doc().page({"Ann Lee, Bo Chen, Cy Diaz", kBody[0], "Gus Hale, Ivo Jahn, Kai Lund", kBody[1]}).search()),
            "Lee Chen Diaz");
  // Two unmarked names with no institution below are not backed.
  EXPECT_EQ(families(Doc().page(with({"Ann Lee, Bo Chen"}, kBody)).search()), "none");
}

TEST(BylineSearch, WeakAndStrongBlocks) {
  // Three marked names, one per line, with the keyed list below them.
  const Strings next = with({"Bo Chen1,", "Cy Diaz2,", "Di Wu1"}, kList);
  // A marked name at 0.02 is weak: the three-line block of the next page is read.
  EXPECT_EQ(families(Doc().page(with({"Ann Lee1"}, kBody), 0.02f).page(next).search()), "Chen Diaz Wu");
  // At 0.10 it is strong and ends the search.
  EXPECT_EQ(families(Doc().page(with({"Ann Lee1"}, kBody), 0.10f).page(next).search()), "Lee");
  // An abstract page without a block ends the search.
  EXPECT_EQ(families(Doc().page(with({"Abstract"}, kBody)).page(next).search()), "none");
  // A "Structured Abstract" heading ends the search just as "Abstract" does.
  EXPECT_EQ(families(Doc().page(with({"Structured Abstract"}, kBody)).page(next).search()), "none");
}

TEST(BylineSearch, LayoutsOfTheFirstPages) {
  // Six names, each with an institution line under it, on the first page from 0.10 down. All six
  // are read, ahead of the marked three-name block on page 2.
  Strings grid;
  for (const char* n : {"Ann Lee", "Bo Chen", "Cy Diaz", "Di Wu", "Ed Fox", "Gus Hale"}) {
    grid.push_back(n);
    grid.push_back(kOslo);
  }
  const Strings three = with({"Ivo Jahn1, Kai Lund2, Liv Moe1"}, kList);
  EXPECT_EQ(families(Doc().page(grid, 0.10f).page(three).search()), "Lee Chen Diaz Wu Fox Hale");
  const Strings five = with({"Ivo Jahn1, Kai Lund2, Liv Moe1, Mo Ng2, Ola Pers1"}, kList);
  // Numbered single names above body text on page 1 are read, ahead of five marked names on page
  // 2.
  EXPECT_EQ(families(Doc().page(with({"1. Ann Lee", "2. Bo Chen"}, kBody)).page(five).search()), "Lee Chen");
}

TEST(BylineSearch, CoverPagesAndNothingFound) {
  // Four cover pages: no layout is tried on them, although each holds a grid, and the first sheet is read.
  Doc covers;
  for (int p = 1; p <= 4; ++p) {
    Strings lines = {"--Manuscript Draft--", "Manuscript Number: X-" + std::to_string(p),
                     "Order of Authors: Ann Lee", "Powered by Editorial Manager"};
    // Each page adds three name and institution pairs after its "Order of Authors" line.
    for (const char* n : {"Bo Chen", "Cy Diaz", "Di Wu"}) lines = with(lines, {n, kOslo});
    covers.page(lines);
  }
  const auto b = covers.search();
  // Only Lee, from the first sheet's "Order of Authors" line, is read.
  EXPECT_EQ(families(b), "Lee");

  const auto none = Doc().page(kBody).page(kBody).search();
  // Two pages of body text give found false and no authors, affiliations or keyed list.
  EXPECT_FALSE(none.found);
  EXPECT_TRUE(none.authors.empty() && none.affiliations.empty() && none.keyed_affiliations.empty());
}

TEST(BylineRead, FixtureBylines) {
  // Each fixture gives the families in order, the number of authors with at least one affiliation,
  // and the families of the corresponding authors concatenated ("" for none).
  const struct {
    const char* name;
    std::string families;
    size_t with_affiliation;
    std::string corresponding;
  } cases[] = {
      {"article-2col.pdf", "Lindqvist Okonkwo-Reyes Varga Brightwater", 4, ""},
      {"two-column.pdf", "Berg Diaz Evers Fors Holm Jensen Lind Nagy", 8, ""},
      {"submission-package.pdf", "Ramaswamy Feldt Okoye S\u00f8lvberg", 4, "Ramaswamy"},
      {"abstract-side.pdf", "Marsh Anan Lindgren", 3, ""},
      {"letter-signature.pdf", "Marsk Veldhuis Adeyemi", 3, "Adeyemi"},
  };
  for (const auto& c : cases) {
    const test::FixtureDoc doc(c.name);
    const auto b = native::byline::read(doc.texts, doc.runs);
    EXPECT_EQ(families(b), c.families) << c.name;
    // count_if returns a signed difference type, so it is cast to size_t before comparing.
    EXPECT_EQ(static_cast<size_t>(std::ranges::count_if(b.authors, [](const auto& a) { return !a.affiliations.empty(); })),
              c.with_affiliation)
        << c.name;
    std::string corresponding;
    for (const auto& a : b.authors)
      if (a.corresponding) corresponding += a.family;
    EXPECT_EQ(corresponding, c.corresponding) << c.name;
  }
}

TEST(BylineRead, ListAwayFromTheByline) {
  const Strings names = with({"Ann Lee, Bo Chen, Cy Diaz"}, kBody);
  // A labelled letter-keyed list that stands alone on page 3.
  const Strings letters = {"Affiliations", "a " + kOslo, "b " + kHarrowgate, "c Valdry Institute of Medicine"};
  // Authors without affiliations keep their names; the labelled list gives the keys.
  const auto b = Doc().page(names).page(kBody).page(letters).read();
  EXPECT_EQ(families(b), "Lee Chen Diaz");
  EXPECT_EQ(keys(b), (Strings{"a", "b", "c"}));
  EXPECT_TRUE(b.authors[0].affiliations.empty());
  // An unlabelled list at the end is taken only while no author has an affiliation.
  const Strings end_list = {"1 " + kOslo, "2 " + kHarrowgate, "3 Valdry Institute of Medicine"};
  EXPECT_EQ(keys(Doc().page(names).page(kBody).page(kBody).page(end_list).read()), (Strings{"1", "2", "3"}));
  const auto shared =
      Doc().page(with({"Ann Lee, Bo Chen, Cy Diaz", kOslo}, kBody)).page(kBody).page(kBody).page(end_list).read();
  ASSERT_EQ(shared.authors.size(), 3u);
  EXPECT_EQ(shared.authors[0].affiliations, Strings{kOslo});
  EXPECT_TRUE(shared.keyed_affiliations.empty());
  // Letter keys past z are doubled, as they are printed.
  EXPECT_EQ(native::byline_tokens::letter_key(1), "a");
  EXPECT_EQ(native::byline_tokens::letter_key(26), "z");
  EXPECT_EQ(native::byline_tokens::letter_key(27), "aa");
  EXPECT_EQ(native::byline_tokens::letter_key(28), "bb");
  EXPECT_EQ(native::byline_tokens::letter_key(53), "aaa");
}

TEST(BylineRead, SignatureOnTheLastPage) {
  // A one-page letter: its signature names over a keyed list are read.
  LineTable t = rows(kBody, 0.20f);
  // The two signature lines sit at x 0.70, at tops 0.60 and 0.62, with the keyed list at the left
  // margin below them.
  for (const auto& [n, y] : {std::pair<std::string, float>{"Helena Marska", 0.60f}, {"Oskar Veldhuisb,*", 0.62f}})
    t.push_back({n, 0.70f, y, 0.90f, 0.012f});
  t.push_back({"a " + kOslo, 0.10f, 0.66f, 0.80f, 0.012f});
  t.push_back({"b " + kHarrowgate, 0.10f, 0.68f, 0.80f, 0.012f});
  const auto b = Doc().page(t).read();
  // The trailing letters of "Marska" and "Veldhuisb" are read as keys. Veldhuis gets entry b and
  // the star, which marks him as the corresponding author.
  EXPECT_EQ(families(b), "Marsk Veldhuis");
  ASSERT_EQ(b.authors.size(), 2u);
  EXPECT_EQ(b.authors[1].affiliations, Strings{kHarrowgate});
  EXPECT_TRUE(b.authors[1].corresponding);
}

}  // namespace
