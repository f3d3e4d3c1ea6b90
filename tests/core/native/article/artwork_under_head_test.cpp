#include "native/article/artwork_under_head.h"

#include <gtest/gtest.h>

#include "line_table.h"

namespace {

using namespace vantorel;
using native::article::artwork_under_head;
using test::LineTable;
using test::TablePages;

// A head at 0.2 (bottom 0.22), the next front head at 0.6; the text spans 0.1 to 0.8
// except for a wider footer below the bottom margin and a header above the top one.
LineTable front_page(const char* next_head = "Highlights") {
  return {
      {"Journal of Things 2024", 0.02f, 0.03f, 0.98f, 0.01f},
      {"Graphical abstract", 0.1f, 0.2f, 0.4f, 0.02f},
      {next_head, 0.12f, 0.6f, 0.3f, 0.02f},
      {"Walking improves sleep in older adults", 0.1f, 0.65f, 0.8f, 0.012f},
      {"https://doi.org/10.1000/xyz", 0.0f, 0.95f, 1.0f, 0.01f},
  };
}

TEST(FrontMatterArtwork, RegionBetweenTheHeadAndTheNextFrontHead) {
  TablePages doc{{1, {{"Cover", 0.1f, 0.1f, 0.3f, 0.02f}}}, {2, front_page()}};
  const auto got = artwork_under_head(doc.runs(), " GRAPHICAL ABSTRACT ");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->page, 2u);
  EXPECT_FLOAT_EQ(got->l, 0.094f);
  EXPECT_FLOAT_EQ(got->t, 0.224f);
  EXPECT_FLOAT_EQ(got->w, 0.712f);
  EXPECT_FLOAT_EQ(got->h, 0.6f - 0.008f - 0.224f);
  EXPECT_FLOAT_EQ(got->aspect, got->w / got->h);

  // Two heads side by side also close the region.
  TablePages side{{1, front_page("Highlights Abstract")}};
  ASSERT_TRUE(artwork_under_head(side.runs(), "Graphical abstract"));
}

TEST(FrontMatterArtwork, Absent) {
  // The first page with the head decides, even when a later one would give a region.
  TablePages first_decides{{1, {{"Graphical abstract", 0.1f, 0.2f, 0.4f, 0.02f}}}, {2, front_page()}};
  EXPECT_FALSE(artwork_under_head(first_decides.runs(), "Graphical abstract"));
  // Page 5 is no front page.
  TablePages late{{5, front_page()}};
  EXPECT_FALSE(artwork_under_head(late.runs(), "Graphical abstract"));
  // No front head follows; the line after the head is no head.
  TablePages no_next{{1, front_page("Results of the trial")}};
  EXPECT_FALSE(artwork_under_head(no_next.runs(), "Graphical abstract"));
  // Less than 0.08 between the head and the next one.
  TablePages tight{{1,
                    {{"Graphical abstract", 0.1f, 0.2f, 0.4f, 0.02f},
                     {"Highlights", 0.1f, 0.3f, 0.3f, 0.02f},
                     {"Walking improves sleep in older adults", 0.1f, 0.35f, 0.8f, 0.012f}}}};
  EXPECT_FALSE(artwork_under_head(tight.runs(), "Graphical abstract"));
  EXPECT_FALSE(artwork_under_head(pages::Runs{{1, nullptr}}, "Graphical abstract"));
}

}  // namespace
