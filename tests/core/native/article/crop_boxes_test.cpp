// Caption blocks of a page and the artwork boxes that can belong to a display item.
#include <gtest/gtest.h>

#include <vector>

#include "line_table.h"
#include "native/article/view_measures.h"

namespace vantorel::native::article {
namespace {

using test::LineTable;

std::vector<lines::Line> lines_with_columns(const LineTable& rows, const std::vector<uint8_t>& columns) {
  std::vector<lines::Line> lines = test::lines_of_table(1, rows);
  for (size_t i = 0; i < lines.size(); ++i) lines[i].column = columns[i];
  return lines;
}

TEST(CropBoxes, CaptionBlocksExtendOverCloseLinesOfTheSameColumnAndSize) {
  const LineTable rows = {
      {"Figure 1. Flow of patients", 0.1f, 0.50f, 0.45f, 0.010f},  // 0: opens
      {"through the study", 0.1f, 0.52f, 0.45f, 0.0111f},           // 1: within 12 %
      {"and its arms", 0.1f, 0.544f, 0.45f, 0.010f},                 // 2: 0.024 below
      {"far below", 0.1f, 0.60f, 0.45f, 0.010f},                     // 3: too far
      {"Table 1. Baseline", 0.1f, 0.70f, 0.45f, 0.010f},             // 4: opens
      {"other column", 0.55f, 0.71f, 0.9f, 0.010f},                  // 5: column 1
      {"Table 2. Outcomes", 0.1f, 0.80f, 0.45f, 0.010f},             // 6: opens
      {"Table 3. Next caption", 0.1f, 0.81f, 0.45f, 0.010f},         // 7: a caption start opens its own
      {"larger type", 0.1f, 0.82f, 0.45f, 0.0115f},                  // 8: more than 12 % taller
      {"Figure 4. Rising", 0.1f, 0.90f, 0.45f, 0.010f},              // 9: opens
      {"above it", 0.1f, 0.89f, 0.45f, 0.010f},                      // 10: not lower
  };
  const auto lines = lines_with_columns(rows, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
  const std::vector<CaptionBlock> blocks = caption_blocks(lines, {});
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_FLOAT_EQ(blocks[0].top, 0.50f);
  EXPECT_FLOAT_EQ(blocks[0].bottom, 0.554f);
  EXPECT_FLOAT_EQ(blocks[1].bottom, 0.71f);
  EXPECT_FLOAT_EQ(blocks[2].bottom, 0.81f);
  EXPECT_FLOAT_EQ(blocks[3].top, 0.81f);
  EXPECT_FLOAT_EQ(blocks[3].bottom, 0.82f);
  EXPECT_FLOAT_EQ(blocks[4].bottom, 0.91f);

  const auto skipped = caption_blocks(lines, {0, 4});
  ASSERT_EQ(skipped.size(), 4u);
  EXPECT_FLOAT_EQ(skipped[0].top, 0.70f);
  EXPECT_EQ(caption_line_tops(lines, {0, 4}), (std::vector<float>{0.70f, 0.80f, 0.81f, 0.90f}));
}

TEST(CropBoxes, MarginBoxesAreSkipped) {
  struct Case {
    Box box;
    bool kept;
  };
  const float ct = 0.40f, cb = 0.45f;  // the caption above the boxes
  for (const Case& c : {Case{{0.1f, 0.93f, 0.9f, 0.97f}, false},   // thin, in the foot margin
                        Case{{0.1f, 0.50f, 0.9f, 0.54f}, true},    // the same box mid-page
                        Case{{0.1f, 0.955f, 0.9f, 0.99f}, false},  // starts in the foot
                        Case{{0.1f, 0.00f, 0.9f, 0.045f}, false},  // ends in the head
                        Case{{0.1f, 0.03f, 0.9f, 0.075f}, false},  // thin, in the head margin
                        Case{{0.1f, 0.03f, 0.9f, 0.085f}, true}}) {
    const auto kept = crop_boxes(std::vector<Box>{c.box}, ct, cb, {});
    ASSERT_EQ(kept.size(), c.kept ? 1u : 0u) << c.box.top;
    if (c.kept) {
      EXPECT_FLOAT_EQ(kept[0].top, c.box.top);
      EXPECT_FLOAT_EQ(kept[0].bottom, c.box.bottom);
    }
  }
}

TEST(CropBoxes, BoxesStopAboveTheirCaptionAndClearOtherCaptions) {
  const float ct = 0.60f, cb = 0.64f;
  // A drawing reaching past its own caption top ends just above it.
  auto kept = crop_boxes(std::vector<Box>{{0.1f, 0.20f, 0.9f, 0.62f}}, ct, cb, {});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_FLOAT_EQ(kept[0].bottom, ct - 0.004f);

  // A box spanning another caption above the item's caption starts below it, and one
  // spanning a caption below the item's ends above it: each block trims the box left
  // by the blocks before it.
  const std::vector<CaptionBlock> others = {{0.10f, 0.15f}, {0.80f, 0.85f}};
  kept = crop_boxes(std::vector<Box>{{0.1f, 0.05f, 0.9f, 0.58f}, {0.1f, 0.66f, 0.9f, 0.95f}}, ct, cb, others);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_FLOAT_EQ(kept[0].top, 0.154f);
  EXPECT_FLOAT_EQ(kept[0].bottom, 0.58f);
  EXPECT_FLOAT_EQ(kept[1].top, 0.66f);
  EXPECT_FLOAT_EQ(kept[1].bottom, 0.796f);

  // Too little left after trimming.
  EXPECT_TRUE(crop_boxes(std::vector<Box>{{0.1f, 0.12f, 0.9f, 0.17f}}, ct, cb, others).empty());
}

TEST(CropBoxes, ABoxTouchingAnotherCaptionMustAlsoTouchItsOwn) {
  const std::vector<CaptionBlock> others = {{0.30f, 0.35f}};
  // Its top within 0.03 of the other block's bottom, far from the item's caption.
  EXPECT_TRUE(crop_boxes(std::vector<Box>{{0.1f, 0.37f, 0.9f, 0.50f}}, 0.70f, 0.74f, others).empty());
  // The same box with the item's caption right below it.
  EXPECT_EQ(crop_boxes(std::vector<Box>{{0.1f, 0.37f, 0.9f, 0.50f}}, 0.53f, 0.57f, others).size(), 1u);
  // Its bottom 0 to 0.06 above another block's top, its top just under the item's caption.
  EXPECT_EQ(crop_boxes(std::vector<Box>{{0.1f, 0.12f, 0.9f, 0.26f}}, 0.05f, 0.10f, others).size(), 1u);
  EXPECT_TRUE(crop_boxes(std::vector<Box>{{0.1f, 0.17f, 0.9f, 0.26f}}, 0.05f, 0.10f, others).empty());
}

}  // namespace
}  // namespace vantorel::native::article
