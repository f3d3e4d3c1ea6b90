// The display readers on a typeset article: main, Roman and sideways captions, an appendix
// after the references and an image-only page, supplementary captions and mentions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "inspect_tool.h"
#include "native/bibliography/bibliography.h"
#include "native/displays/displays.h"
#include "native/pages.h"
#include "pdf/intake.h"

namespace {

using namespace vantorel;
namespace displays = native::displays;

class DisplaysFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto rendered = pdf::rasterize_bytes_streaming(test::fixture_bytes("appendix-supp.pdf"), 60, 0.1f, {});
    ASSERT_TRUE(rendered.has_value()) << rendered.error();
    images_ = new std::vector<pdf::PageImage>(std::move(*rendered));
  }
  static void TearDownTestSuite() {
    delete images_;
    images_ = nullptr;
  }
  static pages::Runs runs() { return pages::runs_of(*images_); }
  static std::optional<displays::ReferenceStart> references() {
    auto entries = native::bibliography::from_pages(runs());
    if (entries.empty()) return std::nullopt;
    return displays::ReferenceStart{entries.front().page, entries.front().t, entries.front().l};
  }

  static inline std::vector<pdf::PageImage>* images_ = nullptr;
};

TEST_F(DisplaysFixture, CaptionNumbersSetTheAppendixApartPastAnImageOnlyPage) {
  const auto refs = references();
  ASSERT_TRUE(refs.has_value());
  EXPECT_EQ(refs->page, 3u);
  ASSERT_TRUE(pages::runs_on(runs(), 4) != nullptr);
  EXPECT_TRUE(pages::runs_on(runs(), 4)->empty());  // the scanned page between list and appendix

  const auto appendix = displays::appendix_start(runs(), refs);
  ASSERT_TRUE(appendix.has_value());
  EXPECT_EQ(appendix->page, 5u);
  EXPECT_FALSE(appendix->right);

  const auto numbers = displays::caption_numbers(runs(), appendix);
  EXPECT_EQ(numbers.figures, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(numbers.tables, (std::vector<uint32_t>{1, 2, 4}));  // 4 from "TABLE IV.", 2 set sideways
  EXPECT_EQ(numbers.appendix, (std::vector<displays::AppendixItem>{{"figure", 3}, {"figure", 4}}));

  // Without the appendix start its captions count as main figures.
  EXPECT_EQ(displays::caption_numbers(runs(), std::nullopt).figures, (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(DisplaysFixture, SidewaysTableIsOneRotatedCaption) {
  const auto found = displays::rotated(runs());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, "table");
  EXPECT_EQ(found[0].number, 2u);
  EXPECT_EQ(found[0].page, 2u);
  EXPECT_TRUE(found[0].text.starts_with("Table 2. Exercises of the home programme")) << found[0].text;
  EXPECT_LT(found[0].left, found[0].right);
  EXPECT_LT(found[0].top, found[0].bottom);
}

TEST_F(DisplaysFixture, SupplementaryCaptionIsListedOnceWhateverTheCaseOfItsS) {
  const auto items = displays::supplementary_captions(runs());
  ASSERT_EQ(items.size(), 1u);  // the later "Figure S2A." is the same display
  EXPECT_EQ(items[0].kind, "figure");
  EXPECT_EQ(items[0].id, "S2a");
  EXPECT_EQ(items[0].label, "Figure S2a");
  EXPECT_EQ(items[0].page, 3u);
  EXPECT_EQ(items[0].caption,
            "Supplementary Fig. s2a: Dose response of walking speed in patients younger than 80 years.");
  EXPECT_GT(items[0].w, 0.5f);
  EXPECT_GT(items[0].h, 0.0f);
  EXPECT_TRUE(items[0].mentions.empty());
}

TEST_F(DisplaysFixture, MentionsOfMainDisplaysOnly) {
  const auto found = displays::mentions(runs(), references());
  // "Supplementary Figure 3", "Extended Data Fig. 4", "e Table 1", "Fig. 61" and "Table 0"
  // give none; "Figures 2–4" gives figure 2 alone; the captions themselves are no mentions.
  std::vector<uint32_t> figures, tables;
  for (const auto& [n, list] : found.figures) figures.push_back(n);
  for (const auto& [n, list] : found.tables) tables.push_back(n);
  EXPECT_EQ(figures, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(tables, (std::vector<uint32_t>{1, 2, 4}));
  ASSERT_EQ(found.figures.at(1).size(), 1u);
  const auto& see = found.figures.at(1)[0];
  EXPECT_NE(see.snippet.find("(see Figure 1)"), std::string::npos) << see.snippet;
  EXPECT_EQ(see.page, 1u);
  EXPECT_GT(see.w, 0.5f);
  EXPECT_EQ(found.tables.at(1).size(), 1u);  // not the "e Table 1" of the methods
  EXPECT_TRUE(found.supplementary.empty());  // the caption line "Supplementary Fig. s2a:" is no mention
}

TEST_F(DisplaysFixture, InspectPrintsAppendixItemsAndMentions) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  auto out = test::run_inspect("--displays " + test::fixture_path("appendix-supp.pdf"));
  EXPECT_EQ(out.status, 0) << out.text;
  for (const char* expected : {"figures 1 2\n", "tables 1 2 4\n", "\nappendix figure 3\n", "\nappendix figure 4\n",
                               "\nsupplementary figure S2a p3 \"Supplementary Fig. s2a:",
                               "\nrotated table 2 p2 \"Table 2.", "\nmention figure 1 p1 \""})
    EXPECT_NE(out.text.find(expected), std::string::npos) << expected << "\n" << out.text;
}

}  // namespace
