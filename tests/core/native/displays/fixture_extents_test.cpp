// Display extents on typeset pages: figure artwork above its caption, tables below
// theirs (in small type, across both columns, set sideways) and the crops of both.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixtures.h"
#include "native/article/artwork_under_head.h"
#include "native/displays/displays.h"
#include "native/displays/extents.h"
#include "native/measures.h"
#include "native/pages.h"
#include "pdf/intake.h"

namespace {

using namespace vantorel;
using native::article::Box;
using native::article::PageBox;
using native::lines::Line;

class DisplayExtentFixture : public ::testing::Test {
 protected:
  // Every call rebuilds the runs from pages cached in the function-local map, so each fixture is
  // rasterized at most once per test run and later tests reuse it.
  static pages::Runs runs(const std::string& name) {
    static std::map<std::string, std::vector<pdf::PageImage>> rendered;
    auto it = rendered.find(name);
    if (it == rendered.end()) {
      auto images = pdf::rasterize_bytes_streaming(test::fixture_bytes(name), 60, 0.1f, {});
      // A failed render only marks the current test failed. It still caches an empty page list, so
      // later calls for that name neither render again nor find any page.
      EXPECT_TRUE(images.has_value()) << name << ": " << images.error();
      it = rendered.emplace(name, images ? std::move(*images) : std::vector<pdf::PageImage>{}).first;
    }
    return pages::runs_of(it->second);
  }

  // Looks the page up by its page number, not its position. A missing page fails the test and
  // yields no lines, so every lookup on it fails too.
  static std::vector<Line> clean_lines(const std::string& name, uint32_t page) {
    const pages::Runs all = runs(name);
    for (const auto& p : all)
      if (p.page == page) return native::article::clean_lines(p);
    ADD_FAILURE() << name << " has no page " << page;
    return {};
  }

  // The first line that starts with the text (a line may end in a line-end hyphen mark).
  static const Line& line(const std::vector<Line>& lines, std::string_view text) {
    for (const Line& l : lines)
      if (l.text.starts_with(text)) return l;
    // On a miss the test is failed and a shared default-constructed line is returned, so callers
    // can keep reading fields without a dangling reference.
    static const Line none;
    ADD_FAILURE() << "no line " << text;
    return none;
  }

  static size_t index_of(const std::vector<Line>& lines, std::string_view text) {
    // The index is the element's offset from the vector's start, so it holds only when line()
    // returned an element of this same vector.
    return static_cast<size_t>(&line(lines, text) - lines.data());
  }

  // The region test of the figure labels: the line lies inside the box, within its margins.
  static bool holds(const Box& b, const Line& l) {
    // Each edge has its own slack: the top has none, the bottom 0.002 and the sides 0.01. For
    // example, a line at y 0.50 with height 0.02 still fits a box whose bottom is 0.518, because
    // 0.52 ≤ 0.520.
    return l.y >= b.top && l.y + l.h <= b.bottom + 0.002f && l.x0 >= b.left - 0.01f && l.x1 <= b.right + 0.01f;
  }

  // Edges are compared for float equality, not closeness, because the tests expect a box copied
  // exactly from another result.
  static void expect_box(const Box& got, const Box& want) {
    EXPECT_FLOAT_EQ(got.left, want.left);
    EXPECT_FLOAT_EQ(got.top, want.top);
    EXPECT_FLOAT_EQ(got.right, want.right);
    EXPECT_FLOAT_EQ(got.bottom, want.bottom);
  }

  // Keeps one page's boxes in the order the regions came, dropping their page numbers.
  static std::vector<Box> on_page(const std::vector<PageBox>& regions, uint32_t page) {
    std::vector<Box> out;
    for (const PageBox& r : regions)
      if (r.page == page) out.push_back(r.box);
    return out;
  }
};

// On page 3 the one figure region lies wholly above its caption and takes in the axis labels. The
// one table region starts at or above its caption and holds a data row but not a running-text
// line.
TEST_F(DisplayExtentFixture, ArticleFigureAndTableRegions) {
  const auto lines = clean_lines("article-2col.pdf", 3);
  const Line& caption = line(lines, "Figure 1. Mean global sleep quality scores by week.");
  const auto figures = on_page(native::article::figure_artwork(runs("article-2col.pdf")), 3);
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_LT(figures[0].bottom, caption.y);
  EXPECT_TRUE(holds(figures[0], line(lines, "Week")));
  EXPECT_TRUE(holds(figures[0], line(lines, "0 4 8 12 0 4")));

  const Line& table_caption = line(lines, "Table 1. Baseline characteristics of the enrolled resi");
  const auto tables = on_page(native::article::table_extents(runs("article-2col.pdf")), 3);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_LE(tables[0].top, table_caption.y);
  EXPECT_TRUE(holds(tables[0], line(lines, "Sleep score at baseline 150 (100) 11.7 3.4")));
  EXPECT_FALSE(holds(tables[0], line(lines, "ter eight in the evening. The lamps in the control")));
}

// artwork_extent is called with true for the figure and false for the table. The figure box ends
// 0.004 above the caption's top. The table box starts below the caption's last wrapped line and
// stays within 0 to 1 across the page.
TEST_F(DisplayExtentFixture, ArticleCrops) {
  const auto lines = clean_lines("article-2col.pdf", 3);
  const float th = native::article::text_height(runs("article-2col.pdf"));
  const size_t figure = index_of(lines, "Figure 1. Mean global sleep quality scores by week.");
  const auto fig = native::article::artwork_extent(lines, figure, true, th);
  EXPECT_NEAR(fig.box.bottom, lines[figure].y - 0.004f, 1e-6);

  const size_t table = index_of(lines, "Table 1. Baseline characteristics of the enrolled resi");
  const auto tab = native::article::artwork_extent(lines, table, false, th);
  const Line& caption_end = lines[tab.caption_end];
  EXPECT_EQ(tab.caption_end, index_of(lines, "dents, both arms together"));
  EXPECT_GT(tab.box.top, caption_end.y + caption_end.h);
  EXPECT_TRUE(holds(tab.box, line(lines, "Characteristic n (%) Mean SD")));
  EXPECT_TRUE(holds(tab.box, line(lines, "Sleep score at baseline 150 (100) 11.7 3.4")));
  EXPECT_GE(tab.box.left, 0.0f);
  EXPECT_LE(tab.box.right, 1.0f);
}

// The rotated caption's box must reappear, edge for edge and on the same page, as the last table
// region.
TEST_F(DisplayExtentFixture, SidewaysTableJoinsTheTableRegions) {
  const pages::Runs doc = runs("sideways-table.pdf");
  const auto rotated = native::displays::rotated(doc);
  ASSERT_EQ(rotated.size(), 1u);
  const auto tables = native::article::table_extents(doc);
  ASSERT_FALSE(tables.empty());
  const PageBox& last = tables.back();
  EXPECT_EQ(last.page, rotated[0].page);
  expect_box(last.box, Box{rotated[0].left, rotated[0].top, rotated[0].right, rotated[0].bottom});
}

// Each case names the caption and last row that the page's one table box must hold, and the body
// line under the table that it must leave out.
TEST_F(DisplayExtentFixture, SmallTypeTablesBelowTheirCaptions) {
  const auto tables = native::article::table_extents(runs("displays.pdf"));
  struct {
    uint32_t page;
    const char* caption;
    const char* last_row;
    const char* after;  // the body text under the table
  } cases[] = {
      {1, "Table 1. Visits per thousand residents by town and season", "Both towns 39.0 35.8 42.6 50.0",
       "The winter brought the largest number of visits in both"},
      {2, "Table 2. Visits per thousand residents by month of the study year, both towns together",
       "Both towns 50.7 49.5 41.5 39.0 38.5 36.8 34.8 35.9 40.9 42.9 44.0 49.8", "Jan Apr"},
  };
  for (const auto& c : cases) {
    const auto lines = clean_lines("displays.pdf", c.page);
    const auto boxes = on_page(tables, c.page);
    ASSERT_EQ(boxes.size(), 1u) << c.caption;
    EXPECT_TRUE(holds(boxes[0], line(lines, c.caption))) << c.caption;
    EXPECT_TRUE(holds(boxes[0], line(lines, c.last_row))) << c.caption;
    EXPECT_FALSE(holds(boxes[0], line(lines, c.after))) << c.caption;
  }
}

// Figure-mode extent reports where the caption ends. On page 1 the caption is one line and ends at
// itself; on page 2 it wraps and ends at "not yet in use.". The artwork box holds the axis labels
// and ends above the caption's first line.
TEST_F(DisplayExtentFixture, FigureCaptionsInBodySizeAndSmallType) {
  const float th = native::article::text_height(runs("displays.pdf"));
  struct {
    uint32_t page;
    const char* caption;
    const char* last_caption_line;
    const char* artwork;
  } cases[] = {
      {1, "Figure 1. Visits per thousand residents in each season.",
       "Figure 1. Visits per thousand residents in each season.", "Spring Summer Autumn Winter"},
      {2, "Figure 2. Visits per thousand residents by month, both towns together.", "not yet in use.", "Jan Apr"},
  };
  const auto figures = native::article::figure_artwork(runs("displays.pdf"));
  for (const auto& c : cases) {
    const auto lines = clean_lines("displays.pdf", c.page);
    const size_t i = index_of(lines, c.caption);
    const auto e = native::article::extent(lines, i, native::article::kFigureMode, th);
    EXPECT_EQ(lines[e.caption_end].text, c.last_caption_line) << c.caption;
    const auto boxes = on_page(figures, c.page);
    ASSERT_EQ(boxes.size(), 1u) << c.caption;
    EXPECT_TRUE(holds(boxes[0], line(lines, c.artwork))) << c.caption;
    EXPECT_LT(boxes[0].bottom, lines[i].y) << c.caption;
  }
}

// The artwork under the head comes as left, top, width and height. It is turned into edges here so
// it can match the last figure region exactly.
TEST_F(DisplayExtentFixture, GraphicalAbstractIsTheLastFigureRegion) {
  const pages::Runs doc = runs("front-matter.pdf");
  const auto art = native::article::artwork_under_head(doc, "Graphical abstract");
  ASSERT_TRUE(art);
  const auto figures = native::article::figure_artwork(doc);
  ASSERT_FALSE(figures.empty());
  const PageBox& last = figures.back();
  EXPECT_EQ(last.page, art->page);
  expect_box(last.box, Box{art->l, art->t, art->l + art->w, art->t + art->h});
}

}  // namespace
