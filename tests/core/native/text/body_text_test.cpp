#include "native/text/body_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "inspect_tool.h"
#include "line_table.h"
#include "native/abstract_scan.h"
#include "native/furniture.h"
#include "native/headings/find.h"
#include "native/pages.h"
#include "native/text/body_abstract.h"
#include "native/text/text.h"
#include "pdf/intake.h"
#include "pdf/signals.h"
#include "util/unicode.h"

namespace {

using namespace vantorel;
using native::text::Extraction;

size_t count_of(std::string_view text, std::string_view phrase) {
  size_t n = 0;
  for (size_t at = text.find(phrase); at != std::string_view::npos; at = text.find(phrase, at + 1)) ++n;
  return n;
}

// Rows of eight times the same word in one column, 0.02 apart from the given top.
test::LineTable prose_rows(size_t n, float top, std::string_view word = "residents") {
  std::string line(word);
  for (int k = 1; k < 8; ++k) line += " " + std::string(word);
  test::LineTable rows;
  for (size_t i = 0; i < n; ++i) rows.push_back({line, 0.1f, top + 0.02f * static_cast<float>(i), 0.9f, 0.012f});
  return rows;
}

Extraction extract(const test::TablePages& doc, const std::vector<types::Section>& headings,
                   std::optional<native::headings::ReferenceStart> start = std::nullopt) {
  return native::text::extract_with(doc.runs(), {}, headings, start, {}, {}, std::nullopt);
}

types::Section heading(std::string label, uint32_t page) {
  types::Section s;
  s.label = std::move(label);
  s.page = page;
  return s;
}

// A reference start that matches no line within 0.004 and lies below every line of its
// page stops the body at the page's first line: all of that page's body text is cut.
TEST(BodyTextStops, ReferenceStartBelowEveryLineCutsItsWholePage) {
  test::TablePages doc;
  doc.add(1, prose_rows(10, 0.1f, "first"));
  doc.add(2, prose_rows(10, 0.1f, "second"));
  EXPECT_EQ(count_of(extract(doc, {}).body, "second"), 10u * 8);
  const auto x = extract(doc, {}, native::headings::ReferenceStart{2, 0.95f, 0.1f});
  EXPECT_EQ(count_of(x.body, "first"), 10u * 8);
  EXPECT_EQ(count_of(x.body, "second"), 0u);
  EXPECT_FALSE(x.body_start);  // no abstract, no heading: the body starts at the top of page 1
}

// A run-in funding line ends the body only after the last body heading and 200 words.
TEST(BodyTextStops, RunInBackMatterNeedsTwoHundredWordsAfterTheLastBodyHeading) {
  for (const size_t prose : {5u, 30u}) {
    test::TablePages doc;
    test::LineTable rows{{"1 Introduction", 0.1f, 0.08f, 0.3f, 0.012f}};
    const auto more = prose_rows(prose, 0.1f);
    rows.insert(rows.end(), more.begin(), more.end());
    rows.push_back({"Funding: This study was supported by a grant", 0.1f, 0.1f + 0.02f * prose, 0.9f, 0.012f});
    rows.push_back({"closing words that follow the funding line here", 0.1f, 0.12f + 0.02f * prose, 0.9f, 0.012f});
    doc.add(1, rows);
    const auto x = extract(doc, {heading("1 Introduction", 1)});
    const bool ended = prose * 8 >= 200;
    EXPECT_EQ(count_of(x.body, "Funding:"), ended ? 0u : 1u) << prose;
    EXPECT_EQ(count_of(x.body, "closing words"), ended ? 0u : 1u) << prose;
    ASSERT_TRUE(x.body_start);  // the first heading that is not the abstract anchors the body
    EXPECT_FLOAT_EQ(x.body_start->top, 0.08f);
  }
}

TEST(BodyTextOpening, FindsTheOpeningLineAndNeedsTwelveCharacters) {
  const std::vector<std::vector<native::lines::Line>> pages{
      test::lines_of_table(1, {{"Walking groups for older adults are popular", 0.1f, 0.2f, 0.9f, 0.01f}}),
      test::lines_of_table(3, {{"Walking groups for older adults are popular", 0.1f, 0.3f, 0.9f, 0.01f},
                               {"but few studies have followed them", 0.1f, 0.32f, 0.9f, 0.01f}})};
  const std::string text = "Walking groups for older adults are popular but few studies have followed them";
  const auto first = native::text::opening_line(pages, text, std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->page, 1u);
  // Before a bound, the last opening whose window holds the whole text is preferred.
  const auto bounded = native::text::opening_line(pages, text, pages::PageTop{4, 0.0f});
  ASSERT_TRUE(bounded);
  EXPECT_EQ(bounded->page, 3u);
  EXPECT_FALSE(native::text::opening_line(pages, "A short one", std::nullopt));
}

struct Fixture {
  std::vector<pdf::PageImage> images;
  pages::Runs runs;
  pages::Texts texts;
  std::vector<types::Section> headings;
  Extraction x;
};

std::unique_ptr<Fixture> read_fixture(const std::string& name) {
  auto f = std::make_unique<Fixture>();
  const auto bytes = test::fixture_bytes(name);
  const pdf::HeadingSignals signals = pdf::heading_signals(bytes);
  auto images = pdf::rasterize_bytes_streaming(std::vector<uint8_t>(bytes), 60, 0.1f, {});
  if (!images) return nullptr;
  f->images = std::move(*images);
  f->runs = pages::runs_of(f->images);
  f->texts = pages::texts_of(f->images);
  const auto entries = native::bibliography::from_pages(f->runs);
  const auto start = native::headings::reference_start_of(entries);
  std::vector<native::bibliography::LinePlace> places;
  for (const auto& e : entries) places.insert(places.end(), e.line_places.begin(), e.line_places.end());
  const auto artwork = pdf::artwork_pages(signals.artwork);
  f->headings = native::headings::find(f->runs, start, signals);
  f->x = native::text::extract_with(f->runs, f->texts, f->headings, start, places, artwork, std::nullopt);
  return f;
}

TEST(BodyTextArticle, TwoColumnFixtureGivesAbstractAnchorsAndBody) {
  const auto f = read_fixture("article-2col.pdf");
  ASSERT_TRUE(f);
  const Extraction& x = f->x;
  std::vector<structure::PageHeading> heads;
  for (const auto& s : f->headings)
    if (util::to_lower(s.label).find("abstract") == std::string::npos) heads.push_back({s.page, s.label});
  const auto scanned = structure::abstract_scan(f->texts, heads, false);
  ASSERT_TRUE(scanned);
  EXPECT_EQ(x.abstract_text, furniture::strip_page_stamps(scanned->text));
  EXPECT_EQ(x.abstract_page, 1u);
  EXPECT_TRUE(x.abstract_text.starts_with("Background:"));

  const auto lines = native::lines::lines_of_page(1, *f->runs[0].runs);
  const auto top_of = [&](std::string_view start) {
    for (const auto& l : lines)
      if (l.text.starts_with(start)) return l.y;
    return -1.0f;
  };
  ASSERT_TRUE(x.abstract_at);  // at "Background: ...", not at the bare heading
  EXPECT_FLOAT_EQ(x.abstract_at->top, top_of("Background:"));
  ASSERT_TRUE(x.body_start);  // past the key messages box
  EXPECT_EQ(x.body_start->page, 1u);
  EXPECT_FLOAT_EQ(x.body_start->top, top_of("1 Introduction"));

  EXPECT_TRUE(x.body.starts_with("1 Introduction Sleep problems affect")) << x.body.substr(0, 80);
  EXPECT_EQ(count_of(x.body, "dim amber night lights"), 1u);
  EXPECT_TRUE(x.body.ends_with("simple to run.")) << x.body.substr(x.body.size() - 80);
  for (std::string_view absent : {"Funding:", "both arms together", "Running head", "Characteristic n (%)",
                                  "Sleep score at baseline", "Key messages", "Figure 1.", "Mean global sleep", "Week"})
    EXPECT_EQ(count_of(x.body, absent), 0u) << absent;
}

TEST(BodyTextArticle, InspectPrintsTheBody) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const auto out = test::run_inspect("--body " + test::fixture_path("article-2col.pdf"));
  EXPECT_EQ(out.status, 0) << out.text;
  EXPECT_NE(out.text.find("\nbody from p1 t=0.674\n1 Introduction Sleep"), std::string::npos) << out.text;
  EXPECT_EQ(count_of(out.text, "both arms together"), 0u);
  EXPECT_EQ(count_of(out.text, "dim amber night lights"), 1u);
}

}  // namespace

namespace {

// The abstract under a right-column heading replaces the scanned one (which ran on into the
// title block) when its block gives 30 words or more.
TEST(BodyTextArticle, SideColumnAbstractReplacesTheScanFromThirtyWords) {
  struct Case {
    std::string fixture;
    bool replaced;
  };
  for (const Case& c : {Case{"abstract-side.pdf", true}, Case{"abstract-side-29.pdf", false}}) {
    const auto f = read_fixture(c.fixture);
    ASSERT_TRUE(f) << c.fixture;
    EXPECT_TRUE(f->x.abstract_text.starts_with("Walking groups for older adults are popular")) << c.fixture;
    EXPECT_EQ(f->x.abstract_text.ends_with("than early leavers."), c.replaced) << f->x.abstract_text;
    EXPECT_EQ(count_of(f->x.abstract_text, "Research letter"), c.replaced ? 0u : 1u) << c.fixture;
    EXPECT_EQ(f->x.abstract_page, 1u);
  }
}

// An unlabelled abstract is told from the introduction below it only by its wider line pitch.
TEST(BodyTextArticle, UnlabelledAbstractSetWiderThanTheBodyIsTheAbstract) {
  const auto f = read_fixture("abstract-unlabelled.pdf");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->x.abstract_text.starts_with("Mountain mints store most of their scent")) << f->x.abstract_text;
  EXPECT_TRUE(f->x.abstract_text.ends_with("to favour one blend or the other.")) << f->x.abstract_text;
  EXPECT_EQ(f->x.abstract_page, 1u);
  // The introduction has no heading: it stays in the body, from its first line.
  EXPECT_TRUE(f->x.body.starts_with("Herbs of the mint family")) << util::first_chars(f->x.body, 80);
  EXPECT_EQ(count_of(f->x.body, "Mountain mints"), 0u);
  EXPECT_EQ(count_of(f->x.body, "Across the two years"), 1u);
}

TEST(BodyTextArticle, UnlabelledAbstractNeedsAWiderPitchABodyParagraphAndASentenceEnd) {
  struct Case {
    const char* name;
    float pitch;   // of the ten-line block; the body's is 0.02
    size_t body;   // lines of the paragraph below
    bool closed;   // the block ends with a full stop
    bool found;
  };
  for (const Case& c : {Case{"wider", 0.022f, 5, true, true}, Case{"same pitch", 0.02f, 5, true, false},
                        Case{"short body", 0.022f, 3, true, false}, Case{"unfinished", 0.022f, 5, false, false}}) {
    test::LineTable rows{{"A title over the block", 0.1f, 0.05f, 0.6f, 0.02f}};
    for (size_t i = 0; i < 10; ++i)
      rows.push_back({std::string("these words stand in for the abstract") + (i == 9 && c.closed ? "." : ""), 0.1f,
                      0.1f + c.pitch * static_cast<float>(i), 0.9f, 0.012f});
    const float below = rows.back().y + 0.04f;
    for (size_t i = 0; i < c.body; ++i)
      rows.push_back({"the body paragraph goes on here", 0.1f, below + 0.02f * static_cast<float>(i), 0.9f, 0.012f});
    const std::vector<std::vector<native::lines::Line>> pages{test::lines_of_table(1, rows)};
    const auto found = native::text::unlabelled_abstract(pages);
    ASSERT_EQ(found.has_value(), c.found) << c.name;
    if (found) {
      EXPECT_TRUE(found->text.starts_with("these words stand")) << c.name;
    }
  }
}

}  // namespace
