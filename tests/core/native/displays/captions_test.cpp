// Caption numbers, the appendix start and the appendix items on hand-built pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_pages.h"
#include "native/displays/displays.h"

namespace {

using namespace vantorel;
namespace displays = native::displays;
using displays::AppendixItem;
using displays::AppendixStart;
using displays::CaptionHit;
using displays::ReferenceStart;
using Numbers = std::vector<uint32_t>;

struct CaptionCase {
  std::vector<std::string> lines;
  Numbers figures;
  Numbers tables;
  float pitch = test::kRowPitch;
};

TEST(DisplaysCaptionNumbers, LinesThatAreAndAreNotCaptions) {
  const std::vector<CaptionCase> cases = {
      {{"TABLE IV. Baseline characteristics"}, {}, {4}},
      {{"TABLE IIII"}, {}, {4}},  // a symbol not smaller than its right neighbour adds
      {{"TABLE IX Doses by group"}, {}, {9}},
      {{"TABLE XXXI Totals"}, {}, {}},                  // 31 is past the Roman range
      {{"Table IV Baseline characteristics"}, {}, {}},  // mixed case is no Roman caption
      {{"Figure 3 Click here to access/download;Figure;fig3.tif"}, {}, {}},
      {{"12 Fig. 7: Flow of patients"}, {7}, {}},  // a margin line number before the label
      {{"Figure 2 (left) Walking speed"}, {2}, {}},
      {{"Figure \u0663. Arabic-Indic digit"}, {}, {}},  // \d takes it, the number reader does not
      {{"Figure 3. Late", "Figure 1. Early", "Table 2. Doses", "Table 2 (continued)"}, {1, 3}, {2}},
      // A sentence that wraps before the label is no caption.
      {{"The curves of walking speed for the three dose groups are drawn in",
        "Figure 2 (left) against the weeks since the fracture."},
       {},
       {},
       0.016f},
  };
  for (const CaptionCase& c : cases) {
    test::TablePages doc{{1, test::column_of(c.lines, test::kRowHeight, c.pitch)}};
    const auto got = displays::caption_numbers(doc.runs(), std::nullopt);
    EXPECT_EQ(got.figures, c.figures) << c.lines.front();
    EXPECT_EQ(got.tables, c.tables) << c.lines.front();
    EXPECT_TRUE(got.appendix.empty());
  }
}

// Body with Figures 1-2 and Table 1 on page 1, the reference list on page 2, pages 3 and
// 4 without text (scans), and the appendix on page 5.
class DisplaysAppendix : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.add(1, test::column_of({"Figure 1. Patients", "Figure 2. Speed", "Table 1. Baseline"}));
    doc_.add(2, test::column_of({"References", "1. Hale S. Home exercise. Rehabil Rep. 2019;8:33-40."}));
    doc_.add(3, {});
    runs_ = doc_.runs();
    runs_.push_back({4, nullptr});
  }
  // The appendix page with the given lines; then the caption numbers with the appendix start found.
  displays::CaptionNumbers with_appendix(const std::vector<std::string>& lines, float height = test::kRowHeight) {
    appendix_page_ = test::runs_of_table(test::column_of(lines, height));
    pages::Runs all = runs_;
    all.push_back({5, &appendix_page_});
    start_ = displays::appendix_start(all, kList);
    return displays::caption_numbers(all, start_);
  }

  static constexpr ReferenceStart kList{2, test::row_top(1), 0.1f};
  test::TablePages doc_;
  pages::Runs runs_;
  std::vector<pdf::TextRun> appendix_page_;
  std::optional<AppendixStart> start_;
};

TEST_F(DisplaysAppendix, HeadingAfterPagesWithoutLinesSetsLaterNumbersApart) {
  const auto got = with_appendix({"Appendix B: Questionnaire", "Figure 3. Grip", "Table 2. Pain", "Figure 4. Sleep"});
  ASSERT_TRUE(start_.has_value());
  EXPECT_EQ(start_->page, 5u);
  EXPECT_FALSE(start_->right);
  EXPECT_FLOAT_EQ(start_->top, test::row_top(0));
  EXPECT_EQ(got.figures, (Numbers{1, 2}));
  EXPECT_EQ(got.tables, (Numbers{1}));
  // Figures first, then tables, each in caption order.
  EXPECT_EQ(got.appendix, (std::vector<AppendixItem>{{"figure", 3}, {"figure", 4}, {"table", 2}}));
}

TEST_F(DisplaysAppendix, RestartedNumberingGivesNoItems) {
  const auto got = with_appendix({"Appendix", "Figure 1. Grip", "Figure 2. Sleep"});
  ASSERT_TRUE(start_.has_value());
  EXPECT_TRUE(got.appendix.empty());
  EXPECT_EQ(got.figures, (Numbers{1, 2}));
}

TEST_F(DisplaysAppendix, NoReferenceListNoAppendix) {
  appendix_page_ = test::runs_of_table(test::column_of({"Appendix", "Figure 3. Grip"}));
  pages::Runs all = runs_;
  all.push_back({5, &appendix_page_});
  EXPECT_FALSE(displays::appendix_start(all, std::nullopt).has_value());
}

TEST_F(DisplaysAppendix, HeadingsThatOpenAnAppendix) {
  const std::string filler = "Further details of the trial are given below.";
  struct Case {
    std::vector<std::string> lines;
    float height;
    bool opens;
  };
  const std::vector<Case> cases = {
      {{"Supplementary Appendix 2 - Forms"}, test::kRowHeight, true},
      {{"Appendices"}, test::kRowHeight, true},
      {{"Appendix: the thirteen words of this line make it far too long indeed"}, test::kRowHeight, false},
      // A letter heading needs the larger type or an "A.1" subhead within six lines.
      {{"A Questionnaire items", filler}, test::kRowHeight, false},
      {{"A Questionnaire items", filler, filler, filler, filler, filler, "A.1 Recruitment"}, test::kRowHeight, true},
      {{"A Questionnaire items", filler, filler, filler, filler, filler, filler, "A.1 Recruitment"},
       test::kRowHeight,
       false},
  };
  for (const Case& c : cases) {
    with_appendix(c.lines, c.height);
    EXPECT_EQ(start_.has_value(), c.opens) << c.lines.front();
  }
}

TEST_F(DisplaysAppendix, LetterHeadingInLargerTypeThanThePage) {
  // One tall heading among small lines: the page's median stays the small height.
  test::LineTable rows = test::column_of({"A Questionnaire items", "Item one.", "Item two.", "Item three."});
  rows[0].h = 0.014f;  // at least 1.2 x 0.011
  appendix_page_ = test::runs_of_table(rows);
  pages::Runs all = runs_;
  all.push_back({5, &appendix_page_});
  const auto start = displays::appendix_start(all, kList);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->page, 5u);
}

TEST(DisplaysAppendixStart, OnTheListsPageOnlyTheTextAfterTheStartIsRead) {
  struct Case {
    ReferenceStart list;
    bool heading_left;
    size_t heading_row;
    bool found;
  };
  const float left = 0.08f, right = 0.54f;
  const std::vector<Case> cases = {
      {{1, test::row_top(8), right}, false, 12, true},  // below the start, its side
      {{1, test::row_top(8), right}, false, 4, false},  // above it
      {{1, test::row_top(8), right}, true, 15, false},  // the left column comes before a right-hand start
      {{1, test::row_top(8), left}, true, 12, true},   {{1, test::row_top(8), left}, true, 4, false},
      {{1, test::row_top(8), left}, false, 2, true},  // the whole right column follows a left-hand start
  };
  for (const Case& c : cases) {
    std::map<size_t, std::string> at{{c.heading_row, "Appendix"}};
    test::TablePages doc{{1, c.heading_left ? test::two_columns(at, {}) : test::two_columns({}, at)}};
    const auto start = displays::appendix_start(doc.runs(), c.list);
    ASSERT_EQ(start.has_value(), c.found) << c.list.left << " " << c.heading_left << " " << c.heading_row;
    if (!start) continue;
    EXPECT_EQ(start->right, !c.heading_left);
    EXPECT_FLOAT_EQ(start->top, test::row_top(c.heading_row));
  }
}

TEST(DisplaysAppendixItems, WhichHitsLieAfterTheAppendix) {
  const CaptionHit f1{"figure", 1, 1, 0.1f, 0.2f}, t1{"table", 1, 1, 0.1f, 0.4f};
  struct Case {
    const char* name;
    AppendixStart start;
    std::vector<CaptionHit> later;
    std::vector<AppendixItem> items;
  };
  const std::vector<Case> cases = {
      {"later pages",
       {3, false, 0.1f},
       {{"figure", 2, 3, 0.1f, 0.5f}, {"table", 2, 4, 0.1f, 0.2f}},
       {{"figure", 2}, {"table", 2}}},
      {"right-hand appendix, left-hand hit is before", {3, true, 0.5f}, {{"figure", 2, 3, 0.1f, 0.8f}}, {}},
      {"same side, above or at the heading", {3, true, 0.5f}, {{"figure", 2, 3, 0.6f, 0.5f}}, {}},
      {"same side, below", {3, true, 0.5f}, {{"figure", 2, 3, 0.6f, 0.51f}}, {{"figure", 2}}},
      {"left-hand appendix, right-hand hit is after",
       {3, false, 0.5f},
       {{"figure", 2, 3, 0.6f, 0.1f}},
       {{"figure", 2}}},
      {"numbers not above the main ones", {3, false, 0.1f}, {{"figure", 1, 3, 0.1f, 0.5f}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<CaptionHit> hits{f1, t1};
    hits.insert(hits.end(), c.later.begin(), c.later.end());
    EXPECT_EQ(displays::appendix_items(hits, c.start), c.items) << c.name;
  }
  // No figure before the appendix: its figures stay main ones.
  const std::vector<CaptionHit> only_after{{"figure", 5, 4, 0.1f, 0.3f}};
  EXPECT_TRUE(displays::appendix_items(only_after, AppendixStart{3, false, 0.1f}).empty());
  EXPECT_TRUE(displays::appendix_items(std::vector<CaptionHit>{f1}, std::nullopt).empty());
}

}  // namespace
