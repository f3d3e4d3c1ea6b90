// A table's runs cut into lines and phrases, and drawn glyphs among its lines.
#include <gtest/gtest.h>

#include <cmath>

#include "article/article.h"
#include "tables/table_llm.h"

namespace vantorel::table_llm {
namespace {

pdf::TextRun run(std::string text, float l, float t, float w, float h = 0.01f) { return {std::move(text), l, t, w, h}; }

article::ArticleDisplayItem box(float l = 0, float t = 0, float w = 1, float h = 1) {
  article::ArticleDisplayItem d;
  d.kind = "table";
  d.l = l;
  d.t = t;
  d.w = w;
  d.h = h;
  return d;
}

// Each phrase as its segments, "^" before a superscript one, "|" between them.
std::vector<std::string> shown(const std::vector<Phrase>& phrases) {
  std::vector<std::string> out;
  for (const auto& p : phrases) {
    std::string s;
    for (const auto& g : p.segs) s += (s.empty() ? "" : "|") + std::string(g.sup ? "^" : "") + g.text;
    out.push_back(s);
  }
  return out;
}

// The left edge whose distance from x1, as the floats compute it, is the smallest not below d.
float left_at(float x1, float d) {
  float l = x1 + d;
  while (l - x1 < d) l = std::nextafter(l, 1.0f);
  while (std::nextafter(l, 0.0f) - x1 >= d) l = std::nextafter(l, 0.0f);
  return l;
}

TEST(TablePhrases, GapsJoinWithoutASpaceWithOneOrStartANewPhrase) {
  // medh 0.01 at page aspect 1.
  const float x1 = 0.2f + 0.05f, limit = 0.8f * 0.01f;
  struct Case {
    const char* name;
    float left;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases{
      {"0.05 x medh", x1 + 0.0005f, {"12.3"}},
      {"0.5 x medh", x1 + 0.005f, {"12 .3"}},
      {"a hair below 0.8 x medh", std::nextafter(left_at(x1, limit), 0.0f), {"12 .3"}},
      {"exactly 0.8 x medh", left_at(x1, limit), {"12", ".3"}},
      {"overlapping", x1 - 0.01f, {"12.3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<pdf::TextRun> runs{run("12", 0.2f, 0.3f, 0.05f), run(".3", c.left, 0.3f, 0.02f)};
    EXPECT_EQ(shown(phrases(box(), runs, 1.0f)), c.want);
  }
}

TEST(TablePhrases, GapsAreScaledByThePageAspect) {
  // 0.01 of the width is 0.0075 of the height at aspect 0.75: under the 0.008 limit.
  const std::vector<pdf::TextRun> runs{run("a", 0.2f, 0.3f, 0.05f), run("b", 0.26f, 0.3f, 0.02f)};
  EXPECT_EQ(shown(phrases(box(), runs, 0.75f)), (std::vector<std::string>{"a b"}));
  EXPECT_EQ(shown(phrases(box(), runs, 1.0f)), (std::vector<std::string>{"a", "b"}));
}

TEST(TablePhrases, SmallRaisedRunsAreSuperscript) {
  struct Case {
    const char* name;
    pdf::TextRun mark;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases{
      {"close and raised", run(" a ", 0.2505f, 0.299f, 0.005f, 0.006f), {"12.3|^a"}},
      {"raised, a wide gap away", run("a", 0.3f, 0.299f, 0.005f, 0.006f), {"12.3", "^a"}},
      {"small and low", run("a", 0.2505f, 0.306f, 0.005f, 0.006f), {"12.3a"}},
      {"raised but not small", run("a", 0.2505f, 0.298f, 0.005f, 0.0085f), {"12.3a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<pdf::TextRun> runs{run("12.3", 0.2f, 0.3f, 0.05f), c.mark};
    const auto got = phrases(box(), runs, 1.0f);
    EXPECT_EQ(shown(got), c.want);
    if (got.size() == 1) {
      EXPECT_EQ(got[0].text(), "12.3a");
    }
  }
}

TEST(TablePhrases, ARunJoinsTheLastLineWithinItsTallOrSmallLimit) {
  // hmax 0.01; a tall run 0.006 off joins a line of small runs (limit 0.008) but not a line
  // holding a tall run (limit 0.005).
  struct Case {
    const char* name;
    std::vector<pdf::TextRun> runs;
    size_t lines;
  };
  const std::vector<Case> cases{
      {"tall after tall", {run("A", 0.1f, 0.300f, 0.02f), run("B", 0.3f, 0.306f, 0.02f)}, 2},
      {"tall after small", {run("a", 0.1f, 0.302f, 0.02f, 0.006f), run("B", 0.3f, 0.306f, 0.02f)}, 1},
      {"small after tall", {run("A", 0.1f, 0.300f, 0.02f), run("b", 0.3f, 0.3095f, 0.02f, 0.006f)}, 1},
      {"small too far", {run("A", 0.1f, 0.300f, 0.02f), run("b", 0.3f, 0.3115f, 0.02f, 0.006f)}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = phrases(box(), c.runs, 1.0f);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().line + 1, c.lines);
  }
}

TEST(TablePhrases, OnlyNonBlankRunsCentredInTheBoxAreCutAndCleaned) {
  // The box runs from 0.125 to 0.5 across and from 0.25 to 0.375 down.
  const std::vector<pdf::TextRun> runs{
      run("   ", 0.2f, 0.3f, 0.05f),                       // blank, inside
      run("Age,\t  years", 0.125f, 0.3f, 0.09f),           // white space collapsed
      run("edge", 0.375f, 0.3f, 0.25f),                    // centred on the right edge
      run("out", 0.4f, 0.3f, 0.25f),                       // centred right of the box
      run("  lone  ", 0.125f, 0.33f, 0.05f, 0.02f),        // a line of one run
      run("bottom", 0.2f, 0.3671875f, 0.05f, 0.015625f),   // centred on the bottom edge
      run("below", 0.2f, 0.38f, 0.05f),                    // centred under it
  };
  const auto got = phrases(box(0.125f, 0.25f, 0.375f, 0.125f), runs, 1.0f);
  EXPECT_EQ(shown(got), (std::vector<std::string>{"Age, years", "edge", "lone", "bottom"}));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1].line, 0u);
  EXPECT_EQ(got[2].line, 1u);
  EXPECT_EQ(got[3].line, 2u);
  EXPECT_FLOAT_EQ(got[0].x1, 0.215f);
  EXPECT_FLOAT_EQ(got[2].y1, 0.35f);
}

TEST(TablePhrases, TheMedianHeightOfTwoRunsIsTheTallerOne) {
  // Gap 0.012: under 0.8 x 0.02, over 0.8 x 0.01.
  const std::vector<pdf::TextRun> runs{run("a", 0.1f, 0.3f, 0.05f, 0.01f), run("B", 0.162f, 0.295f, 0.05f, 0.02f)};
  const auto got = phrases(box(), runs, 1.0f);
  EXPECT_EQ(shown(got), (std::vector<std::string>{"a B"}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FLOAT_EQ(got[0].y0, 0.295f);
  EXPECT_FLOAT_EQ(got[0].x1, 0.212f);
}

TEST(TablePhrases, LinesOfGroupConsecutiveEqualLines) {
  std::vector<Phrase> p(4);
  p[0].line = 0;
  p[1].line = 0;
  p[2].line = 2;
  p[3].line = 3;
  EXPECT_EQ(lines_of(p), (std::vector<std::vector<size_t>>{{0, 1}, {2}, {3}}));
  EXPECT_TRUE(lines_of({}).empty());
}

TEST(TablePhrases, DrawnGlyphsAreGlyphSizedShapesInsideATextLine) {
  // Phrases from 0.2 to 0.6 across, lines at 0.3-0.31 and 0.33-0.375.
  std::vector<Phrase> p(3);
  p[0] = {{{"Age", false}}, 0, 0.2f, 0.3f, 0.3f, 0.31f};
  p[1] = {{{"52", false}}, 0, 0.5f, 0.6f, 0.3f, 0.31f};
  p[2] = {{{"Sex", false}}, 1, 0.2f, 0.3f, 0.33f, 0.375f};
  auto at = [](float cx, float cy, float w, float h) {
    return pdf::Box{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
  };
  struct Case {
    const char* name;
    pdf::Box shape;
    bool glyph;
  };
  const std::vector<Case> cases{
      {"a tick in a cell", at(0.4f, 0.305f, 0.005f, 0.005f), true},
      {"a dot 0.001 x 0.003", at(0.4f, 0.335f, 0.001f, 0.003f), true},
      {"a rule 0.001 x 0.01", at(0.4f, 0.305f, 0.001f, 0.01f), false},
      {"0.02 left of the leftmost phrase", at(0.18f, 0.305f, 0.005f, 0.005f), false},
      {"just inside the margin", at(0.195f, 0.305f, 0.005f, 0.005f), true},
      {"between the lines", at(0.4f, 0.32f, 0.005f, 0.005f), false},
      {"centred on a line's bottom edge", {0.4f, 0.37f, 0.405f, 0.38f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drawn_glyph(p, std::vector<pdf::Box>{c.shape}), c.glyph);
  }
  EXPECT_FALSE(drawn_glyph({}, std::vector<pdf::Box>{at(0.4f, 0.305f, 0.005f, 0.005f)}));
}

}  // namespace
}  // namespace vantorel::table_llm
