// Raised digit groups found from run geometry, and the superscript citations read from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crosscheck/raised_digits.h"

namespace vantorel::crosscheck {
namespace {

using Runs = std::vector<pdf::TextRun>;
// This is the height of every body-size run. Raised runs built by `sup` are sized and lifted as
// fractions of it, not of the word before.
constexpr float kBody = 0.012f;
constexpr float kTop = 0.3f;

// Runs of one line, laid out left to right from x = 0.1 with a small gap.
struct Line {
  Runs runs;
  float x = 0.1f;
  float top = kTop;

  // The run's width is 0.006 per byte of text, and x moves on by that width plus a gap of 0.001.
  // For example, "adults" at x = 0.1 gets w = 0.036, and the next run starts at 0.137.
  Line& word(const std::string& text, float h = kBody) {
    runs.push_back({text, x, top, 0.006f * static_cast<float>(text.size()), h});
    x += runs.back().w + 0.001f;
    return *this;
  }
  // A run `size` of the body height tall whose top lies `rise` body heights above the line's top.
  Line& sup(const std::string& text, float size = 0.6f, float rise = 0.2f) {
    // With the defaults, the top is 0.3 − 0.0024 = 0.2976 and the height is 0.0072, so the middle
    // lies at 0.3012. No gap is added, so the raised run touches whatever follows.
    runs.push_back({text, x, top - rise * kBody, 0.004f * static_cast<float>(text.size()), size * kBody});
    x += runs.back().w;
    return *this;
  }
};

// Run lists and page numbers are kept in parallel vectors. `pages()` hands out pointers into
// `lists`, so a later `add` can reallocate and leave earlier results dangling; take pages only
// after the last add.
struct Doc {
  std::vector<Runs> lists;
  std::vector<uint32_t> numbers;
  void add(uint32_t page, Runs runs) {
    lists.push_back(std::move(runs));
    numbers.push_back(page);
  }
  pages::Runs pages() const {
    pages::Runs out;
    for (size_t i = 0; i < lists.size(); ++i) out.push_back({numbers[i], &lists[i]});
    return out;
  }
};

// All runs are placed on page 2, so the tests can check that a group carries its page number
// through.
std::vector<RaisedGroup> groups_of(const Runs& runs, std::optional<pages::PageTop> body_start = std::nullopt) {
  Doc doc;
  doc.add(2, runs);
  return raised_digit_groups(doc.pages(), body_start);
}

std::vector<std::string> digits_of(const std::vector<RaisedGroup>& groups) {
  std::vector<std::string> out;
  for (const auto& g : groups) out.push_back(g.digits);
  return out;
}

TEST(RaisedDigits, RaisedDigitAfterAWord) {
  const Runs runs = Line().word("Many ").word("adults").sup("1").word(" smoke.").runs;
  const auto groups = groups_of(runs);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].before, "adults");
  EXPECT_EQ(groups[0].digits, "1");
  EXPECT_EQ(groups[0].context, "Many adults");
  EXPECT_EQ(groups[0].page, 2u);
  // The group's box is the box of the word before (runs[1]), not the raised digit's. The context
  // runs up to and including that word.
  EXPECT_EQ(groups[0].l, runs[1].l);
  EXPECT_EQ(groups[0].t, runs[1].t);
  EXPECT_EQ(groups[0].w, runs[1].w);
  EXPECT_EQ(groups[0].h, runs[1].h);
}

TEST(RaisedDigits, LabelsAndWordsWithoutLetters) {
  struct Case {
    const char* before;
    bool group;
  } cases[] = {
      {"see Fig.", false}, {"in Table", false}, {"in TABLE", false}, {"see fig", false},   {"in Eq.", false},
      {"in Chapter", false}, {"in chapter", true}, {"at Stage", false}, {"at stage", true}, {"(12)", false},
      {"12", false},          {"the trials", true},
  };
  // Capitalised labels (Fig., Table, Eq., Chapter, Stage) and their all-caps form stop a group, as
  // does lower-case "fig". Lower-case "chapter" and "stage" do not. A word with no letters, such
  // as "(12)" or "12", never starts a group.
  for (const Case& c : cases) {
    const auto groups = groups_of(Line().word(c.before).sup("3").runs);
    EXPECT_EQ(groups.size(), c.group ? 1u : 0u) << c.before;
  }
}

TEST(RaisedDigits, ClosingRunIsPassedOver) {
  // P is the word before one run of closing characters, never before two.
  EXPECT_EQ(groups_of(Line().word("cohort").word(",").sup("7").runs).size(), 1u);
  // ")." is a single closing run, so it is skipped and P stays "cohort". With ")" and "." as two
  // runs, no group forms at all.
  const auto groups = groups_of(Line().word("cohort").word(").").sup("7").runs);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].before, "cohort");
  EXPECT_TRUE(groups_of(Line().word("cohort").word(")").word(".").sup("7").runs).empty());
}

TEST(RaisedDigits, Continuations) {
  struct Case {
    Runs runs;
    std::string digits;
  } cases[] = {
      {Line().word("trials").sup("12").sup(",").sup("13").word(".").sup("14").runs, "12 , 13"},
      {Line().word("trials").sup("12").word("(").sup("13").runs, "12"},
      {Line().word("trials").sup("4").sup("–").sup("6").runs, "4 – 6"},
      {Line().word("trials").sup("4").word("  ").sup("5").runs, "4 5"},
      {Line().word("trials").sup("4").word("and").runs, "4"},
  };
  // The digit runs and raised separators after the first one are appended, joined by spaces. A
  // body-size ".", "(" or "and" ends the group, while a body-size run of blanks is passed over.
  // After ".", the raised 14 forms no group of its own.
  for (const Case& c : cases) {
    const auto groups = groups_of(c.runs);
    ASSERT_EQ(groups.size(), 1u) << c.digits;
    EXPECT_EQ(groups[0].digits, c.digits);
  }
  // At most eight runs are appended.
  Line many;
  many.word("reviews").sup("1");
  for (int i = 0; i < 10; ++i) many.sup(",");
  // Of the ten raised commas, only eight join the group.
  EXPECT_EQ(digits_of(groups_of(many.runs)), std::vector<std::string>{"1 , , , , , , , ,"});
}

TEST(RaisedDigits, Geometry) {
  struct Case {
    const char* name;
    float size, rise;
    bool raised;
  } cases[] = {
      {"superscript", 0.6f, 0.2f, true},
      {"as tall as 0.7 of the body", 0.7f, 0.2f, false},
      {"just under 0.7", 0.69f, 0.2f, true},
      {"middle below 0.45 of P", 0.6f, -0.2f, false},
      {"middle just above 0.45 of P", 0.6f, -0.14f, true},
      {"entirely above P", 0.6f, 0.61f, false},
      {"same baseline, body size", 1.0f, 0.0f, false},
  };
  // Worked example for rise −0.2: the top is 0.3024, the height 0.0072, so the middle is at 0.306.
  // That is below 0.3 + 0.45 × 0.012 = 0.3054, so the run is rejected. With rise −0.14 the middle
  // is 0.30528, which passes. With rise 0.61 the bottom is 0.29988, entirely above P's top of 0.3.
  for (const Case& c : cases)
    EXPECT_EQ(groups_of(Line().word("adults").sup("1", c.size, c.rise).runs).size(), c.raised ? 1u : 0u) << c.name;
  // A NaN box fails every test.
  Runs nan_runs = Line().word("adults").sup("1").runs;
  // Any comparison with NaN is false. A NaN height on the raised run, or a NaN top on P, therefore
  // rejects the group.
  nan_runs[1].h = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(groups_of(nan_runs).empty());
  nan_runs[1].h = 0.6f * kBody;
  nan_runs[0].t = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(groups_of(nan_runs).empty());
}

TEST(RaisedDigits, BodyHeightFromTheRunsBeforeP) {
  // A small P after a body-size word: the raised run is measured against the body.
  Line line;
  // The raised "2" is 0.0078 tall. That is about 0.87 of the 0.009-tall "flu", which is too tall.
  // Against the 0.012 body height of "Cases of " it is 0.65, so it is raised.
  line.word("Cases of ").word("flu", 0.009f).sup("2", 0.65f, 0.2f);
  EXPECT_EQ(groups_of(line.runs).size(), 1u);
  Line alone;
  // With no run before P, only P's own height of 0.009 is there to measure against, so no group
  // forms.
  alone.word("flu", 0.009f).sup("2", 0.65f, 0.2f);
  EXPECT_TRUE(groups_of(alone.runs).empty());
}

TEST(RaisedDigits, BodyStartSkipsPagesAndLines) {
  Doc doc;
  for (uint32_t page = 1; page <= 3; ++page) {
    Line upper;
    // Each page gets a line at top 0.3 and a line at top 0.5, with digits made from the page
    // number followed by 0 or 5.
    upper.word("adults").sup(std::to_string(page) + "0");
    Line lower;
    lower.top = 0.5f;
    lower.word("adults").sup(std::to_string(page) + "5");
    Runs runs = upper.runs;
    runs.insert(runs.end(), lower.runs.begin(), lower.runs.end());
    doc.add(page, runs);
  }
  // With no body start, page 1's groups are absent from the result.
  EXPECT_EQ(digits_of(raised_digit_groups(doc.pages(), std::nullopt)), (std::vector<std::string>{"20", "25", "30", "35"}));
  // Starting at page 3, top 0.4, drops pages 1–2 and the line above 0.4 on page 3, leaving only
  // "35".
  EXPECT_EQ(digits_of(raised_digit_groups(doc.pages(), pages::PageTop{3, 0.4f})), std::vector<std::string>{"35"});
  // A start at page 1, top 0, keeps all six groups.
  EXPECT_EQ(digits_of(raised_digit_groups(doc.pages(), pages::PageTop{1, 0.0f})).size(), 6u);
}

TEST(RaisedDigits, ContextLine) {
  // The line above (within 2.6 heights) leads into the group; the text before is cut at a word.
  Line above;
  // This line sits 1.5 body heights above, within the 2.6 limit, so its text leads into the
  // context. The far line at 4 heights is left out.
  above.top = kTop - 1.5f * kBody;
  above.word("Earlier work in the region reported that smoking");  // no space before the wrap
  Line far;
  far.top = kTop - 4.0f * kBody;
  far.word("A far line stays out");
  Line line;
  line.word("among").word(" treat\x02").word("ment-naive").sup("2").word("adults").sup("3").word("fell");
  Runs runs = far.runs;
  runs.insert(runs.end(), above.runs.begin(), above.runs.end());
  runs.insert(runs.end(), line.runs.begin(), line.runs.end());
  const auto groups = groups_of(runs);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].context, "Earlier work in the region reported that smoking among treatment-naive");
  // Cut to 72 characters from a word; the smaller "2" stays out.
  EXPECT_EQ(groups[1].context, "work in the region reported that smoking among treatment-naive adults");
  // A smaller run holding letters stays in.
  const auto sub = groups_of(Line().word("CO").sup("x", 0.6f, -0.3f).word(" levels").sup("4").runs);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0].context, "COx levels");
}

// All lines are joined into one run list on page 2. The returned pages point into `doc`, so the
// caller must keep it alive.
pages::Runs one_page(const std::vector<Runs>& lines, Doc& doc) {
  Runs all;
  for (const auto& l : lines) all.insert(all.end(), l.begin(), l.end());
  doc.add(2, all);
  return doc.pages();
}

// These are zero-based entry indices. Number n is citable when n − 1 is in the set, so indices(10)
// allows 1–10 and "11" is rejected.
std::set<uint32_t> indices(uint32_t n) {
  std::set<uint32_t> s;
  for (uint32_t i = 0; i < n; ++i) s.insert(i);
  return s;
}

// This reduces each number's mention list to its length, for comparison.
std::map<uint32_t, size_t> counts(const std::map<uint32_t, std::vector<Mention>>& m) {
  std::map<uint32_t, size_t> out;
  for (const auto& [n, list] : m) out[n] = list.size();
  return out;
}

TEST(RaisedDigits, SuperscriptCitationNumbers) {
  struct Case {
    const char* name;
    Runs runs;
    std::map<uint32_t, size_t> want;
  } cases[] = {
      {"range over runs", Line().word("adults").sup("1").sup(" – ").sup("3").runs, {{1, 1}, {2, 1}, {3, 1}}},
      {"list", Line().word("adults").sup("2,5").runs, {{2, 1}, {5, 1}}},
      {"descending", Line().word("adults").sup("3–1").runs, {}},
      {"from zero", Line().word("adults").sup("0–2").runs, {}},
      {"too wide", Line().word("adults").sup("1–201").runs, {}},
      {"zero", Line().word("adults").sup("0").runs, {}},
      {"not citable", Line().word("adults").sup("11").runs, {}},
      {"twice in a group", Line().word("adults").sup("4,4").runs, {{4, 2}}},
      {"too long a number", Line().word("adults").sup("99999999999").runs, {}},
  };
  // A range must ascend and start at 1 or more, and "1–201" is too wide to expand. A number beyond
  // 32 bits is dropped. A repeat within a group counts twice.
  for (const Case& c : cases) {
    Doc doc;
    EXPECT_EQ(counts(superscript_citations(one_page({c.runs}, doc), indices(10), std::nullopt)), c.want) << c.name;
  }
  Doc doc;
  const auto pages = one_page({Line().word("adults").sup("1").runs}, doc);
  // With an empty index set, nothing is citable, so the map is empty.
  EXPECT_TRUE(superscript_citations(pages, {}, std::nullopt).empty());
  const auto mentions = superscript_citations(pages, {0}, std::nullopt);
  ASSERT_EQ(mentions.at(1).size(), 1u);
  EXPECT_EQ(mentions.at(1)[0].snippet, "adults");
  EXPECT_EQ(mentions.at(1)[0].page, 2u);
  // The mention's snippet and box are those of P ("adults", the first run), not of the raised
  // digit.
  EXPECT_EQ(mentions.at(1)[0].l, doc.lists[0][0].l);
}

TEST(RaisedDigits, AtMostTwelveMentionsPerNumber) {
  std::vector<Runs> lines;
  // Thirteen lines, 0.05 apart, each cite both 1 and 2.
  for (int i = 0; i < 13; ++i) {
    Line l;
    l.top = 0.1f + 0.05f * static_cast<float>(i);
    lines.push_back(l.word("adults").sup("1").sup(",").sup("2").runs);
  }
  Doc doc;
  EXPECT_EQ(counts(superscript_citations(one_page(lines, doc), indices(2), std::nullopt)),
            (std::map<uint32_t, size_t>{{1, 12}, {2, 12}}));
}

}  // namespace
}  // namespace vantorel::crosscheck
