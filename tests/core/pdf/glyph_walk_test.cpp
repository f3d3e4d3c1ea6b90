#include <gtest/gtest.h>

#include <numbers>

#include "pdf/words.h"

using vantorel::pdf::Glyph;
using vantorel::pdf::TextRun;
using vantorel::pdf::words_of_glyphs;

namespace {

constexpr float kRight = std::numbers::pi_v<float> / 2;

// A glyph on a 100 x 100 pt page: left edge, bottom, width and height in points.
Glyph glyph(char32_t c, float left, float bottom = 50, float width = 5, float height = 10, double size = 10) {
  return Glyph{c, vantorel::pdf::PageBox{left, left + width, bottom, bottom + height}, 0, size, 1};
}

std::vector<std::string> words(const std::vector<Glyph>& glyphs, uint8_t rotation = 0) {
  std::vector<std::string> out;
  for (const auto& run : words_of_glyphs(glyphs, rotation, 100, 100)) out.push_back(run.text);
  return out;
}

using Words = std::vector<std::string>;

}  // namespace

TEST(word_runs, JoinTest) {
  auto sized = [](char32_t c, float left, double size, float d = 1) {
    Glyph g = glyph(c, left, 50, 5, 10, size);
    g.matrix_d = d;
    return g;
  };
  struct Case {
    const char* what;
    std::vector<Glyph> glyphs;
    Words want;
  } cases[] = {
      {"gap of 0.2 h", {glyph('a', 10), glyph('b', 17)}, {"ab"}},
      {"gap of 0.3 h", {glyph('a', 10), glyph('b', 18)}, {"a", "b"}},
      {"overlapping", {glyph('a', 10), glyph('b', 13)}, {"ab"}},
      {"jumps back", {glyph('a', 10), glyph('b', 9)}, {"a", "b"}},
      {"next line", {glyph('a', 10), glyph('b', 15, 43)}, {"a", "b"}},
      {"same line, raised", {glyph('a', 10), glyph('b', 15, 45)}, {"ab"}},
      {"size 9 % larger", {sized('a', 10, 10), sized('b', 15, 10.9)}, {"ab"}},
      {"size 15 % larger", {sized('a', 10, 10), sized('b', 15, 11.5)}, {"a", "b"}},
      {"effective size differs", {sized('a', 10, 10, 1), sized('b', 15, 10, 1.5f)}, {"a", "b"}},
      {"effective size unknown", {sized('a', 10, 10, 1), sized('b', 15, 10, 0)}, {"ab"}},
      {"no size, heights agree", {glyph('a', 10, 50, 5, 10, 0), glyph('b', 15, 50, 5, 12, 0)}, {"ab"}},
      {"no size, heights differ", {glyph('a', 10, 50, 5, 10, 0), glyph('b', 15, 50, 5, 13, 0)}, {"a", "b"}},
      // The previous size is the last glyph's even when it started a new word.
      {"sizes kept across words", {sized('a', 10, 10), sized('b', 15, 20), sized('c', 20, 20)}, {"a", "bc"}},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.glyphs), c.want) << c.what;
}

TEST(word_runs, WordEnds) {
  Glyph no_box = glyph('b', 15);
  no_box.box.reset();
  Glyph flat = glyph('b', 15, 50, 0, 0);
  struct Case {
    const char* what;
    std::vector<Glyph> glyphs;
    Words want;
  } cases[] = {
      {"space", {glyph('a', 10), glyph(' ', 15), glyph('b', 15)}, {"a", "b"}},
      {"no-break space", {glyph('a', 10), glyph(0xA0, 15), glyph('b', 15)}, {"a", "b"}},
      {"no box", {glyph('a', 10), no_box, glyph('c', 15)}, {"a", "c"}},
      {"zero-size box", {glyph('a', 10), flat, glyph('c', 15)}, {"a", "c"}},
      {"control", {glyph('a', 10), glyph(0x01, 15), glyph(0x85, 15), glyph('c', 15)}, {"a", "c"}},
      {"surrogate", {glyph('a', 10), glyph(0xD800, 15), glyph('c', 15)}, {"a", "c"}},
      {"beyond Unicode", {glyph('a', 10), glyph(0x110000, 15), glyph('c', 15)}, {"a", "c"}},
      {"marker", {glyph('a', 10), glyph(0x02, 15), glyph('c', 18)}, {"a\x02", "c"}},
      {"marker alone", {glyph(' ', 5), glyph(0x02, 15), glyph('c', 18)}, {"c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.glyphs), c.want) << c.what;
}

TEST(word_runs, Overstrike) {
  struct Case {
    char32_t first, second;
    float shift;  // of the second glyph's left edge
    Words want;
  } cases[] = {
      {'>', '-', 0, {"\u2265"}},   {'-', '<', 0, {"\u2264"}},     {'<', 0x2212, 1, {"\u2264"}},
      {'>', 0x2013, 0, {"\u2265"}}, {'x', '/', 0, {"\uFFFD"}},     {'=', '=', 0.5, {"="}},
      {'B', 'B', 0.1f, {"BB"}},     {'f', 'i', 0, {"fi"}},          {'>', '-', 2, {">-"}},
  };
  for (const auto& c : cases) {
    auto got = words({glyph('a', 5), glyph(c.first, 10), glyph(c.second, 10 + c.shift)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Words{got[0].substr(1)}, c.want) << uint32_t(c.first) << " " << uint32_t(c.second);
  }
  // The word keeps its box; the dash that was painted over leaves no trace.
  auto runs = words_of_glyphs(std::vector{glyph('>', 10, 50, 8), glyph('-', 10, 50, 3)}, 0, 100, 100);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FLOAT_EQ(runs[0].w, 0.08f);
}

TEST(word_runs, AcrossTheReadingDirection) {
  auto at = [](float angle, float left) {
    Glyph g = glyph('a', left);
    g.angle = angle;
    return g;
  };
  EXPECT_EQ(words({at(0, 10), at(kRight, 20), at(3 * kRight, 30), at(-1, 40)}), (Words{"a", "a"}));
  EXPECT_EQ(words({at(kRight / 90 * 59, 10)}), (Words{"a"}));  // 31 degrees off is not vertical
  EXPECT_EQ(words({at(kRight / 90 * 61, 10)}), (Words{}));
  // On a page turned a quarter, text upright on screen is at a right angle in page space.
  EXPECT_EQ(words({at(0, 10), at(kRight, 20)}, 1), (Words{"a"}));
}

TEST(word_runs, RotatedBoxes) {
  // Unrotated fractions x 0.1, y 0.2, w 0.3, h 0.05 on a page shown 200 x 100 after a quarter turn.
  Glyph g{'a', vantorel::pdf::PageBox{10, 40, 150, 160}, kRight, 10, 1};
  auto runs = words_of_glyphs(std::vector{g}, 1, 200, 100);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0].l, 0.75f, 1e-6);
  EXPECT_NEAR(runs[0].t, 0.1f, 1e-6);
  EXPECT_NEAR(runs[0].w, 0.05f, 1e-6);
  EXPECT_NEAR(runs[0].h, 0.3f, 1e-6);

  g.angle = 0;
  runs = words_of_glyphs(std::vector{g}, 2, 100, 200);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0].l, 0.6f, 1e-6);
  EXPECT_NEAR(runs[0].t, 0.75f, 1e-6);
}

TEST(word_runs, BadGeometry) {
  Glyph nan_box{'a', vantorel::pdf::PageBox{NAN, NAN, NAN, NAN}, 0, 10, 1};
  EXPECT_TRUE(words_of_glyphs(std::vector{nan_box}, 0, NAN, -5).empty());
  auto runs = words_of_glyphs(std::vector{glyph('a', -50, 50, 500, 10)}, 0, 100, 100);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FLOAT_EQ(runs[0].l, 0);
  EXPECT_FLOAT_EQ(runs[0].w, 1);
}
