#include <gtest/gtest.h>

#include "fixtures.h"
#include "pdf/intake.h"
#include "pdf/soft_hyphen.h"

using vantorel::test::fixture_bytes;
namespace pdf = vantorel::pdf;

namespace {

std::vector<std::string> texts(const std::vector<pdf::TextRun>& runs) {
  std::vector<std::string> out;
  for (const auto& r : runs) out.push_back(r.text);
  return out;
}

std::vector<std::string> words_of(const char* fixture, uint32_t page) {
  auto words = pdf::word_runs(fixture_bytes(fixture), page);
  EXPECT_TRUE(words) << words.error();
  return words ? texts(*words) : std::vector<std::string>{};
}

}  // namespace

TEST(word_runs, GapsSizesAndOverstrikesOnAPage) {
  // The engine spaces both gaps itself; a larger size starts a word; a letter printed twice
  // comes out once, signs painted over dashes combine, two letters stay two.
  EXPECT_EQ(words_of("overstrike.pdf", 1),
            (std::vector<std::string>{"near", "x", "y", "far", "x", "y", "size", "ab", "cd", "ge", "\u2265", "le",
                                      "\u2264", "other", "\uFFFD", "letters", "f", "i", "bold", "B", "end"}));
}

TEST(word_runs, TextAcrossTheReadingDirectionIsLeftOut) {
  EXPECT_EQ(words_of("rotated.pdf", 1), (std::vector<std::string>{"Upright", "words"}));
  // Page 2 is shown turned a quarter: the text along the unrotated page is sideways on screen.
  auto words = pdf::word_runs(fixture_bytes("rotated.pdf"), 2);
  ASSERT_TRUE(words) << words.error();
  ASSERT_EQ(texts(*words), (std::vector<std::string>{"Screen", "upright"}));
  const auto& w = words->front();
  EXPECT_GT(w.w * 792, 2 * w.h * 612);  // wider than tall on screen (792 x 612 pt)
  EXPECT_LT(w.l + w.w, words->back().l);
  EXPECT_LE(w.t + w.h, 1);
}

TEST(word_runs, PagesAndErrors) {
  const auto bytes = fixture_bytes("overstrike.pdf");
  auto first = pdf::word_runs(bytes, 1), zero = pdf::word_runs(bytes, 0);
  ASSERT_TRUE(first && zero);
  EXPECT_EQ(pdf::to_json(*first), pdf::to_json(*zero));

  EXPECT_EQ(pdf::word_runs(bytes, 65537).error(), "page out of range");
  auto beyond = pdf::word_runs(bytes, 65536);
  ASSERT_FALSE(beyond);
  EXPECT_TRUE(beyond.error().starts_with("get page 65536: ")) << beyond.error();
  auto junk = pdf::word_runs(std::vector<uint8_t>{'%', 'P', 'D', 'F'}, 1);
  ASSERT_FALSE(junk);
  EXPECT_TRUE(junk.error().starts_with("load pdf: ")) << junk.error();
}

TEST(word_runs, LineEndHyphensSettleWithTheDocumentLexicon) {
  const auto bytes = fixture_bytes("hyphenated.pdf");
  auto words = pdf::word_runs(bytes, 1);
  ASSERT_TRUE(words) << words.error();
  auto before = texts(*words);
  // The marker ends its word; the margin number is a word of its own.
  auto treat = std::ranges::find(before, "treat\x02");
  ASSERT_NE(treat, before.end());
  EXPECT_EQ(treat[1], "2");
  EXPECT_EQ(treat[2], "ment");

  auto texts_of_pages = pdf::extract_texts(bytes, 60);
  ASSERT_TRUE(texts_of_pages);
  auto lexicon = vantorel::soft_hyphen::Lexicon::from_texts(*texts_of_pages);
  vantorel::soft_hyphen::settle_words(lexicon, *words);
  auto after = texts(*words);
  EXPECT_NE(std::ranges::find(after, "treat\x02"), after.end());  // joined: the marker stays for the joiner
  EXPECT_NE(std::ranges::find(after, "well-\x02"), after.end());  // kept: a hyphen in front of it
  EXPECT_EQ(std::ranges::find(after, "well\x02"), after.end());
}
