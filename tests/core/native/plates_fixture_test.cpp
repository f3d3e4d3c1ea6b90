// The end pages of the submission-package fixture (references on page 7): a legend
// list, a plate with a drawing, an artwork page labelled "Figure 4" and an attachment
// page, read from the pages the rasteriser hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "native/bibliography/bibliography.h"
#include "native/pages.h"
#include "native/plates.h"
#include "pdf/intake.h"
#include "pdf/signals.h"

namespace vantorel::native::plates {
namespace {

using vantorel::article::DisplayPlacement;

struct Package {
  std::vector<pdf::PageImage> images;
  pages::Runs runs;
  uint32_t first_page = 0;
  pdf::HeadingSignals signals;
};

const Package& package() {
  static const Package p = [] {
    Package out;
    const auto bytes = test::fixture_bytes("submission-package.pdf");
    auto images = pdf::rasterize_bytes_streaming(bytes, 60, 0.1f, {});
    if (!images) return out;
    out.images = std::move(*images);
    out.runs = pages::runs_of(out.images);
    const auto entries = bibliography::from_pages(out.runs);
    if (!entries.empty()) out.first_page = entries.front().page;
    out.signals = pdf::heading_signals(bytes);
    return out;
  }();
  return p;
}

TEST(PlatesFixture, FindsTheLegendsThePlateAndTheLabelledArtworkPage) {
  const Package& p = package();
  ASSERT_EQ(p.first_page, 7u);
  const auto plates = find(p.runs, p.first_page, [](std::string_view, uint32_t n) { return n <= 3; });
  ASSERT_EQ(plates.size(), 4u);

  EXPECT_EQ(plates[0].label, "Figure 1");
  EXPECT_EQ(plates[0].page, 8u);
  EXPECT_FALSE(plates[0].plate_page);
  EXPECT_EQ(plates[0].caption,
            "Study flow: day-care centres and children in the four groups that started the intervention two, four, "
            "six and eight months after the start of the trial, with the number of diaries returned in each period.");
  EXPECT_EQ(plates[1].label, "Figure 2");
  EXPECT_EQ(plates[1].page, 8u);
  EXPECT_FALSE(plates[1].plate_page);
  EXPECT_EQ(plates[1].caption, "Monthly infection episodes per child in the control and intervention periods.");
  // The legend boxes stack without overlapping.
  EXPECT_LE(plates[0].t + plates[0].h, plates[1].t + 0.01f);

  EXPECT_EQ(plates[2].label, "Figure 3");
  EXPECT_EQ(plates[2].page, 9u);
  EXPECT_TRUE(plates[2].plate_page);
  EXPECT_EQ(plates[2].caption, "Days of absence per child and month in the control and intervention periods.");
  EXPECT_EQ(plates[2].placement, DisplayPlacement::end_of_document);
  // The plate reaches down to the axis labels under the drawing.
  const auto lines = lines::lines_of_page(9, *pages::runs_on(p.runs, 9));
  const auto axis = std::ranges::find_if(lines, [](const auto& l) { return l.text.starts_with("Control period"); });
  ASSERT_NE(axis, lines.end());
  EXPECT_NEAR(plates[2].t + plates[2].h, axis->y + axis->h + 0.01f, 1e-5);

  EXPECT_EQ(plates[3].label, "Figure 4");
  EXPECT_EQ(plates[3].page, 10u);
  EXPECT_TRUE(plates[3].plate_page);
  EXPECT_EQ(plates[3].caption, "");
  EXPECT_EQ(plates[3].placement, DisplayPlacement::unmentioned);

  for (const Plate& plate : plates) {
    EXPECT_GE(plate.l, 0.0f) << plate.label;
    EXPECT_GE(plate.t, 0.0f) << plate.label;
    EXPECT_LE(plate.w, 1.0f) << plate.label;
    EXPECT_LE(plate.h, 1.0f) << plate.label;
  }
}

TEST(PlatesFixture, ArtworkPagesGiveOnlyTheFigure4Page) {
  const Package& p = package();
  const auto pages = artwork_pages(p.runs, p.first_page, p.signals.artwork);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].page, 10u);
  EXPECT_EQ(pages[0].number, 4u);
  EXPECT_FALSE(pages[0].panel);
  EXPECT_GE(pages[0].top, 0.04f);
}

TEST(PlatesFixture, AttachmentPageNamesFigure5PanelB) {
  const Package& p = package();
  const auto pages = attachment_pages(p.runs, p.first_page);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].page, 11u);
  EXPECT_EQ(pages[0].number, 5u);
  EXPECT_EQ(pages[0].panel, U'b');
  EXPECT_GT(pages[0].top, 0.04f);
  EXPECT_LT(pages[0].top, 0.2f);
}

TEST(PlatesFixture, PagesBeforeTheReferencesAreNeverRead) {
  const Package& p = package();
  // The title page's "Click here to view linked References" stamp and every page up
  // to the references count only when the caller starts there.
  EXPECT_TRUE(find(p.runs, 100, nullptr).empty());
  EXPECT_TRUE(artwork_pages(p.runs, 100, p.signals.artwork).empty());
  EXPECT_TRUE(attachment_pages(p.runs, 100).empty());
}

}  // namespace
}  // namespace vantorel::native::plates
