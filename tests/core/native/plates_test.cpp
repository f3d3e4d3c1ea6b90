// End pages after the reference list: legend lists, plate pages, artwork-only pages
// and attachment pages, read from hand-built pages.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "line_table.h"
#include "native/plates.h"

namespace vantorel::native::plates {
namespace {

using test::LineTable;
using vantorel::article::DisplayPlacement;

constexpr uint32_t kPage = 8;

std::vector<Plate> plates_of(const LineTable& rows, uint32_t first_page = kPage,
                             const MentionTest& mentioned = nullptr) {
  test::TablePages doc;
  doc.add(kPage, rows);
  return find(doc.runs(), first_page, mentioned);
}

const test::LineRow kLegendHeading{"Figure legends", 0.1f, 0.10f, 0.35f, 0.015f};
const test::LineRow kPageNumber{"8", 0.49f, 0.95f, 0.51f, 0.01f};
const LineTable kLegendBody = {
    {"104 Figure 1. Study flow of the centres and children in the four groups that", 0.1f, 0.13f, 0.9f, 0.012f},
    {"105 started the intervention at intervals of two months after the start,", 0.1f, 0.15f, 0.88f, 0.012f},
    {"106 with the number of diaries returned in each period.", 0.1f, 0.17f, 0.6f, 0.012f},
    {"107 Figure 2. Kaplan–Meier curves of the time to the first infection.", 0.1f, 0.20f, 0.8f, 0.012f},
};

LineTable legend_page(LineTable body) {
  body.insert(body.begin(), kLegendHeading);
  body.push_back(kPageNumber);
  return body;
}

TEST(Plates, LegendListGivesOneRecordPerLegendWithItsTextBox) {
  int asked = 0;
  const auto mentioned = [&](std::string_view kind, uint32_t n) {
    ++asked;
    return kind == "figure" && n == 2;
  };
  const auto plates = plates_of(legend_page(kLegendBody), kPage, mentioned);
  ASSERT_EQ(plates.size(), 2u);
  EXPECT_EQ(asked, 2);
  const Plate& a = plates[0];
  EXPECT_EQ(a.kind, "figure");
  EXPECT_EQ(a.label, "Figure 1");
  EXPECT_EQ(a.number, 1u);
  EXPECT_EQ(a.page, kPage);
  EXPECT_FALSE(a.plate_page);
  EXPECT_EQ(a.caption,
            "Study flow of the centres and children in the four groups that started the intervention at intervals of "
            "two months after the start, with the number of diaries returned in each period.");
  EXPECT_NEAR(a.l, 0.09f, 1e-6);
  EXPECT_NEAR(a.t, 0.125f, 1e-6);
  EXPECT_NEAR(a.w, 0.82f, 1e-6);
  EXPECT_NEAR(a.h, 0.17f + 0.012f - 0.13f + 0.01f, 1e-6);
  EXPECT_EQ(a.placement, DisplayPlacement::unmentioned);

  const Plate& b = plates[1];
  EXPECT_EQ(b.label, "Figure 2");
  EXPECT_EQ(b.caption, "Kaplan–Meier curves of the time to the first infection.");
  EXPECT_FALSE(b.plate_page);
  EXPECT_NEAR(b.t, 0.195f, 1e-6);
  EXPECT_NEAR(b.h, 0.022f, 1e-6);
  EXPECT_EQ(b.placement, DisplayPlacement::end_of_document);
}

LineTable with_row(LineTable rows, size_t at, test::LineRow row) {
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  return rows;
}

LineTable moved(LineTable rows, size_t i, float y) {
  rows[i].y = y;
  return rows;
}

LineTable filler(size_t n, float from) {
  LineTable rows;
  for (size_t i = 0; i < n; ++i)
    rows.push_back({"and the centres returned diaries in each of the months", 0.1f, from + 0.02f * i, 0.7f, 0.012f});
  return rows;
}

LineTable joined(LineTable a, const LineTable& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct ListCase {
  const char* name;
  LineTable rows;
  std::vector<std::string> labels;
  bool plate_page;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class PlatesLegendOrPlate : public testing::TestWithParam<ListCase> {};

TEST_P(PlatesLegendOrPlate, ReadsTheRightKindOfPage) {
  const auto plates = plates_of(GetParam().rows);
  std::vector<std::string> labels;
  for (const Plate& p : plates) {
    labels.push_back(p.label);
    EXPECT_EQ(p.plate_page, GetParam().plate_page) << p.label;
  }
  EXPECT_EQ(labels, GetParam().labels);
}

const LineTable kSwapped = {
    {"Figure 3. Days of absence per child and month in both periods.", 0.1f, 0.13f, 0.85f, 0.012f},
    {"Figure 2. Monthly infection episodes per child in both periods.", 0.1f, 0.15f, 0.85f, 0.012f},
};

INSTANTIATE_TEST_SUITE_P(
    pages, PlatesLegendOrPlate,
    testing::Values(
        ListCase{"legend_list", legend_page(kLegendBody), {"Figure 1", "Figure 2"}, false},
        ListCase{"without_heading", kLegendBody, {"Figure 1", "Figure 2"}, false},
        ListCase{"numbers_falling", legend_page(kSwapped), {"Figure 3"}, true},
        // Figures and tables share one rising count.
        ListCase{"table_numbers_continue",
                 with_row(kLegendBody, 4, {"Table 3. Baseline characteristics of the children.", 0.1f, 0.22f, 0.7f,
                                           0.012f}),
                 {"Figure 1", "Figure 2", "Table 3"}, false},
        ListCase{"table_numbers_restart",
                 with_row(kLegendBody, 4, {"Table 1. Baseline characteristics of the children.", 0.1f, 0.22f, 0.7f,
                                           0.012f}),
                 {"Figure 1"}, true},
        // 0.075 apart is under 0.08 although above six line heights; 0.085 is over both.
        ListCase{"gap_under_floor", moved(kLegendBody, 3, 0.182f + 0.075f), {"Figure 1", "Figure 2"}, false},
        ListCase{"gap_too_wide", moved(kLegendBody, 3, 0.182f + 0.085f), {"Figure 1"}, true},
        ListCase{"captions_eight_apart",
                 joined(joined({kLegendBody[0]}, filler(7, 0.15f)),
                        {{"Figure 2. Monthly episodes.", 0.1f, 0.29f, 0.5f, 0.012f}}),
                 {"Figure 1", "Figure 2"}, false},
        ListCase{"captions_nine_apart",
                 joined(joined({kLegendBody[0]}, filler(8, 0.15f)),
                        {{"Figure 2. Monthly episodes.", 0.1f, 0.31f, 0.5f, 0.012f}}),
                 {"Figure 1"}, true},
        ListCase{"mostly_cells",
                 {{"Table 1. Baseline characteristics", 0.1f, 0.13f, 0.6f, 0.012f},
                  {"Age 34 36 0.41", 0.1f, 0.15f, 0.6f, 0.012f},
                  {"Weight 12 13 0.77", 0.1f, 0.17f, 0.6f, 0.012f},
                  {"Table 2. Outcomes by period", 0.1f, 0.19f, 0.6f, 0.012f}},
                 {"Table 1"}, true},
        ListCase{"table_over_running_text",
                 {{"Table 2", 0.1f, 0.13f, 0.2f, 0.012f},
                  {"The centres were allocated at random to four groups of four, which started", 0.1f, 0.15f, 0.9f,
                   0.012f},
                  {"the intervention two, four, six and eight months after the start of the trial.", 0.1f, 0.17f,
                   0.9f, 0.012f}},
                 {"Table 2"}, true},
        ListCase{"no_caption_first", with_row(kSwapped, 0, {"Results of the trial", 0.1f, 0.11f, 0.4f, 0.012f}), {},
                 false},
        ListCase{"only_a_heading", {kLegendHeading, kPageNumber}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Plates, NothingIsReadBeforeTheFirstPage) {
  EXPECT_TRUE(plates_of(legend_page(kLegendBody), kPage + 1).empty());
  EXPECT_EQ(plates_of(legend_page(kLegendBody), kPage - 1).size(), 2u);
}

TEST(Plates, PlatePageBoxCoversCaptionAndTheLinesBelow) {
  const LineTable rows = {
      {"Figure 3. Days of absence per child and month.", 0.12f, 0.10f, 0.7f, 0.012f},
      {"Control period Intervention period", 0.3f, 0.60f, 0.8f, 0.01f},
      {"3", 0.2f, 0.3f, 0.21f, 0.01f},  // axis numbers are no text lines
      kPageNumber,
  };
  const auto plates = plates_of(rows);
  ASSERT_EQ(plates.size(), 1u);
  const Plate& p = plates[0];
  EXPECT_TRUE(p.plate_page);
  EXPECT_EQ(p.caption, "Days of absence per child and month.");
  EXPECT_NEAR(p.l, 0.11f, 1e-6);
  EXPECT_NEAR(p.t, 0.09f, 1e-6);
  EXPECT_NEAR(p.w, 0.8f - 0.12f + 0.02f, 1e-6);
  EXPECT_NEAR(p.h, 0.61f - 0.10f + 0.02f, 1e-6);
}

TEST(Plates, CaptionOnlyPlateTakesTheWholePage) {
  const auto plates = plates_of({{"Figure 3. Days of absence per child and month.", 0.12f, 0.10f, 0.7f, 0.012f},
                                 kPageNumber});
  ASSERT_EQ(plates.size(), 1u);
  const Plate& p = plates[0];
  EXPECT_NEAR(p.l, 0.05f, 1e-6);
  EXPECT_NEAR(p.l + p.w, 0.95f, 1e-6);
  EXPECT_NEAR(p.t, 0.09f, 1e-6);
  EXPECT_NEAR(p.t + p.h, 0.95f, 1e-6);
}

TEST(Plates, BareLabelTakesItsCaptionFromTheLinesBelowUpToATableRow) {
  LineTable rows = {{"Figure 5", 0.1f, 0.10f, 0.2f, 0.012f},
                    {"Rates of infection in the younger chil\x02", 0.1f, 0.12f, 0.7f, 0.012f},
                    {"dren and in the older children.", 0.1f, 0.14f, 0.7f, 0.012f},
                    {"Age 34 36 0.41", 0.1f, 0.16f, 0.5f, 0.012f},
                    {"Text after the row is not caption.", 0.1f, 0.18f, 0.6f, 0.012f}};
  auto plates = plates_of(rows);
  ASSERT_EQ(plates.size(), 1u);
  EXPECT_EQ(plates[0].caption, "Rates of infection in the younger children and in the older children.");
  EXPECT_NEAR(plates[0].h, 0.192f - 0.10f + 0.02f, 1e-6);

  // At most twelve lines, and never into the next caption.
  rows = {{"Figure 5", 0.1f, 0.10f, 0.2f, 0.012f}};
  for (int i = 0; i < 14; ++i)
    rows.push_back({"line " + std::to_string(i + 1) + " of the legend", 0.1f, 0.12f + 0.02f * i, 0.5f, 0.012f});
  plates = plates_of(rows);
  ASSERT_EQ(plates.size(), 1u);
  EXPECT_TRUE(plates[0].caption.ends_with("line 12 of the legend")) << plates[0].caption;
  rows[3].text = "Figure 4. Another caption.";
  plates = plates_of(rows);
  ASSERT_EQ(plates.size(), 1u);
  EXPECT_EQ(plates[0].caption, "line 1 of the legend line 2 of the legend");
}

TEST(Plates, SmallFunctions) {
  EXPECT_EQ(unnumbered("104 Figure 2. Monthly"), "Figure 2. Monthly");
  EXPECT_EQ(unnumbered("  12\tÉtude"), "Étude");
  EXPECT_EQ(unnumbered("12.5 mg daily"), "12.5 mg daily");
  EXPECT_EQ(unnumbered("12345 items"), "12345 items");
  for (const char* f : {"8", " 12 ", "Page 3 of 10", "3 / 10", "The copyright holder", "(PDF only)",
                        "Click here to access/download;Figure;Figure_3.tif", ""})
    EXPECT_TRUE(is_furniture(f)) << f;
  for (const char* t : {"Figure 4", "Table 2. Outcomes", "(see PDF only later)", "0 2 4 6 8 10"})
    EXPECT_FALSE(is_furniture(t)) << t;
  EXPECT_TRUE(is_attachment_stamp("  Click here to view linked References "));
  EXPECT_TRUE(is_attachment_stamp("Figure (TIFF, or EPS only)"));
  EXPECT_FALSE(is_attachment_stamp("click here together"));
}

// Artwork-only pages.

pdf::Artwork art(float image_area, uint32_t paths) { return pdf::Artwork{{}, {}, image_area, paths}; }
ArtworkPage page(std::optional<uint32_t> number, std::optional<char32_t> panel = std::nullopt, float top = 0.04f) {
  return ArtworkPage{kPage, number, panel, top};
}

// Nothing, or exactly the expected page.
void expect_page(const std::vector<ArtworkPage>& pages, const std::optional<ArtworkPage>& expected) {
  if (!expected) {
    EXPECT_TRUE(pages.empty());
    return;
  }
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].page, expected->page);
  EXPECT_EQ(pages[0].number, expected->number);
  EXPECT_EQ(pages[0].panel, expected->panel);
  EXPECT_NEAR(pages[0].top, expected->top, 1e-6);
}

struct ArtworkCase {
  const char* name;
  LineTable rows;
  pdf::Artwork art;
  std::optional<ArtworkPage> expected;
};

void PrintTo(const ArtworkCase& c, std::ostream* os) { *os << c.name; }

class PlatesArtwork : public testing::TestWithParam<ArtworkCase> {};

TEST_P(PlatesArtwork, ReadsTheLabelAndTheTopOfTheArtwork) {
  test::TablePages doc;
  doc.add(kPage, GetParam().rows);
  expect_page(artwork_pages(doc.runs(), kPage, {{kPage - 1, art(1, 100)}, {kPage, GetParam().art}}),
              GetParam().expected);
}

const test::LineRow kFigure4{"Figure 4", 0.1f, 0.1f, 0.2f, 0.012f};

LineTable short_lines(int n) {
  LineTable rows;
  for (int i = 0; i < n; ++i) rows.push_back({"Group " + std::to_string(i + 1), 0.1f, 0.1f + 0.03f * i, 0.3f, 0.012f});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    pages, PlatesArtwork,
    testing::Values(
        ArtworkCase{"few_paths_little_image", {kFigure4}, art(0.03f, 29), std::nullopt},
        ArtworkCase{"image_area", {kFigure4}, art(0.04f, 0), page(4)},
        ArtworkCase{"thirty_paths", {kFigure4}, art(0, 30), page(4)},
        ArtworkCase{"panel", {{"Fig. 2B:", 0.1f, 0.1f, 0.2f, 0.012f}}, art(0, 30), page(2, U'b')},
        ArtworkCase{"margin_number_before_label", {{"212 Figure 7", 0.1f, 0.1f, 0.2f, 0.012f}}, art(0, 30), page(7)},
        ArtworkCase{"later_label_wins", {kFigure4, {"Figure 5c", 0.1f, 0.5f, 0.2f, 0.012f}}, art(0, 30),
                    page(5, U'c')},
        ArtworkCase{"no_text", {}, art(0.5f, 0), page(std::nullopt)},
        ArtworkCase{"axis_labels", {kFigure4, {"0 2 4 6 8 10", 0.1f, 0.8f, 0.6f, 0.01f}}, art(0, 40), page(4)},
        ArtworkCase{"seven_words", {{"Days of absence per child and month", 0.1f, 0.5f, 0.6f, 0.012f}}, art(0, 40),
                    std::nullopt},
        ArtworkCase{"caption_line", {{"Figure 4. Days of absence", 0.1f, 0.1f, 0.6f, 0.012f}}, art(0, 40),
                    std::nullopt},
        ArtworkCase{"twelve_text_lines", short_lines(12), art(0, 40), page(std::nullopt)},
        ArtworkCase{"thirteen_text_lines", short_lines(13), art(0, 40), std::nullopt},
        ArtworkCase{"number_at_the_top", {{"12", 0.49f, 0.05f, 0.51f, 0.012f}, kFigure4}, art(0, 40),
                    page(4, std::nullopt, 0.072f)},
        ArtworkCase{"number_at_the_foot", {kFigure4, {"12", 0.49f, 0.95f, 0.51f, 0.012f}}, art(0, 40), page(4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Plates, ArtworkOfAnotherPageOrBeforeTheFirstPageCountsForNothing) {
  test::TablePages doc;
  doc.add(kPage, {kFigure4});
  EXPECT_TRUE(artwork_pages(doc.runs(), kPage, {{kPage + 1, art(1, 100)}}).empty());
  EXPECT_TRUE(artwork_pages(doc.runs(), kPage, {}).empty());
  EXPECT_TRUE(artwork_pages(doc.runs(), kPage + 1, {{kPage, art(1, 100)}}).empty());
}

// Attachment pages.

struct AttachmentCase {
  const char* name;
  LineTable rows;
  std::optional<ArtworkPage> expected;
};

void PrintTo(const AttachmentCase& c, std::ostream* os) { *os << c.name; }

class PlatesAttachment : public testing::TestWithParam<AttachmentCase> {};

TEST_P(PlatesAttachment, ReadsTheFigureFromTheStamp) {
  test::TablePages doc;
  doc.add(kPage, GetParam().rows);
  expect_page(attachment_pages(doc.runs(), kPage), GetParam().expected);
}

const test::LineRow kStamp{"Click here to access/download;Figure;Figure_3b.tiff", 0.5f, 0.06f, 0.9f, 0.01f};

INSTANTIATE_TEST_SUITE_P(
    pages, PlatesAttachment,
    testing::Values(
        AttachmentCase{"figure_and_panel", {kStamp}, page(3, U'b', 0.08f)},
        AttachmentCase{"with_ordinary_text",
                       {kStamp, {"The centres were allocated at random.", 0.1f, 0.5f, 0.6f, 0.012f}}, std::nullopt},
        AttachmentCase{"with_furniture", {kStamp, {"11", 0.49f, 0.95f, 0.51f, 0.01f}}, page(3, U'b', 0.08f)},
        AttachmentCase{"table_stamp", {{"Click here to access/download;Table;Table1.docx", 0.5f, 0.02f, 0.9f, 0.01f}},
                       page(std::nullopt)},
        AttachmentCase{"name_on_its_own_line",
                       {{"Click here to access/download", 0.5f, 0.06f, 0.9f, 0.01f},
                        {"Supplementary Figure_03.tif", 0.5f, 0.09f, 0.9f, 0.01f}},
                       page(3, std::nullopt, 0.11f)},
        AttachmentCase{"no_stamp", {{"Figure_3.tif", 0.5f, 0.06f, 0.9f, 0.01f}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantorel::native::plates
