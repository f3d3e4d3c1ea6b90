// The rules of the heading signals over hand-made records: bold names, baseline lines, bold
// lines, line fonts, drawing boxes, marks, merged regions and link rectangles.
#include <gtest/gtest.h>

#include <cmath>

#include "pdf/signals_rules.h"

namespace pdf = vantorel::pdf;
using pdf::Box;
using pdf::ScanChar;
using pdf::SizeOf;

namespace {

// One character per code point of `text`, all on one baseline in one font.
std::vector<ScanChar> chars(std::u32string_view text, const std::string& font, double baseline = 700,
                            double size = 10) {
  std::vector<ScanChar> out;
  for (char32_t c : text) out.push_back({c, baseline, size, size, font});
  return out;
}

std::vector<ScanChar> operator+(std::vector<ScanChar> a, const std::vector<ScanChar>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

::testing::AssertionResult near_box(const Box& got, const Box& want) {
  const float g[] = {got.left, got.top, got.right, got.bottom}, w[] = {want.left, want.top, want.right, want.bottom};
  for (int i = 0; i < 4; ++i)
    if (std::fabs(g[i] - w[i]) > 1e-5f)
      return ::testing::AssertionFailure()
             << "got {" << g[0] << ", " << g[1] << ", " << g[2] << ", " << g[3] << "}, want {" << w[0] << ", " << w[1]
             << ", " << w[2] << ", " << w[3] << "}";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(heading_signals_rules, BoldFontNames) {
  struct Case {
    const char* font;
    bool bold;
  } cases[] = {
      {"ABCDEF+Helvetica-Bold", true},
      {"MinionPro-Semibold", true},
      {"Arial-BLACK", true},
      {"NimbusSans-BOLDITALIC", true},
      {"Foo-B", true},
      {"Times-b", true},
      {"Times-Roman", false},
      {"Times-Italic", false},
      {"CMBX10", false},
      {"HelveticaNeueLTStd-Bd", false},
      {"Foo-Bx", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf::is_bold_font(c.font), c.bold) << c.font;
}

TEST(heading_signals_rules, LinesBreakWhenTheBaselineMovesMoreThanSixTenthsOfTheSize) {
  auto with = [](std::initializer_list<std::pair<double, double>> baseline_and_size) {
    std::vector<ScanChar> out;
    for (auto [baseline, size] : baseline_and_size) out.push_back({U'a', baseline, size, 99, "F"});
    return pdf::baseline_lines(out, SizeOf::font);
  };
  using Lines = std::vector<std::pair<size_t, size_t>>;
  EXPECT_EQ(with({{700, 10}, {706, 10}}), (Lines{{0, 2}}));             // exactly 0.6 × 10 stays
  EXPECT_EQ(with({{700, 10}, {706.01, 10}}), (Lines{{0, 1}, {1, 2}}));  // a larger jump breaks
  EXPECT_EQ(with({{0, 0.5}, {0.6, 0.5}}), (Lines{{0, 2}}));             // below 1 pt, 1 pt is the measure
  EXPECT_EQ(with({{0, 0.5}, {0.61, 0.5}}), (Lines{{0, 1}, {1, 2}}));
  EXPECT_EQ(with({{700, 10}, {690, 20}, {700, 10}}), (Lines{{0, 2}, {2, 3}}));  // the size of the character that moves
  EXPECT_EQ(with({}), Lines{});
  // The line fonts measure by the effective size.
  std::vector<ScanChar> scaled = {{U'a', 700, 1, 10, "F"}, {U'b', 705, 1, 10, "F"}};
  EXPECT_EQ(pdf::baseline_lines(scaled, SizeOf::effective), (Lines{{0, 2}}));
  EXPECT_EQ(pdf::baseline_lines(scaled, SizeOf::font), (Lines{{0, 1}, {1, 2}}));
}

// A line and the text a rule takes from it.
struct TextCase {
  const char* what;
  std::vector<ScanChar> line;
  std::optional<std::string> want;
};

const std::string kBold = "XYZABC+Times-Bold", kRoman = "Times-Roman";

TEST(heading_signals_rules, BoldLines) {
  const TextCase cases[] = {
      {"one bold word", chars(U"Methods", kBold), "Methods"},
      {"white space is not counted and collapses", chars(U"  1 ", kRoman) + chars(U"Int\u00A0ro", kBold), "1 Int ro"},
      {"three characters", chars(U"Abc", kBold), "Abc"},
      {"two characters", chars(U"Ab", kBold), std::nullopt},
      {"one letter", chars(U"A", kBold), std::nullopt},
      {"ten words", chars(U"a b c d e f g h i j", kBold), "a b c d e f g h i j"},
      {"eleven words", chars(U"a b c d e f g h i j k", kBold), std::nullopt},
      {"three of five bold", chars(U"abc", kBold) + chars(U"de", kRoman), "abcde"},
      {"half bold", chars(U"abc", kBold) + chars(U"def", kRoman), std::nullopt},
      {"white space only", chars(U"   ", kBold), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf::bold_line(c.line), c.want) << c.what;
}

TEST(heading_signals_rules, BoldStarts) {
  const TextCase cases[] = {
      {"a bold head with its stop", chars(U"Cloning  of X.", kBold) + chars(U" A fragment", kRoman), "Cloning of X."},
      {"a stop in the body type is taken in", chars(U"Enzyme assay", kBold) + chars(U". The", kRoman), "Enzyme assay."},
      {"no stop ends the bold words", chars(U"Enzyme assay", kBold) + chars(U" in the", kRoman), std::nullopt},
      {"a roman start", chars(U"The ", kRoman) + chars(U"Assay.", kBold) + chars(U" We", kRoman), std::nullopt},
      {"nothing but digits after it", chars(U"Table 1.", kBold) + chars(U" 12", kRoman), std::nullopt},
      {"a line in bold throughout", chars(U"Enzyme assay. The test", kBold), std::nullopt},
      {"two characters", chars(U"A.", kBold) + chars(U" The", kRoman), std::nullopt},
      {"thirteen words", chars(U"a b c d e f g h i j k l m.", kBold) + chars(U" The", kRoman), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pdf::bold_start(c.line), c.want) << c.what;
}

TEST(heading_signals_rules, LineFontsTakeTheDominantKey) {
  auto line = [](std::initializer_list<std::tuple<std::u32string_view, std::string, double>> pieces) {
    std::vector<ScanChar> out;
    for (auto& [text, font, size] : pieces)
      for (char32_t c : text) out.push_back({c, 700, 1, size, font});
    return out;
  };
  struct Case {
    const char* what;
    std::vector<ScanChar> line;
    std::string text, font;
    float size;
    bool bold;
  } cases[] = {
      {"most characters", line({{U"ab ", "A-Bold", 12}, {U"cde", "B", 10}}), "ab cde", "B", 10.0f, false},
      {"a tie goes to the greater font name", line({{U"abc", "B", 10}, {U"def", "A", 10}}), "abcdef", "B", 10.0f,
       false},
      {"then to the greater size", line({{U"abc", "A", 10}, {U"def", "A", 12}}), "abcdef", "A", 12.0f, false},
      {"sizes in tenths, halves away from zero", line({{U"ab", "F", 10.25}}), "ab", "F", 10.3f, false},
      {"sizes that round together are one key", line({{U"ab", "F", 9.96}, {U"c", "G", 10.0}, {U"d", "F", 10.04}}),
       "abcd", "F", 10.0f, false},
      {"a negative size is 0", line({{U"ab", "F", -12}}), "ab", "F", 0.0f, false},
      {"bold by the dominant name", line({{U"Results", "Arial-Black", 11}}), "Results", "Arial-Black", 11.0f, true},
      {"no font name", line({{U"x", "", 8}}), "x", "", 8.0f, false},
      {"subsets of one face count together, without their tag",
       line({{U"ab", "KZWDEY+Cambria", 10}, {U"cde", "Cambria-Italic", 10}, {U"fg", "Cambria", 10}}), "abcdefg",
       "Cambria", 10.0f, false},
      {"a tag is six capitals", line({{U"ab", "KZWDEy+Cambria", 10}, {U"c", "KZWDE+Cambria", 10}}), "abc",
       "KZWDEy+Cambria", 10.0f, false},
  };
  for (const auto& c : cases) {
    auto got = pdf::line_font(c.line);
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(got->text, c.text) << c.what;
    EXPECT_EQ(got->font, c.font) << c.what;
    EXPECT_EQ(got->size, c.size) << c.what;
    EXPECT_EQ(got->bold, c.bold) << c.what;
  }
  EXPECT_FALSE(pdf::line_font(line({{U" \t\u3000", "F", 10}})));
  EXPECT_FALSE(pdf::line_font({}));
}

TEST(heading_signals_rules, DrawingBoxesOnTheDisplayedPage) {
  // A 100 × 50 pt extent near the bottom left of a 600 × 800 pt portrait page, 10 pt in and up.
  const pdf::Extent e{10, 10, 110, 60};
  struct Case {
    uint8_t rotation;
    float width, height;  // the displayed page
    Box want;
  } cases[] = {
      {0, 600, 800, {10.f / 600, 740.f / 800, 110.f / 600, 790.f / 800}},
      // A quarter turn shows the unrotated bottom left at the top left.
      {1, 800, 600, {10.f / 800, 10.f / 600, 60.f / 800, 110.f / 600}},
      {2, 600, 800, {490.f / 600, 10.f / 800, 590.f / 600, 60.f / 800}},
      {3, 800, 600, {740.f / 800, 490.f / 600, 790.f / 800, 590.f / 600}},
  };
  for (const auto& c : cases) {
    auto box = pdf::displayed_box(e, c.width, c.height, c.rotation);
    ASSERT_TRUE(box) << int(c.rotation);
    EXPECT_TRUE(near_box(*box, c.want)) << "rotation " << int(c.rotation);
  }
  // Off the page it is clamped; a point has no box; a line keeps one of its two sides.
  EXPECT_TRUE(near_box(*pdf::displayed_box({-50, 700, 700, 900}, 600, 800, 0), {0, 0, 1, 0.25f}));
  EXPECT_FALSE(pdf::displayed_box({5, 5, 5, 5}, 600, 800, 0));
  EXPECT_TRUE(near_box(*pdf::displayed_box({0, 400, 600, 400}, 600, 800, 0), {0, 0.5f, 1, 0.5f}));
  // A page without size counts as 1 pt square.
  EXPECT_TRUE(near_box(*pdf::displayed_box({0, 0, 0.5f, 0.5f}, 0, NAN, 0), {0, 0.5f, 0.5f, 1}));
}

TEST(heading_signals_rules, SmallMarks) {
  struct Case {
    Box box;
    bool mark;
  } cases[] = {
      {{0.5f, 0.5f, 0.52f, 0.51f}, true},     // a small glyph-like drawing
      {{0.5f, 0.5f, 0.525f, 0.515f}, true},   // at both limits
      {{0.5f, 0.5f, 0.53f, 0.51f}, false},    // too wide
      {{0.5f, 0.5f, 0.51f, 0.52f}, false},    // too high
      {{0.5f, 0.5f, 0.5f, 0.503f}, true},     // a short vertical tick
      {{0.5f, 0.5f, 0.501f, 0.501f}, false},  // a dot
  };
  for (const auto& c : cases) EXPECT_EQ(pdf::is_mark(c.box), c.mark) << c.box.left << " " << c.box.right;
}

TEST(heading_signals_rules, RegionsMergeTouchingBoxes) {
  using Boxes = std::vector<Box>;
  const Box a{0.1f, 0.1f, 0.3f, 0.3f};
  // 0.01 apart touch, 0.013 apart do not, on either axis.
  EXPECT_EQ(pdf::merge_regions(Boxes{a, {0.31f, 0.1f, 0.5f, 0.3f}}), (Boxes{{0.1f, 0.1f, 0.5f, 0.3f}}));
  EXPECT_EQ(pdf::merge_regions(Boxes{a, {0.313f, 0.1f, 0.5f, 0.3f}}).size(), 2u);
  EXPECT_EQ(pdf::merge_regions(Boxes{a, {0.1f, 0.31f, 0.3f, 0.5f}}).size(), 1u);
  EXPECT_EQ(pdf::merge_regions(Boxes{a, {0.1f, 0.313f, 0.3f, 0.5f}}).size(), 2u);
  // Rules and hairlines never form or join a region, nor does a page-sized background.
  EXPECT_EQ(pdf::merge_regions(Boxes{{0.1f, 0.5f, 0.9f, 0.501f}}), Boxes{});
  EXPECT_EQ(pdf::merge_regions(Boxes{a, {0.3f, 0.2f, 0.32f, 0.2005f}, {0.32f, 0.1f, 0.5f, 0.3f}}).size(), 2u);
  EXPECT_EQ(pdf::merge_regions(Boxes{{0, 0, 1, 0.95f}}), Boxes{});
  // Regions below 0.05 × 0.03 are dropped after merging.
  EXPECT_EQ(pdf::merge_regions(Boxes{{0.1f, 0.1f, 0.149f, 0.2f}, {0.5f, 0.5f, 0.6f, 0.529f}}), Boxes{});
  EXPECT_EQ(pdf::merge_regions(Boxes{{0.1f, 0.1f, 0.13f, 0.2f}, {0.135f, 0.1f, 0.16f, 0.2f}}),
            (Boxes{{0.1f, 0.1f, 0.16f, 0.2f}}));
}

TEST(heading_signals_rules, RegionMergeRestartsAndKeepsTheSwapOrder) {
  using Boxes = std::vector<Box>;
  // The last box touches only the second region; grown by it, it reaches the first, which the
  // search finds because it starts again from the first region.
  const Boxes chain = {{0.1f, 0.1f, 0.2f, 0.2f}, {0.3f, 0.15f, 0.4f, 0.5f}, {0.15f, 0.45f, 0.35f, 0.55f}};
  EXPECT_EQ(pdf::merge_regions(chain), (Boxes{{0.1f, 0.1f, 0.4f, 0.55f}}));
  // A merged region leaves its place to the last one and comes back at the end; the final order
  // is by top, equal tops in list order: here the untouched right region comes first.
  const Boxes swapped = {{0.1f, 0.1f, 0.2f, 0.2f},  // left, merged by the last box below
                         {0.4f, 0.6f, 0.5f, 0.7f},  // lower
                         {0.7f, 0.1f, 0.8f, 0.2f},  // right, moved into the left one's place
                         {0.15f, 0.1f, 0.25f, 0.2f}};
  EXPECT_EQ(pdf::merge_regions(swapped),
            (Boxes{{0.7f, 0.1f, 0.8f, 0.2f}, {0.1f, 0.1f, 0.25f, 0.2f}, {0.4f, 0.6f, 0.5f, 0.7f}}));
}

TEST(heading_signals_rules, RegionsLookAtTheFirst20000BoxesOnly) {
  std::vector<Box> boxes(20000, Box{0.5f, 0.5f, 0.5005f, 0.5005f});  // too small to take part
  boxes.push_back({0.1f, 0.1f, 0.4f, 0.4f});
  EXPECT_TRUE(pdf::merge_regions(boxes).empty());
  boxes.erase(boxes.begin());
  EXPECT_EQ(pdf::merge_regions(boxes).size(), 1u);
}

TEST(heading_signals_rules, ArtworkOfAPage) {
  using Kind = pdf::DrawnObject::Kind;
  const float W = 600, H = 800;
  // Only text (no drawn objects), or only forms: no record.
  EXPECT_FALSE(pdf::artwork_of({}, W, H, 0));
  EXPECT_FALSE(pdf::artwork_of(std::vector<pdf::DrawnObject>{{Kind::form, pdf::Extent{0, 0, 300, 400}}}, W, H, 0));
  // One hairline rule: a record with one path and no region.
  auto rule = pdf::artwork_of(std::vector<pdf::DrawnObject>{{Kind::path, pdf::Extent{72, 400, 528, 400.2f}}}, W, H, 0);
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->paths, 1u);
  EXPECT_TRUE(rule->regions.empty());
  EXPECT_TRUE(rule->marks.empty());
  // A path is counted even when its bounds cannot be read.
  auto unread = pdf::artwork_of(std::vector<pdf::DrawnObject>{{Kind::path, std::nullopt}}, W, H, 0);
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->paths, 1u);
  // Images add their share of the page, at most all of it; an image without area adds nothing.
  const std::vector<pdf::DrawnObject> images = {{Kind::image, pdf::Extent{0, 0, 300, 400}},
                                                {Kind::image, pdf::Extent{100, 100, 100, 500}}};
  auto quarter = pdf::artwork_of(images, W, H, 0);
  ASSERT_TRUE(quarter);
  EXPECT_FLOAT_EQ(quarter->image_area, 0.25f);
  EXPECT_EQ(quarter->paths, 0u);
  ASSERT_EQ(quarter->regions.size(), 1u);
  EXPECT_TRUE(near_box(quarter->regions[0], {0, 0.5f, 0.5f, 1}));
  EXPECT_FALSE(pdf::artwork_of(std::vector<pdf::DrawnObject>{images[1]}, W, H, 0));
  auto full = pdf::artwork_of(std::vector<pdf::DrawnObject>(5, {Kind::image, pdf::Extent{0, 0, 600, 800}}), W, H, 0);
  EXPECT_EQ(full->image_area, 1.0f);
  // Small drawings are marks, in object order, at most 2000.
  std::vector<pdf::DrawnObject> ticks;
  for (int i = 0; i < 2100; ++i)
    ticks.push_back({Kind::path, pdf::Extent{float(i % 500), 100, float(i % 500) + 3, 103}});
  auto marked = pdf::artwork_of(ticks, W, H, 0);
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->paths, 2100u);
  ASSERT_EQ(marked->marks.size(), 2000u);
  EXPECT_TRUE(near_box(marked->marks[1], {1.f / W, 697.f / H, 4.f / W, 700.f / H}));
}

TEST(heading_signals_rules, LinkRectanglesAreNeitherClampedNorTurned) {
  auto b = pdf::link_box(60, 760, 180, 748, 600, 800);
  EXPECT_FLOAT_EQ(b.l, 0.1f);
  EXPECT_FLOAT_EQ(b.t, 0.05f);
  EXPECT_FLOAT_EQ(b.w, 0.2f);
  EXPECT_FLOAT_EQ(b.h, 0.015f);
  auto above = pdf::link_box(-60, 880, 30, 800, 600, 800);  // above the top and left of the page
  EXPECT_FLOAT_EQ(above.l, -0.1f);
  EXPECT_FLOAT_EQ(above.t, -0.1f);
  EXPECT_FLOAT_EQ(above.h, 0.1f);
  // Corners named the other way round give the same rectangle.
  auto reversed = pdf::link_box(180, 748, 60, 760, 600, 800);
  EXPECT_FLOAT_EQ(reversed.l, b.l);
  EXPECT_FLOAT_EQ(reversed.t, b.t);
  EXPECT_FLOAT_EQ(reversed.w, b.w);
  EXPECT_FLOAT_EQ(reversed.h, b.h);
}
