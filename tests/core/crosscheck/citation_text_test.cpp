// The citation readers' shared text helpers: folding, initials, flattened lines, the
// snippet cut and the test for a list standing right after a quantity.
#include <gtest/gtest.h>

#include <string>

#include "crosscheck/citation_text.h"
#include "util/unicode.h"

namespace vantorel {
namespace {

TEST(CitationText, FoldKeepsLettersAndNumbersOnly) {
  EXPECT_EQ(citation_fold("O'Neil-Żak"), "oneilzak");
  EXPECT_EQ(citation_fold("Müller-Lüdenscheidt"), "mullerludenscheidt");
  EXPECT_EQ(citation_fold("Straße"), "straße");        // ß is no table letter
  EXPECT_EQ(citation_fold("ÆSIR 2020"), "æsir2020");  // Æ lower-cases to æ and stays
  EXPECT_EQ(citation_fold("Dvořák"), "dvořak");       // ř is not folded, á is
  EXPECT_EQ(citation_fold("İnce"), "ince");           // first character of a longer lower case
  EXPECT_EQ(citation_fold("Ωμέγα"), "ωμέγα");
}

TEST(CitationText, CapitalInitials) {
  EXPECT_EQ(capital_initials("World Health Organization"), "WHO");
  EXPECT_EQ(capital_initials("the lancet"), "");
  EXPECT_EQ(capital_initials("Ärzte ohne Grenzen"), "ÄG");
  EXPECT_EQ(capital_initials("  Centers\nfor Disease  Control "), "CDC");
}

TEST(CitationText, FlattenLinesDropsMarginNumbers) {
  EXPECT_EQ(crosscheck::flatten_lines("12 The cohort was\nfollowed up   13\n14 until 2019"),
            "The cohort was followed up until 2019");
  EXPECT_EQ(crosscheck::flatten_lines("1234 participants were seen"), "1234 participants were seen");
  EXPECT_EQ(crosscheck::flatten_lines("recruited in\n2018"), "recruited in 2018");  // four digits stay
}

TEST(CitationText, TailStartsAtAWord) {
  std::string text;
  for (int i = 0; text.size() < 100; ++i) text += "word" + std::to_string(i % 10) + " ";
  text.resize(100);
  const std::string cut = crosscheck::tail(text, 48);
  EXPECT_LE(util::char_count(cut), 48u);
  EXPECT_TRUE(cut.starts_with("word")) << cut;
  EXPECT_TRUE(text.ends_with(cut));
  // A window without a space comes back whole.
  const std::string letters(60, 'x');
  EXPECT_EQ(crosscheck::tail("  " + letters + "  ", 48), std::string(48, 'x'));
  EXPECT_EQ(crosscheck::tail("  short text  ", 48), "short text");
  // Counted in characters, not bytes.
  EXPECT_EQ(crosscheck::tail("ééé ééé", 5), "ééé");
}

TEST(CitationText, FollowsQuantity) {
  struct Case {
    const char* before;
    bool plain, percent;
  } cases[] = {
      {"rose by 12% ", false, true},  {"rose by 0.5 ", true, true},  {"a dose of ±2 ", true, true},
      {"as shown ", false, false},    {"", false, false},            {"line one\n", false, false},
      {"a range 1.2–3.4 ", false, false},  // the en dash is no sign
      {"scores of −3", true, true},   {"then\t", false, false},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.before) + "[12]";
    const size_t at = text.size() - 4;
    EXPECT_EQ(follows_quantity(text, at, false), c.plain) << c.before;
    EXPECT_EQ(follows_quantity(text, at, true), c.percent) << c.before;
  }
}

}  // namespace
}  // namespace vantorel
