// The detector across pages: the abstract cut and its subheads, the end at the reference
// list, running lines, diagnostics, and the two-column fixture article.
#include <gtest/gtest.h>

#include <algorithm>

#include "env_var.h"
#include "fixtures.h"
#include "inspect_tool.h"
#include "native/bibliography/bibliography.h"
#include "native/headings/find.h"
#include "native/pages.h"
#include "page_builder.h"
#include "pdf/intake.h"
#include "pdf/signals.h"

namespace {

using namespace vantorel;
using test::kSpacing;
using test::labels_of;
using test::PageBuilder;
using Labels = std::vector<std::string>;

constexpr float kGap = 0.03f;

TEST(HeadingsAbstract, HeadsBeforeTheAbstractGoAndItsSubheadsAreSkipped) {
  PageBuilder p1, p2, p3;
  p1.line("Evening light in care homes", 0).prose(3).line("Trial summary", kGap).prose(3);
  p2.line("Abstract", 0).line("Background:", kGap).prose(2).line("Methods:", kGap).prose(2);
  p3.line("1 Introduction", 0).prose(3).line("Background:", kGap).prose(3);
  test::TablePages pages{{1, p1.rows()}, {2, p2.rows()}, {3, p3.rows()}};
  const auto found = test::detect(pages, {{1, "Evening light in care homes"},
                                          {1, "Trial summary"},
                                          {2, "Abstract"},
                                          {2, "Background:"},
                                          {2, "Methods:"},
                                          {3, "1 Introduction"},
                                          {3, "Background:"}});
  // Off the abstract's page a subhead word is a heading again.
  EXPECT_EQ(labels_of(found), (Labels{"Abstract", "1 Introduction", "Background:"}));
}

TEST(HeadingsAbstract, ASubheadAloneAfterRunInSubheadsIsTheBodys) {
  PageBuilder p1;
  p1.line("Abstract", 0)
      .line("Background: the residents of the homes slept rather better at night.", kGap)
      .prose(2)
      .line("Methods: the residents of the homes were asked how they slept.", kGap)
      .prose(2)
      .line("Background", kGap)
      .prose(3);
  test::TablePages pages{{1, p1.rows()}};
  EXPECT_EQ(labels_of(test::detect(pages, {{1, "Abstract"}, {1, "Background"}})), (Labels{"Abstract", "Background"}));
}

TEST(HeadingsAbstract, AnAbstractWordInsideAHeadingIsNoMark) {
  PageBuilder p1;
  p1.line("Sleep in care homes", 0).prose(3).line("Abstracts of the trial group", kGap).prose(3);
  test::TablePages pages{{1, p1.rows()}};
  EXPECT_EQ(labels_of(test::detect(pages, {{1, "Sleep in care homes"}, {1, "Abstracts of the trial group"}})),
            (Labels{"Sleep in care homes", "Abstracts of the trial group"}));
}

TEST(HeadingsReferences, NothingAfterTheReferencesHeadingOrTheListStart) {
  PageBuilder p1, p2, p3;
  p1.line("Discussion", 0).prose(3).line("References", kGap).prose(3);
  p2.line("Appendix", 0).prose(3);
  test::TablePages pages{{1, p1.rows()}, {2, p2.rows()}};
  const native::headings::BoldLines bold = {{1, "Discussion"}, {1, "References"}, {2, "Appendix"}};
  EXPECT_EQ(labels_of(test::detect(pages, bold)), (Labels{"Discussion", "References"}));

  // The list starts at the fourth line of page 1: later lines and pages are not read.
  p3.line("Sleep outcomes", 0).prose(3).line("Falls and mood", kGap).prose(3);
  test::TablePages listed{{1, p3.rows()}, {2, p2.rows()}};
  const float list_top = p3.rows()[3].y;
  const native::headings::BoldLines bold3 = {{1, "Sleep outcomes"}, {1, "Falls and mood"}, {2, "Appendix"}};
  EXPECT_EQ(labels_of(test::detect(listed, bold3, native::headings::ReferenceStart{1, list_top, test::kLeft})),
            (Labels{"Sleep outcomes"}));
  EXPECT_EQ(labels_of(test::detect(listed, bold3)), (Labels{"Sleep outcomes", "Falls and mood", "Appendix"}));
}

TEST(HeadingsRunning, LinesOnMoreThanTwoPagesUnlessASectionWord) {
  test::TablePages pages;
  native::headings::BoldLines bold;
  for (uint32_t page = 1; page <= 3; ++page) {
    PageBuilder b;
    const std::string word = page == 2 ? "Methods" : "Results";
    b.line("Evening light trial", 0).prose(3).line(word, kGap).prose(3);
    pages.add(page, b.rows());
    bold.emplace_back(page, "Evening light trial");
    bold.emplace_back(page, word);
  }
  EXPECT_EQ(labels_of(test::detect(pages, bold)), (Labels{"Results", "Methods", "Results"}));
}

TEST(HeadingsRunning, RepeatedKeysByPagesAndLength) {
  // Keys too short for a running line in the page margins: only their repeats count.
  struct Case {
    const char* label;
    uint32_t pages;
    bool heading;
  } cases[] = {
      {"Falls", 2, true},
      {"Falls", 3, false},
      {"Arm A", 3, false},  // a key of four characters
      {"Q & As", 3, true},  // of three
  };
  for (const auto& c : cases) {
    test::TablePages pages;
    native::headings::BoldLines bold;
    for (uint32_t page = 1; page <= c.pages; ++page) {
      PageBuilder b;
      b.prose(3).line(c.label, kGap).prose(4);
      pages.add(page, b.rows());
      bold.emplace_back(page, c.label);
    }
    EXPECT_EQ(labels_of(test::detect(pages, bold)), c.heading ? Labels(c.pages, c.label) : Labels{})
        << c.label << " on " << c.pages << " pages";
  }
}

TEST(HeadingsDebug, DecisionLinesUnderTheSwitch) {
  PageBuilder b;
  b.line("Methods", 0).prose(3).line("Sleep outcomes", kGap, test::kLeft, 0.3f, 0.004f).prose(3);
  test::TablePages pages{{1, b.rows()}};
  const test::EnvVar on("HEADINGS_DEBUG", "");
  testing::internal::CaptureStderr();
  test::detect(pages, {{1, "Methods"}, {1, "Sleep outcomes"}});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("  p1 heading=true bold=1 caps=false num=false imrad=true short=true prose=true words=1 "
                     "spaced=true wrapped=false prev=None Methods\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("prev=Some((0, \"the residents of home 3 slept rather better.\")) Sleep outcomes\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("  p1 tiny type, not a heading: Sleep outcomes\n"), std::string::npos) << err;
}

std::vector<types::Section> fixture_headings(const std::string& name) {
  const auto bytes = test::fixture_bytes(name);
  const pdf::HeadingSignals signals = pdf::heading_signals(bytes);
  auto images = pdf::rasterize_bytes_streaming(std::vector<uint8_t>(bytes), 60, 0.1f, {});
  if (!images) return {};
  const pages::Runs runs = pages::runs_of(*images);
  const auto start = native::headings::reference_start_of(native::bibliography::from_pages(runs));
  return native::headings::find(runs, start, signals);
}

TEST(HeadingsArticle, TwoColumnFixtureGivesTheSectionHeadings) {
  const auto found = fixture_headings("article-2col.pdf");
  EXPECT_EQ(labels_of(found),
            (Labels{"Abstract", "Key messages", "1 Introduction", "2 Methods", "2.1 Participants", "3 Results",
                    "3.1 Secondary outcomes and adverse events during follow-up", "4 Discussion", "References"}));
  for (const auto& s : found) {
    EXPECT_TRUE(s.confidence == 0.9f || s.confidence == 0.7f) << s.label;
    ASSERT_TRUE(s.at) << s.label;
    EXPECT_GT(s.at->w, 0.0f);
    EXPECT_GT(s.at->h, 0.0f);
  }
  // Reading order within a page, pages in order.
  for (size_t k = 1; k < found.size(); ++k) EXPECT_LE(found[k - 1].page, found[k].page);
}

// Bold heads that run in with their paragraph, one wrapping at the column's edge, a heading
// numbered "i)" and one broken after "of".
TEST(HeadingsArticle, RunInAndWrappedHeadsOfATwoColumnArticle) {
  EXPECT_EQ(labels_of(fixture_headings("headings-run-in.pdf")),
            (Labels{"Abstract", "1. Introduction", "2. Materials and Methods",
                    "2.1. Extraction of Ocimum sanctum L. Leaves.",
                    "2.2. Determination of the Total Phenolic Content in Leaf Extracts.", "2.3. Statistical Analysis.",
                    "3. Results", "i) Growth of the Moulds on Stored Grain",
                    "Determination of Antimycotoxic Activity of Extracts in Liquid Cultures", "4. Discussion"}));
}

// Bold heads at the start of lines too long for a heading; a bold label ended by a colon is none.
TEST(HeadingsArticle, BoldRunInHeadsOfLongLines) {
  const Labels labels = labels_of(fixture_headings("headings-bold-run-in.pdf"));
  for (const char* want : {"Results", "Cloning of the reductase.", "Expression in E. coli and purification of the enzyme.",
                           "Methods", "Enzyme assay."})
    EXPECT_NE(std::ranges::find(labels, want), labels.end()) << want;
  EXPECT_FALSE(std::ranges::any_of(labels, [](const std::string& l) { return l.starts_with("Funding"); }));
}

// A bold heading wrapped over three lines and a bold run-in head that ends on its second
// line are one heading each; the bold column heads of a table whose rows are words are none.
TEST(HeadingsArticle, BoldHeadsLongerThanALine) {
  EXPECT_EQ(labels_of(fixture_headings("headings-long-bold.pdf")),
            (Labels{"Abstract", "Introduction", "Results",
                    "Pyramidal cells of the first and third fields grew fewer with every month of age in the "
                    "untreated rats of the three groups that were followed",
                    "Gene expression and the content of the oils in the leaves of the two other herbs.", "Discussion"}));
}

// A bold head in smaller type right below a section head, its word too long for the line
// above, is a subsection of its own; a head of one size wrapped at the edge stays one.
TEST(HeadingsArticle, AHeadInSmallerTypeBelowIsNoContinuation) {
  EXPECT_EQ(labels_of(fixture_headings("headings-sizes.pdf")),
            (Labels{"Abstract", "Introduction", "Natural Defences of the Uterus Against the Bacteria",
                    "Treatments Given on the Farms", "Immunomodulators", "Discussion"}));
}

// Lines that only look like heads on these fixtures are body text or table rows:
// - subset-fonts: body lines set from a subset of the body's font under a tagged name;
// - narrow-runs-on: in a narrow column, an italic line carrying on a full line that ends in a
//   comma (heads that wrap at the edge are still joined, see headings-sizes);
// - table-rows: numbered rows of a table without a caption, so without a known extent;
// - paragraph-indent: an indented first line full to the right edge, however much space the
//   page's closer small type leaves around it;
// - inline-italic: an italic line that fills its column and runs on into roman type.
TEST(HeadingsArticle, LinesThatOnlyLookLikeHeadsAreNoHeadings) {
  const struct {
    const char* fixture;
    Labels want;
  } cases[] = {
      {"headings-subset-fonts.pdf", {"Abstract", "Introduction", "Methods", "Discussion"}},
      {"headings-narrow-runs-on.pdf", {"Abstract", "Introduction", "Discussion"}},
      {"headings-table-rows.pdf", {"Abstract", "Introduction", "Discussion"}},
      {"headings-paragraph-indent.pdf", {"Abstract", "Introduction", "Conclusions", "Acknowledgments"}},
      {"headings-inline-italic.pdf", {"Abstract", "Introduction", "Discussion"}},
  };
  for (const auto& c : cases) EXPECT_EQ(labels_of(fixture_headings(c.fixture)), c.want) << c.fixture;
}

// A table's column heads and a caption in heading type lie inside the table regions.
TEST(HeadingsArticle, LinesOfATableAreNoHeadings) {
  const Labels labels = labels_of(fixture_headings("appendix-supp.pdf"));
  EXPECT_NE(std::ranges::find(labels, "Results"), labels.end());
  for (const char* inside :
       {"Characteristic One session Two sessions Three sessions", "TABLE IV. Adverse events by dose group"})
    EXPECT_EQ(std::ranges::find(labels, inside), labels.end()) << inside;
}

TEST(HeadingsArticle, InspectPrintsPageConfidenceAndLabel) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const auto out = test::run_inspect("--headings " + test::fixture_path("article-2col.pdf"));
  EXPECT_EQ(out.status, 0) << out.text;
  EXPECT_NE(out.text.find("p2 0.7 2.1 Participants\n"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("p1 0.9 1 Introduction\n"), std::string::npos) << out.text;
}

}  // namespace
