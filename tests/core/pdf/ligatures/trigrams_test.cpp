#include "pdf/ligatures/trigrams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lig = vantorel::ligatures;

namespace {

TEST(trigram_model, SmoothedMeanLogProbability) {
  lig::Trigrams empty;
  EXPECT_EQ(empty.mean(U""), 0.0);
  EXPECT_DOUBLE_EQ(empty.mean(U"abc"), std::log(0.1 / 2000));

  lig::Trigrams m;
  m.train(U"a");  // ^a$: one trigram
  EXPECT_EQ(m.trigram_total, 1);
  EXPECT_EQ(m.count(U'^', U'a', U'$'), 1u);
  m.train(U"Ab");  // ^ab, ab$
  EXPECT_EQ(m.trigram_total, 3);
  EXPECT_DOUBLE_EQ(m.mean(U"a"), std::log(1.1 / 2003));
  EXPECT_DOUBLE_EQ(m.mean(U"AB"), std::log(1.1 / 2003));
  EXPECT_DOUBLE_EQ(m.mean(U"ax"), (std::log(0.1 / 2003) * 2) / 2);
  EXPECT_EQ(m.mean(U""), 0.0);
}

TEST(trigram_model, FullLowerCasingPerCharacter) {
  lig::Trigrams m;
  m.train(U"\u0130");  // İ lower-cases to i + combining dot: ^, i, U+0307, $
  EXPECT_EQ(m.trigram_total, 2);
  EXPECT_EQ(m.count(U'^', U'i', U'\u0307'), 1u);
  EXPECT_EQ(m.count(U'i', U'\u0307', U'$'), 1u);
  m.train(U"\u03A3\u03A3");  // one character at a time: no final-sigma rule
  EXPECT_EQ(m.count(U'\u03C3', U'\u03C3', U'$'), 1u);
}

}  // namespace
