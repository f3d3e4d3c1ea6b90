#include "pdf/ligatures/judge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "synthetic.h"

namespace lig = vantorel::ligatures;
using vantorel::test::kFiller;
using vantorel::test::words_of;

namespace {

using Pairs = std::vector<lig::LigaturePair>;

Pairs judged(const std::vector<std::string>& texts, bool capital, const lig::DiacriticEvidence& ev = {}) {
  Pairs out = lig::judge(words_of(texts), capital, ev);
  std::ranges::sort(out);
  return out;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(s).push_back(' ');
  return out;
}

TEST(ligature_judge, NothingToJudge) {
  EXPECT_TRUE(lig::judge({}, false, {}).empty());
  EXPECT_TRUE(lig::judge({}, true, {}).empty());
  EXPECT_TRUE(judged({std::string(kFiller)}, false).empty());
  EXPECT_TRUE(judged({std::string(kFiller)}, true).empty());
}

TEST(ligature_judge, CandidateSets) {
  struct Case {
    char32_t c;
    bool capital, candidate;
  } cases[] = {
      {U'\u25A1', false, true}, {U'\uFFFD', false, true}, {U'&', false, true},  {U'`', false, true},
      {U'\u001C', false, true},  // T1 "fi" from a font without a text map
      {U'\u0002', false, false},  // the line-end hyphen marker
      {U'\u0301', false, false},  // a combining accent of a decomposed letter
      {U'\u0015', false, false}, {U'^', false, false},  {U'\u00B4', false, false}, {U'-', false, false},
      {U'\u2013', false, false}, {U'\u00A9', false, false}, {U'\u2264', false, false}, {U'\u0085', false, false},
      {U'\uF06D', false, false}, {U'\u00A0', false, false}, {U'a', false, false},   {U'C', false, false},
      {U'7', false, false},      {U'C', true, true},        {U'\u00C9', true, true}, {U'c', true, false},
      {U'\u25A1', true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(lig::is_ligature_candidate(c.c, c.capital), c.candidate) << uint32_t(c.c);
}

TEST(ligature_judge, OddCharacterStandsForTheLigatureOfKnownWords) {
  EXPECT_EQ(judged(vantorel::test::damaged_pages(), false), (Pairs{{U'\u25A1', "ff"}}));
  // Decomposed accents sit between lowercase letters too, but belong to the letter before them.
  EXPECT_TRUE(judged({"Pe\u0301rez espe\u0301cie cafe\u0301s re\u0301sume\u0301 " + std::string(kFiller)}, false).empty());
  // A hyphen is never taken for a ligature, however word-like its spots.
  EXPECT_TRUE(judged({"the e-ect of di-erent sta- e-ects " + std::string(kFiller)}, false).empty());
}

const std::string kEffects =
    "the e\u25A0ect of di\u25A0erent e\u25A0ects di\u25A0erence e\u25A0orts " + std::string(kFiller);

TEST(ligature_judge, TallyAboveTwiceTheSpotsIsNeverAccepted) {
  EXPECT_EQ(judged({kEffects + repeat("\u25A0", 5)}, false), (Pairs{{U'\u25A0', "ff"}}));
  EXPECT_TRUE(judged({kEffects + repeat("\u25A0", 6)}, false).empty());
}

TEST(ligature_judge, BestReadingMustComeNearTheDocumentsOwnWords) {
  // A common word repeated raises the document's mean word score: the "ff" readings
  // stay within the slack below it with 25 more, and fall outside it with 35.
  EXPECT_EQ(judged({kEffects + repeat("the", 25)}, false), (Pairs{{U'\u25A0', "ff"}}));
  EXPECT_TRUE(judged({kEffects + repeat("the", 35)}, false).empty());
}

TEST(ligature_judge, PrefilterWantsSpotsInsideWords) {
  // Word-final spots only (sta?) fail the test that half the spots sit between lowercase letters.
  const std::string ends = "sta\u25A0 cuto\u25A0 sni\u25A0 sta\u25A0 " + std::string(kFiller);
  EXPECT_TRUE(judged({ends}, false).empty());
  EXPECT_EQ(judged({ends + "e\u25A0ect di\u25A0erent e\u25A0ects di\u25A0erence"}, false),
            (Pairs{{U'\u25A0', "ff"}}));
  // One spot, or one context seen twice, is not enough.
  EXPECT_TRUE(judged({"e\u25A0ect " + std::string(kFiller)}, false).empty());
  EXPECT_TRUE(judged({"e\u25A0ect e\u25A0ect " + std::string(kFiller)}, false).empty());
}

TEST(ligature_judge, EqualKnownCountAndScoreGoToTheLaterText) {
  // The document spells both readings of every spot, with mirrored trigrams:
  // "fi" and "ti" tie on both counts, and "fi" comes later in the list.
  const std::string doc = "qxfizq qxtizq vqfikv vqtikv qx\u25A0zq vq\u25A0kv " + std::string(kFiller);
  EXPECT_EQ(judged({doc}, false), (Pairs{{U'\u25A0', "fi"}}));
}

TEST(ligature_judge, NoPlainLowercaseWordLeavesNoBaseline) {
  EXPECT_EQ(judged({"e\u25A0ect Di\u25A0erent sta\u25A0 E\u25A0ects 1999"}, false), (Pairs{{U'\u25A0', "ff"}}));
}

// The grave accents of these words all precede letters they do not compose with.
lig::DiacriticEvidence grave_evidence(uint64_t composable, uint64_t letter_followed) {
  lig::DiacriticEvidence ev;
  ev.composable[U'`'] = composable;
  ev.letter_followed[U'`'] = letter_followed;
  return ev;
}

TEST(ligature_judge, GraveAccentNeedsStrongDictionarySupport) {
  const std::string five = "e`ciency o`cial su`cient di`cult a`nity " + std::string(kFiller);
  const std::string two = "e`ciency o`cial e`ciency o`cial " + std::string(kFiller);
  EXPECT_EQ(judged({five}, false, grave_evidence(0, 5)), (Pairs{{U'`', "ffi"}}));
  EXPECT_TRUE(judged({two}, false, grave_evidence(0, 4)).empty());  // fewer than three known readings
  std::string two_other = two;
  std::ranges::replace(two_other, '`', '#');
  EXPECT_TRUE(judged({two_other}, false).empty());  // '#' is ordinary punctuation
  // The same shape with a character other than the grave accent needs no three readings.
  EXPECT_EQ(judged({"e\u25A0ciency o\u25A0cial e\u25A0ciency o\u25A0cial " + std::string(kFiller)}, false),
            (Pairs{{U'\u25A0', "ffi"}}));
}

TEST(ligature_judge, GraveAccentThatMostlyComposesIsAnAccent) {
  const std::string five = "e`ciency o`cial su`cient di`cult a`nity " + std::string(kFiller);
  struct Case {
    uint64_t composable, letter_followed;
    bool accepted;
  } cases[] = {{0, 0, false}, {9, 1, false}, {90, 10, false}, {8, 2, true}, {0, 5, true}};
  for (const auto& c : cases)
    EXPECT_EQ(judged({five}, false, grave_evidence(c.composable, c.letter_followed)).size(), c.accepted ? 1u : 0u)
        << c.composable << "/" << c.letter_followed;
}

// Capital readings whose trigrams the document knows (abfiqo is made of abfide and
// xyfiqo) without spelling them: a large margin over the plain reading (abcqo).
const std::string kCapitalBase = "abfide xyfiqo mnfiru " + std::string(kFiller);

TEST(ligature_judge, AsciiCapitalWithLargeMarginNeedsNoDictionary) {
  EXPECT_EQ(judged({kCapitalBase + "abCqo xyCde mnCqo"}, true), (Pairs{{U'C', "fi"}}));
  EXPECT_TRUE(judged({kCapitalBase + "abCqo xyCde"}, true).empty());  // fewer than three spots
  // The document spelling the plain reading abcqo narrows the margin: three times it
  // stays large, four times it is small and, with no reading a known word, nothing is taken.
  EXPECT_EQ(judged({kCapitalBase + repeat("abcqo", 3) + "abCqo xyCde mnCqo"}, true), (Pairs{{U'C', "fi"}}));
  EXPECT_TRUE(judged({kCapitalBase + repeat("abcqo", 4) + "abCqo xyCde mnCqo"}, true).empty());
}

TEST(ligature_judge, AsciiCapitalWithSmallMarginNeedsDictionarySupport) {
  // Word-initial capitals are tallied but no spots: the tally exceeds twice the spots.
  const std::string initials = "Cab Cde Cfg Chi Cjk Clm Cno ";
  EXPECT_TRUE(judged({kCapitalBase + initials + "abCqo xyCde mnCqo"}, true).empty());
  EXPECT_EQ(judged({kCapitalBase + initials + "signiCcant speciCc deCned"}, true), (Pairs{{U'C', "fi"}}));
}

TEST(ligature_judge, NonAsciiCapitalWithLargeMarginNeedsOneKnownWord) {
  EXPECT_TRUE(judged({kCapitalBase + "ab\u0416qo xy\u0416de"}, true).empty());
  EXPECT_EQ(judged({kCapitalBase + "abfiqo ab\u0416qo xy\u0416de"}, true), (Pairs{{U'\u0416', "fi"}}));
}

}  // namespace
