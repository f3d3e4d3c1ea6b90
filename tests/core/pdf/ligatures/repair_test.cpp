#include "pdf/ligatures/ligatures.h"

#include <gtest/gtest.h>

#include "pdf/ligatures/judge.h"
#include "synthetic.h"

namespace lig = vantorel::ligatures;
using vantorel::test::damaged_pages;
using vantorel::test::kFiller;

namespace {

using Pairs = std::vector<std::pair<char32_t, std::string>>;

struct ApplyCase {
  std::string in, out;
};

void expect_applied(const lig::Repair& r, const std::vector<ApplyCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(r.apply(c.in), c.out) << c.in;
}

TEST(ligature_repair, LearnsStrayCharacterAndCapitalFromTheDocument) {
  const std::vector<std::string> pages = damaged_pages();
  const lig::Repair r = lig::Repair::learn(pages);
  EXPECT_EQ(r.ligature_pairs, (Pairs{{U'C', "fi"}, {U'\u25A1', "ff"}}));  // by character code
  EXPECT_FALSE(r.compose_diacritics);

  std::string all;
  for (const auto& p : pages) all += r.apply(p);
  for (const char* word : {"the effect of", "the different groups", "The staff recorded", "was significant",
                           "the specific secondary", "were defined", "The difference", "the effects were",
                           "staff confirmed", "were identified", "Cohort members", "group 3\u25A1 is",
                           "the sign \u25A1 marks"})
    EXPECT_NE(all.find(word), std::string::npos) << word;
}

TEST(ligature_repair, CapitalPassJudgesWordsRepairedByTheFirstPass) {
  // Y stands for "ti" in words that also lost an "ff": only the repaired words
  // (effective, not eective) are known, and the word-initial Ys make the margin small.
  const std::string page = "the e\u25A1ecYve dose, di\u25A1erenYal rates, e\u25A1ecYvely and di\u25A1erenYated "
                           "cells, the e\u25A1ecYveness of care in di\u25A1erent e\u25A1ects. Yes York Young Yale "
                           "Yemen Yukon\n" + std::string(kFiller);
  EXPECT_TRUE(lig::judge(vantorel::test::words_of({page}), true, {}).empty());  // judged as they stand
  const lig::Repair r = lig::Repair::learn({page});
  EXPECT_EQ(r.ligature_pairs, (Pairs{{U'Y', "ti"}, {U'\u25A1', "ff"}}));
  EXPECT_EQ(r.apply("the e\u25A1ecYveness in York"), "the effectiveness in York");
}

TEST(ligature_repair, NoTextsLearnNothing) {
  const lig::Repair r = lig::Repair::learn({});
  EXPECT_TRUE(r.ligature_pairs.empty());
  EXPECT_FALSE(r.compose_diacritics);
  expect_applied(r, {{"caf\u00B4e e\u25A1ect", "caf\u00B4e e\u25A1ect"}, {"5 \uF06Dg", "5 \u03BCg"}});
}

TEST(ligature_repair, CompositionNeedsTwoComposableDiacritics) {
  struct Case {
    std::vector<std::string> texts;
    bool compose;
  } cases[] = {
      {{"caf\u00B4e au lait"}, false},
      {{"caf\u00B4e", "Garc\u00B4\u0131a"}, true},  // counted over all pages
      {{"\u00B4 \u00B4 \u00B4"}, false},            // alone: nothing follows
      {{"x\u00B4b y\u00B4b z\u00B4"}, false},       // followed by letters it does not compose with
  };
  for (const auto& c : cases) EXPECT_EQ(lig::Repair::learn(c.texts).compose_diacritics, c.compose) << c.texts[0];
}

TEST(ligature_repair, AppliesLearnedLigaturesOnlyAtSpots) {
  const lig::Repair r{{{U'C', "fi"}, {U'\u25A1', "ff"}}, false};
  expect_applied(r, {
                        {"the e\u25A1ect", "the effect"},
                        {"sta\u25A1.", "staff."},
                        {"\u25A1nd", "ffnd"},
                        {"a \u25A1 b", "a \u25A1 b"},  // alone between spaces
                        {"3\u25A1", "3\u25A1"},        // after a digit
                        {"3\u25A1ab", "3\u25A1ab"},
                        {"signiCcant and Cohort", "significant and Cohort"},  // a word-initial capital stays
                        {"treat\u0002 e\u25A1ect", "treat\u0002 effect"},       // hyphen markers stay
                        {"caf\u00B4e", "caf\u00B4e"},  // composition off
                    });
}

TEST(ligature_repair, ComposesDiacritics) {
  const lig::Repair r{{}, true};
  expect_applied(r, {
                        {"caf\u00B4e", "caf\u00E9"},
                        {"Garc\u00B4\u0131a", "Garc\u00EDa"},
                        {"Jones\u00B4s book", "Jones\u00B4s book"},  // a word-final s
                        {"Jones\u00B4s, book", "Jones\u00B4s, book"},
                        {"\u00B4sa", "\u015Ba"},
                        {"3\u00B4e", "3\u00B4e"},  // after a digit
                        {"\u0663\u00B4e", "\u0663\u00B4e"},
                        {"word  \u00B4 next", "word next"},  // alone: the spaces before it go too
                        {"word \t\u00B4\tnext", "word\tnext"},
                        {"line\n\u00B4 x", "line\n x"},
                        {"x \u00A8", "x"},
                        {"man\u02DCana", "ma\u00F1ana"},
                        {"an\u02DC", "a\u00F1"},
                        {"\u02DCa", "\u00E3"},
                        {"a^b", "a^b"},
                        {"na\u00A8\u0131ve", "na\u00EFve"},
                    });
}

TEST(symbol_font, MapsPrivateUseCharactersInContext) {
  const lig::Repair r;
  expect_applied(r, {
                        {"5 \uF06Dg/ml", "5 \u03BCg/ml"},
                        {"\uF06D g", "\uF06D g"},  // a letter needs a letter or digit after it
                        {"x \uF06D", "x \uF06D"},
                        {"\uF044\uF061", "\uF044\uF061"},  // nor is a private-use character one
                        {"\uF044x and \uF057", "\u0394x and \uF057"},
                        {"p \uF0A3 0.05", "p \u2264 0.05"},
                        {"p\uF0A30.05", "p\u22640.05"},
                        {"p\t\uF0A3 5", "p\t\u2264 5"},
                        {"age \uF0B3\n65", "age \u2265\n65"},
                        {"5 \uF0B1 2 \uF0B0C", "5 \u00B1 2 \uF0B0C"},  // a sign needs a digit after it
                        {"\uF0A3 0.05", "\uF0A3 0.05"},              // at the start of the text
                        {"x\n  \uF0A3 5", "x\n  \uF0A3 5"},          // only spaces after a line feed
                        {"p \uF0A3 a", "p \uF0A3 a"},
                        {"p \uF020 5", "p \uF020 5"},  // not in the map
                        {"a\xFF\uF061b", "a\xFF\u03B1b"},  // bytes no rule touches are kept as they are
                    });
}

TEST(ligature_repair, UntouchedTextsComeBackByteForByte) {
  EXPECT_EQ(lig::Repair{}.apply("a\xFF\xC3 b"), "a\xFF\xC3 b");
  const lig::Repair r{{{U'\u25A1', "ff"}}, true};
  EXPECT_EQ(r.apply("e\u25A1ect \xFF\xC3"), "effect \xFF\xC3");
  EXPECT_EQ(r.apply(""), "");
}

TEST(ligature_repair, ApplyPageRepairsTextAndRunsKeepingBoxes) {
  const lig::Repair r{{{U'\u25A1', "ff"}}, true};
  std::string text = "the e\u25A1ect of caf\u00B4e";
  std::vector<vantorel::pdf::TextRun> runs = {{"the", 0.1f, 0.2f, 0.05f, 0.01f},
                                              {"e\u25A1ect", 0.16f, 0.2f, 0.06f, 0.01f},
                                              {"caf\u00B4e", 0.3f, 0.2f, 0.05f, 0.01f}};
  r.apply_page(text, runs);
  EXPECT_EQ(text, "the effect of caf\u00E9");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].text, "effect");
  EXPECT_EQ(runs[2].text, "caf\u00E9");
  EXPECT_EQ(runs[1].l, 0.16f);
  EXPECT_EQ(runs[1].w, 0.06f);
}

TEST(ligature_repair, ARunOfOneDetachedAccentKeepsIt) {
  const lig::Repair r{{}, true};
  std::string text = "\u00B4 Alvarez";
  std::vector<vantorel::pdf::TextRun> runs = {{"\u00B4", 0.1f, 0.2f, 0.01f, 0.01f}, {"Alvarez", 0.1f, 0.21f, 0.1f, 0.01f}};
  r.apply_page(text, runs);
  EXPECT_EQ(text, " Alvarez");        // the page text follows the rule for a lone accent
  EXPECT_EQ(runs[0].text, "\u00B4");  // the run keeps it for the line builder
}

}  // namespace
