#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "line_table.h"
#include "native/text/body_abstract.h"
#include "native/text/body_measures.h"
#include "native/text/body_text.h"
#include "native/text/line_pass.h"
#include "native/text/text.h"

namespace {

using namespace vantorel;
using native::lines::Line;
using native::text::BodyMeasures;
using native::text::Boundary;

Line line_at(uint32_t page, uint8_t column, float y, float h) {
  Line l;
  l.text = "text";
  l.page = page;
  l.column = column;
  l.x0 = column ? 0.55f : 0.1f;
  l.x1 = l.x0 + 0.35f;
  l.y = y;
  l.h = h;
  return l;
}

// The boundary stands in column 1 at top 0.5 on page 2; each side of it, above or
// below, in body type or small type.
TEST(LinePassMeasures, LiesBeforeIsAsymmetricBetweenColumns) {
  const float th = 0.012f;
  const std::vector<std::vector<Line>> none;
  const BodyMeasures m(none, th);  // no blocks: each line's own height counts
  const Boundary b{2, 1, 0.5f};
  struct Case {
    uint8_t column;
    float y;
    bool body_size;
    bool expected;
  };
  const Case cases[] = {
      // column to the left: above the boundary, or of body size
      {0, 0.3f, true, true},
      {0, 0.3f, false, true},
      {0, 0.7f, true, true},
      {0, 0.7f, false, false},
      // column to the right: above the boundary and of body size
      {2, 0.3f, true, true},
      {2, 0.3f, false, false},
      {2, 0.7f, true, false},
      {2, 0.7f, false, false},
      // same column: above by more than 0.001
      {1, 0.4985f, true, true},
      {1, 0.4995f, true, false},
  };
  for (const auto& c : cases) {
    const Line l = line_at(2, c.column, c.y, c.body_size ? th : 0.8f * th);
    EXPECT_EQ(m.lies_before(l, b), c.expected) << int(c.column) << " " << c.y << " " << c.body_size;
  }
  EXPECT_TRUE(m.lies_before(line_at(1, 2, 0.9f, 0.001f), b));   // an earlier page
  EXPECT_FALSE(m.lies_before(line_at(3, 0, 0.1f, th), b));      // a later page
}

TEST(LinePassMeasures, BlockHeightsSplitAtWideGapsAndBottomsTakeBodySizeOnly) {
  std::vector<Line> page;
  for (int i = 0; i < 6; ++i) page.push_back(line_at(1, 0, 0.1f + 0.02f * i, 0.012f));
  page.push_back(line_at(1, 0, 0.9f, 0.008f));  // a footnote well below the prose
  page.push_back(line_at(1, 0, 0.912f, 0.008f));
  const std::vector<std::vector<Line>> pages{page};
  const BodyMeasures m(pages, 0.012f);
  EXPECT_FLOAT_EQ(m.block_height(page[0]), 0.012f);
  EXPECT_FLOAT_EQ(m.block_height(page[6]), 0.008f);
  ASSERT_NE(m.column_bottom(1, 0), nullptr);
  EXPECT_FLOAT_EQ(*m.column_bottom(1, 0), page[5].y);
  EXPECT_EQ(m.column_bottom(1, 1), nullptr);
  EXPECT_FALSE(m.body_size(page[7]));
  EXPECT_TRUE(BodyMeasures(pages, 0).body_size(page[7]));  // no text height: everything is body size
}

TEST(LinePassMeasures, PitchesFallBackWithoutEvidence) {
  EXPECT_FLOAT_EQ(native::text::page_pitch(std::vector<Line>{}), 0.02f);
  EXPECT_FLOAT_EQ(native::text::document_pitch(std::vector<std::vector<Line>>{}), 0.02f);
  std::vector<Line> page;
  for (int i = 0; i < 6; ++i) {
    page.push_back(line_at(1, 0, 0.1f + 0.016f * i, 0.01f));
    page.back().text = "one two three four five six seven eight";
  }
  const std::vector<std::vector<Line>> pages{page};
  EXPECT_NEAR(native::text::document_pitch(pages), 0.016f, 1e-5);
  page.resize(4);  // three differences are too few for a page to count
  EXPECT_FLOAT_EQ(native::text::document_pitch(std::vector<std::vector<Line>>{page}), 0.02f);
}

// The abstract heading is the only line of its column on the abstract's page: the
// block has no height to skip by and continues on the next page.
TEST(LinePassSideColumn, HeadingAloneOnItsPageTakesTheNextPage) {
  std::vector<Line> p1 = test::lines_of_table(1, {{"Title of the study", 0.1f, 0.1f, 0.45f, 0.02f}}, 0);
  const auto head = test::lines_of_table(1, {{"Abstract:", 0.55f, 0.9f, 0.65f, 0.012f}}, 1);
  p1.insert(p1.end(), head.begin(), head.end());
  const auto p2 = test::lines_of_table(2, {{"Walking groups are popular among older adults", 0.55f, 0.1f, 0.9f, 0.012f},
                                           {"and few studies followed their members.", 0.55f, 0.116f, 0.9f, 0.012f},
                                           {"Far below: the next part", 0.55f, 0.3f, 0.9f, 0.012f}},
                                       1);
  const std::vector<std::vector<Line>> pages{p1, p2};
  const auto block = native::text::side_column_block(pages, 1, {});
  ASSERT_EQ(block.size(), 3u);
  EXPECT_EQ(block[0]->text, "Abstract:");
  EXPECT_EQ(block[2]->text, "and few studies followed their members.");
}

TEST(LinePassSideColumn, SkipsSmallTypeAfterAGapAndNeedsARightColumnHeading) {
  const auto right = test::lines_of_table(1, {{"Abstract", 0.55f, 0.1f, 0.65f, 0.012f},
                                              {"First line of the abstract text", 0.55f, 0.12f, 0.9f, 0.012f},
                                              {"second line of the abstract text", 0.55f, 0.14f, 0.9f, 0.012f},
                                              {"third line of the abstract text.", 0.55f, 0.16f, 0.9f, 0.012f},
                                              {"Received 2 March", 0.55f, 0.25f, 0.9f, 0.008f},
                                              {"Back in body type", 0.55f, 0.27f, 0.9f, 0.012f}},
                                          1);
  const std::vector<std::vector<Line>> pages{right};
  const auto block = native::text::side_column_block(pages, 1, {});
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block.back()->text, "third line of the abstract text.");
  // The same heading in column 0 never starts the reading.
  const auto left = test::lines_of_table(1, {{"Abstract", 0.25f, 0.1f, 0.35f, 0.012f}}, 0);
  EXPECT_TRUE(native::text::side_column_block(std::vector<std::vector<Line>>{left}, 1, {}).empty());
}

TEST(LinePassAbstract, AfterAbstractPairsStayOnOnePage) {
  const std::string key = native::text::alnum_key("we found that walking helped sleep and mood in later life");
  const auto p1 = test::lines_of_table(1, {{"we found that walking helped sleep", 0.1f, 0.8f, 0.9f, 0.01f},
                                           {"and mood in later", 0.1f, 0.82f, 0.9f, 0.01f}});
  const auto p2 = test::lines_of_table(2, {{"life", 0.1f, 0.1f, 0.9f, 0.01f},
                                           {"Introduction", 0.1f, 0.13f, 0.9f, 0.01f}});
  const std::vector<std::vector<Line>> pages{p1, p2};
  // "and mood in later" + "life" would match across the break; single lines decide instead,
  // and "life" is too short a key: the pair on page 1 does not end the key either.
  EXPECT_FALSE(native::text::after_abstract(pages, key, 1));
  const auto p2b = test::lines_of_table(2, {{"in later life", 0.1f, 0.1f, 0.9f, 0.01f}});
  const auto p1b = test::lines_of_table(1, {{"we found that walking helped sleep and mood", 0.1f, 0.8f, 0.9f, 0.01f}});
  const auto at = native::text::after_abstract(std::vector<std::vector<Line>>{p1b, p2b}, key, 1);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->page, 2u);
  EXPECT_FLOAT_EQ(at->top, 0.1f + 0.0001f);
}

}  // namespace

namespace {

using native::text::PassInput;

// One page in one column, rows 0.02 apart in body type unless given.
std::vector<Line> column_page(const test::LineTable& rows) { return test::lines_of_table(1, rows, 0); }

TEST(LinePassPage, KeepsProseAndSetsAsideKeywordsCaptionsBoxesAndStops) {
  const float th = 0.012f;
  const std::vector<std::vector<Line>> pages{column_page({
      {"Keywords: sepsis; mortality;", 0.1f, 0.10f, 0.5f, th},
      {"intensive care; outcomes", 0.1f, 0.12f, 0.4f, th},
      {"The trial enrolled older residents of twelve care homes in the", 0.1f, 0.14f, 0.9f, th},
      {"A B C", 0.3f, 0.16f, 0.4f, th},
      {"region and measured their sleep with a well-", 0.1f, 0.18f, 0.9f, th},
      {"known questionnaire at baseline and again at week twelve.", 0.1f, 0.20f, 0.9f, th},
      {"Figure 2. Survival by arm", 0.1f, 0.24f, 0.6f, th},
      {"Solid lines show the intervention homes and dashed lines", 0.1f, 0.26f, 0.9f, th},
      {"Residents who slept worst at baseline gained the most from the", 0.1f, 0.32f, 0.9f, th},
      {"0 4 8 12", 0.2f, 0.40f, 0.4f, 0.008f},
      {"Week 1 2", 0.2f, 0.42f, 0.4f, 0.008f},
      {"lighting change, as the second panel shows.", 0.1f, 0.50f, 0.9f, th},
      {"was 9.6 (8.1 to 11.0) and 11.2 (9.9 to 12.5), respectively,", 0.1f, 0.52f, 0.9f, th},
      {"2 Methods", 0.1f, 0.56f, 0.3f, th},
      {"Homes were paired by size and region before allocation.", 0.1f, 0.58f, 0.9f, th},
      {"Past the stop nothing joins the body any more at all here.", 0.1f, 0.62f, 0.9f, th},
  })};
  const std::set<uint32_t> boilerplate;
  const native::headings::FigureLabels labels(std::vector<native::headings::LabelRegion>{}, th);
  std::vector<native::displays::Rotated> rotated(1);
  rotated[0] = {.text = "", .kind = "figure", .number = 2, .page = 1, .left = 0.2f, .top = 0.395f, .right = 0.4f,
                .bottom = 0.43f};
  std::vector<types::Section> headings(1);
  headings[0].label = "2 Methods";
  headings[0].page = 1;
  const std::vector<Boundary> stops{{1, 0, 0.61f}};
  const BodyMeasures measures(pages, th);
  PassInput in{pages, &boilerplate, &labels, rotated, headings, {}, {}, {1, 0.0f}, {}, stops, &measures};
  const auto out = native::text::line_pass(in);
  EXPECT_EQ(out.body,
            "The trial enrolled older residents of twelve care homes in the region and measured their sleep with a "
            "well-known questionnaire at baseline and again at week twelve. Residents who slept worst at baseline "
            "gained the most from the lighting change, as the second panel shows. was 9.6 (8.1 to 11.0) and 11.2 "
            "(9.9 to 12.5), respectively, 2 Methods Homes were paired by size and region before allocation. ");
  using native::text::Place;
  EXPECT_EQ(out.display_lines, (std::vector<Place>{{1, 0.40f, 0.2f}, {1, 0.42f, 0.2f}}));
  EXPECT_EQ(out.number_heavy_lines, (std::vector<Place>{{1, 0.52f, 0.1f}}));
}

}  // namespace
