// Text runs built from made-up text layers: page fractions, cut texts, overlaid and split
// rectangles, end spaces, lone initials, the doubled-page path and the debug dump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "pdf/runs.h"
#include "util/unicode.h"

namespace pdf = vantorel::pdf;
namespace util = vantorel::util;

namespace {

// Pages are 100 x 100 points unless a case says otherwise, so points / 100 are fractions.
constexpr float kSide = 100;

pdf::PageBox box(double left, double right, double bottom, double top) { return {left, right, bottom, top}; }

struct Page {
  pdf::TextLayer layer;

  Page& rect(std::string text, pdf::PageBox b) {
    layer.rects.push_back({std::move(text), b});
    return *this;
  }
  // One character with the same tight and loose box.
  Page& ch(char32_t c, pdf::PageBox b) {
    layer.chars.push_back({static_cast<uint32_t>(c), b, b});
    return *this;
  }
  // The characters of `text` side by side across `b`; white space gets empty boxes.
  Page& chars(std::string_view text, pdf::PageBox b) {
    const std::u32string cs = util::to_u32(text);
    const double w = (b.right - b.left) / static_cast<double>(cs.size());
    for (size_t i = 0; i < cs.size(); ++i) {
      if (util::is_white_space(cs[i])) {
        layer.chars.push_back({static_cast<uint32_t>(cs[i]), {}, {}});
        continue;
      }
      const double l = b.left + w * static_cast<double>(i);
      ch(cs[i], box(l, l + w, b.bottom, b.top));
    }
    return *this;
  }
  // A rectangle holding exactly its own characters.
  Page& word(std::string text, pdf::PageBox b) {
    chars(text, b);
    return rect(std::move(text), b);
  }

  std::vector<pdf::TextRun> runs(uint8_t rotation = 0, bool doubled = false, float w = kSide, float h = kSide) const {
    return pdf::runs_of_layer(layer, rotation, w, h, doubled);
  }
};

std::vector<std::string> texts(const std::vector<pdf::TextRun>& runs) {
  std::vector<std::string> out;
  for (const auto& r : runs) out.push_back(r.text);
  return out;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(runs_extract, BoxesBecomeDisplayedPageFractions) {
  // Unrotated fractions x 0.1, y 0.2, w 0.3, h 0.05 on a square page.
  struct Case {
    uint8_t rotation;
    float l, t, w, h;
  } cases[] = {{0, 0.1f, 0.2f, 0.3f, 0.05f},
               {1, 0.75f, 0.1f, 0.05f, 0.3f},
               {2, 0.6f, 0.75f, 0.3f, 0.05f},
               {3, 0.2f, 0.6f, 0.05f, 0.3f},
               {9, 0.1f, 0.2f, 0.3f, 0.05f}};  // out of range counts as upright
  Page page;
  page.word("Abc", box(10, 40, 75, 80));
  for (const auto& c : cases) {
    auto runs = page.runs(c.rotation);
    ASSERT_EQ(runs.size(), 1u) << int(c.rotation);
    EXPECT_NEAR(runs[0].l, c.l, 1e-6) << int(c.rotation);
    EXPECT_NEAR(runs[0].t, c.t, 1e-6) << int(c.rotation);
    EXPECT_NEAR(runs[0].w, c.w, 1e-6) << int(c.rotation);
    EXPECT_NEAR(runs[0].h, c.h, 1e-6) << int(c.rotation);
    EXPECT_EQ(runs[0].text, "Abc");
  }
}

// A quarter-turned page is passed with its displayed size: 100 wide, 200 high shown, so the
// unrotated page is 200 wide and 100 high.
TEST(runs_extract, QuarterTurnsSwapThePageSides) {
  Page page;
  page.word("Abc", box(20, 80, 75, 80));
  auto runs = page.runs(1, false, 100, 200);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0].l, 0.75f, 1e-6);  // 1 - y - h with y 0.2, h 0.05
  EXPECT_NEAR(runs[0].t, 0.1f, 1e-6);   // x = 20 / 200
  EXPECT_NEAR(runs[0].w, 0.05f, 1e-6);
  EXPECT_NEAR(runs[0].h, 0.3f, 1e-6);
}

TEST(runs_extract, ValuesAreClampedAndBadFramesGiveNothing) {
  Page page;
  page.word("Edge", box(-10, 120, 90, 130));
  auto runs = page.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].l, 0.0f);
  EXPECT_EQ(runs[0].t, 0.0f);
  EXPECT_EQ(runs[0].w, 1.0f);
  EXPECT_NEAR(runs[0].h, 0.4f, 1e-6);
  for (auto [w, h] : {std::pair{0.0f, 100.0f}, {100.0f, -1.0f}, {NAN, 100.0f}})
    EXPECT_TRUE(page.runs(0, false, w, h).empty()) << w << " x " << h;
  EXPECT_TRUE(Page{}.runs().empty());
}

TEST(runs_extract, UnusableRectanglesYieldNoRunButKeepTheirCharacters) {
  Page page;
  // A blank rectangle first in order takes the centre of 'Q', so the real one is left empty
  // of characters and keeps its whole text; a flat rectangle gives nothing either.
  page.rect("  ", box(10, 20, 10, 20)).rect("Q", box(10, 20, 10, 20)).ch(U'Q', box(12, 18, 12, 18));
  page.rect("flat", box(30, 60, 50, 50)).chars("flat", box(30, 60, 49, 51));
  EXPECT_EQ(texts(page.runs()), Texts{"Q"});
}

TEST(runs_extract, TextIsCutToItsPlacedCharacters) {
  struct Case {
    const char* text;
    const char* placed;
    const char* run;
  } cases[] = {
      {"12345678Word", "Word", "Word"},            // 8 strays before are cut away
      {"123456789Word", "Word", "123456789Word"},  // 9 are too many: the whole text stays
      {"Word12345678", "Word", "Word"},
      {"ab Word  cd", "Word", " Word  "},  // white space next to the kept part stays
      {"Word", "Wo", "Wo"},
      {"Word", "Wordy", "Word"},  // more characters than text: the whole text
      {"Word", "Wxrd", "Word"},   // no alignment: the whole text
  };
  for (const auto& c : cases) {
    Page page;
    page.rect(c.text, box(10, 50, 70, 80)).chars(c.placed, box(10, 50, 70, 80));
    EXPECT_EQ(texts(page.runs()), Texts{c.run}) << c.text;
  }
}

TEST(runs_extract, CharactersWithoutAPositionFollowThePreviousOne) {
  pdf::PageBox none{};
  Page joined;  // 'b' has no box: it joins the segment of 'a', so nothing is cut
  joined.rect("ab", box(10, 30, 70, 80)).ch(U'a', box(10, 20, 70, 80)).ch(U'b', none);
  EXPECT_EQ(texts(joined.runs()), Texts{"ab"});
  Page dropped;  // without a previous character 'a' is dropped, and the text is cut to "b"
  dropped.rect("ab", box(10, 30, 70, 80)).ch(U'a', none).ch(U'b', box(20, 30, 70, 80));
  EXPECT_EQ(texts(dropped.runs()), Texts{"b"});
  Page loose;  // a proper loose box stands in for an empty glyph box
  loose.rect("ab", box(10, 30, 70, 80)).ch(U'a', box(10, 20, 70, 80));
  loose.layer.chars.push_back({U'b', none, box(20, 30, 70, 80)});
  loose.layer.chars.push_back({0xD800, box(10, 30, 70, 80), box(10, 30, 70, 80)});  // not a scalar value
  EXPECT_EQ(texts(loose.runs()), Texts{"ab"});
}

// A wide rectangle whose text also holds a narrower rectangle's text ("42" set over a label):
// its run is rebuilt from its own characters and the runs' end spaces are evened out.
TEST(runs_extract, OverlaidRectangleIsRebuiltFromItsCharacters) {
  Page page;
  page.rect("Total 42 Sum", box(10, 70, 70, 80)).rect("42  ", box(35, 45, 70, 80));
  page.chars("Total ", box(10, 34, 70, 80)).chars("42 ", box(35, 50, 70, 80)).chars("Sum", box(52, 70, 70, 80));
  // A run of the next line that starts where the rectangle ends is not mixed up with it.
  page.word("Next  ", box(70, 90, 58, 68));
  EXPECT_EQ(texts(page.runs()), (Texts{"Total ", "Sum", "42 ", "Next  "}));
  // Without end-space fix-ups (a turned page) the pieces keep their own texts.
  EXPECT_EQ(texts(page.runs(2)), (Texts{"Total", "Sum", "42  ", "Next  "}));
}

TEST(runs_extract, RectanglesThatDoNotOverlay) {
  struct Case {
    const char* what;
    const char* inner;
    pdf::PageBox inner_box;
  } cases[] = {
      {"a doubled inner text", "4242", box(35, 45, 70, 80)},
      {"an inner rectangle nearly as wide", "42", box(12, 68, 70, 80)},
      {"an inner centre too near the edge", "42", box(8, 14, 70, 80)},
      {"the same text inside", "Total 42 Sum", box(35, 45, 70, 80)},
  };
  for (const auto& c : cases) {
    Page page;
    page.rect("Total 42 Sum", box(10, 70, 70, 80)).rect(c.inner, c.inner_box);
    page.chars("Total 42 Sum", box(10, 70, 70, 80));
    auto runs = page.runs();
    ASSERT_FALSE(runs.empty()) << c.what;
    EXPECT_EQ(runs[0].text, "Total 42 Sum") << c.what;
  }
}

// Splitting characters into runs: with h = 25 points the join limit is
// max(0.12 h, min(M, 0.3 h)) = max(3, min(M, 7.5)), M being 3 x the median gap.
TEST(runs_extract, SplitRunsJoinByTheMedianGap) {
  struct Case {
    const char* what;
    std::vector<double> lefts;  // characters 5 points wide
    Texts runs;
  } cases[] = {
      {"one gap of 4: M = 12, limit 7.5", {10, 19}, {"ab"}},
      {"gaps 0, 0, 4: M = 0, limit 3", {10, 15, 20, 29}, {"abc", "d"}},
      {"gaps 0, 0, 3 (exactly 0.12 h)", {10, 15, 20, 28}, {"abc", "d"}},
      {"gaps 0, 0, 2.9", {10, 15, 20, 27.9}, {"abcd"}},
      {"gaps 0, 4, 4: M = 12", {10, 15, 24, 33}, {"abcd"}},
      {"gaps 0, 4: the upper median, M = 12", {10, 15, 24}, {"abc"}},
      {"a step back of more than 0.15 h", {10, 11}, {"a", "b"}},
      {"steps back are no gaps: M = 12", {10, 19, 18, 17}, {"ab", "c", "d"}},
  };
  for (const auto& c : cases) {
    Page page;
    std::string letters;
    for (size_t i = 0; i < c.lefts.size(); ++i) {
      letters += static_cast<char>('a' + i);
      page.ch(U'a' + static_cast<char32_t>(i), box(c.lefts[i], c.lefts[i] + 5, 50, 75));
    }
    // '#' is never placed, so the overlaid rectangle counts as split.
    page.rect(letters + "#", box(10, 90, 50, 75)).rect("K", box(70, 75, 55, 70));
    auto runs = page.runs(2);  // upright pages would even out end spaces; not wanted here
    ASSERT_FALSE(runs.empty()) << c.what;
    runs.pop_back();  // the inner rectangle's run
    EXPECT_EQ(texts(runs), c.runs) << c.what;
  }
}

TEST(runs_extract, SplitRunsBreakAtSpacesAndLineSteps) {
  Page page;
  page.rect("ab cd#", box(10, 90, 40, 75)).rect("K", box(70, 75, 55, 70));
  page.ch(U'a', box(10, 15, 50, 75)).ch(U'b', box(15, 20, 50, 75)).ch(U' ', {});
  page.ch(U'c', box(20, 25, 50, 75)).ch(U'd', box(25, 30, 40, 62));  // 13 points lower: a new line
  auto runs = page.runs(2);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(texts(runs), (Texts{"ab", "c", "d", "K"}));
}

// "A" set apart from the rest of its word ("A big"): the initial loses its trailing space,
// the rest its leading one, on upright pages only.
TEST(runs_extract, LoneInitialsCloseUpWithTheirWord) {
  struct Case {
    const char* what;
    const char* initial;  // the first rectangle's text; only "A" is placed in it
    const char* rest;     // the second one's; only "big" is placed in it
    bool left_neighbour;
    uint8_t rotation;
    Texts runs;
  } cases[] = {
      {"closed up", "A big", "A big", false, 0, {"A", "big"}},
      {"turned page", "A big", "A big", false, 2, {"A ", " big"}},
      {"a run left of the initial", "A big", "A big", true, 0, {"x", "A ", " big"}},
      {"initial not cut at its end", "A ", "A big", false, 0, {"A ", " big"}},
      {"rest not cut at its start", "A big", " big", false, 0, {"A", " big"}},
  };
  for (const auto& c : cases) {
    Page p;
    if (c.left_neighbour) p.word("x", box(2, 8, 70, 80));
    p.rect(c.initial, box(10, 18, 70, 80)).ch(U'A', box(10, 18, 70, 80));
    p.rect(c.rest, box(18.5, 40, 70, 80)).chars("big", box(18.5, 40, 70, 80));
    EXPECT_EQ(texts(p.runs(c.rotation)), c.runs) << c.what;
  }
}

// On a page whose text is drawn twice nothing is overlaid or cut: every rectangle keeps its text.
TEST(runs_extract, DoubledPageKeepsTheRectangleTexts) {
  Page page;
  page.rect("Total 42 Sum", box(10, 70, 70, 80)).rect("42", box(35, 45, 70, 80));
  page.chars("Total ", box(10, 34, 70, 80)).chars("42 ", box(35, 50, 70, 80)).chars("Sum", box(52, 70, 70, 80));
  page.rect("12345678Word", box(10, 50, 40, 50)).chars("Word", box(10, 50, 40, 50));
  EXPECT_EQ(texts(page.runs(0, true)), (Texts{"Total 42 Sum", "42", "12345678Word"}));
  // The probe itself asks the line builder; its answer decides between the two paths.
  EXPECT_EQ(pdf::runs_of_layer(page.layer, 0, kSide, kSide).size(), 4u);
}

TEST(runs_extract, DebugDumpNeedsFourNumbers) {
  Page page;
  page.word("Abc", box(10, 40, 75, 80));
  page.rect("12345678Word", box(10, 50, 40, 50)).chars("Word", box(10, 50, 40, 50));
  struct Case {
    const char* value;
    int lines;
  } cases[] = {{"0,1,0,1", 2},   {"0, 1, 0, 1", 0}, {"0,1,0", 0},     {"0,1,0,1,1", 0},
               {"0,0.3,0,1", 1}, {"x,0,1,0,1", 2},  {"+0,1,0,1e0", 2}};
  for (const auto& c : cases) {
    setenv("RUNS_DEBUG", c.value, 1);
    testing::internal::CaptureStderr();
    page.runs();
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("RUNS_DEBUG");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << c.value << ": " << err;
    if (std::string(c.value) == "0,1,0,1") {
      EXPECT_NE(
          err.find("run l=0.1000 r=0.4000 t=0.2000 h=0.0500 \"Abc\" \u2192 \"Abc\" jumbled=false cut=(false, false)\n"),
          std::string::npos)
          << err;
      EXPECT_NE(err.find("\"12345678Word\" \u2192 \"Word\" jumbled=false cut=(true, false)"), std::string::npos) << err;
    }
  }
}
