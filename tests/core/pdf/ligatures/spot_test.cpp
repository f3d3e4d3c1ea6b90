#include "pdf/ligatures/spot.h"

#include <gtest/gtest.h>

#include "pdf/ligatures/compose.h"

namespace lig = vantorel::ligatures;

namespace {

struct SpotCase {
  std::u32string text;
  size_t pos;
  bool capital;
  bool spot;
};

TEST(ligature_spot, OddCharacters) {
  const SpotCase cases[] = {
      {U"e\u25A1ect", 1, false, true},    // between lowercase letters
      {U"sta\u25A1", 3, false, true},     // word-final after two lowercase letters
      {U"a\u25A1", 1, false, false},      // word-final after one letter
      {U"sta\u25A12", 3, false, false},   // a digit follows
      {U"\u25A1nd", 0, false, true},      // word-initial before two lowercase letters
      {U"\u25A1n", 0, false, false},      // word-initial before one letter
      {U"3\u25A1nd", 1, false, false},    // after a digit
      {U"3\u25A1", 1, false, false},
      {U"\u25A1", 0, false, false},       // alone
      {U"A\u25A1B", 1, false, false},
      {U"John\u25A1s", 4, false, false},  // possessive with an odd apostrophe
      {U"John\u25A1s,", 4, false, false},
      {U"John\u25A1s\u201D", 4, false, true},  // a non-ASCII mark after the s: not a possessive tail
      {U"John\u25A1ss", 4, false, true},
      {U"e&ect", 1, false, true},         // an ampersand between letters may be a ligature
      {U"&amp;", 0, false, false},        // a character entity
      {U"x&amp;y", 1, false, false},
      {U"a&;", 1, false, false},          // ampersand directly before a semicolon
      {U"a=b&cd", 3, false, false},       // a query string
      {U"e&e1;", 1, false, true},         // not an entity: a digit before the semicolon
  };
  for (const auto& c : cases)
    EXPECT_EQ(lig::ligature_spot(c.text, c.pos, c.capital), c.spot)
        << std::string(c.text.begin(), c.text.end()).size() << " chars, pos " << c.pos;
}

TEST(ligature_spot, Capitals) {
  const SpotCase cases[] = {
      {U"signiCcant", 5, true, true},
      {U"Cnd", 0, true, false},        // a capital that starts a word
      {U"ECect", 1, true, true},       // after an initial capital
      {U"EECect", 2, true, false},
      {U"eCE", 1, true, false},        // no lowercase letter follows
      {U"McDonald", 2, true, false},   // Mc and Mac heads are names
      {U"MacArthur", 3, true, false},
      {U"MicDonald", 3, true, true},
      {U"(McDonald", 3, true, true},   // the head is "(Mc", not "Mc"
      {U"e\u00C9ect", 1, true, true},  // non-ASCII capital between lowercase letters
      {U"\u00C9\u00C9ect", 1, true, true},
      {U"ab\u00C9", 2, true, true},    // non-ASCII capital, word-final
      {U"1\u00C9ab", 1, true, false},  // after a digit
  };
  for (const auto& c : cases) EXPECT_EQ(lig::ligature_spot(c.text, c.pos, c.capital), c.spot) << "pos " << c.pos;
}

TEST(ligature_spot, LooksOnlyAtTheWordAroundThePosition) {
  const std::u32string text = U"the e\u25A1ect of \u25A1 and 3\u25A1 The ECect";
  EXPECT_TRUE(lig::ligature_spot(text, 5, false));
  EXPECT_FALSE(lig::ligature_spot(text, 13, false));  // alone between spaces
  EXPECT_FALSE(lig::ligature_spot(text, 20, false));  // after a digit
  EXPECT_TRUE(lig::ligature_spot(text, 27, true));    // second letter of a word inside a text
  EXPECT_FALSE(lig::ligature_spot(text, 99, false));
}

TEST(ligature_compose, Table) {
  struct Case {
    char32_t mark, base;
    std::optional<char32_t> out;
  } cases[] = {
      {U'\u00B4', U'e', U'é'},  {U'\u00B4', U'S', U'Ś'},     {U'\u00B4', U'\u0131', U'í'},  // dotless i
      {U'^', U'o', U'ô'},       {U'\u02C6', U'o', U'ô'},     {U'^', U'\u0131', U'î'},
      {U'`', U'a', U'à'},       {U'\u00A8', U'Y', U'Ÿ'},     {U'\u00AF', U'u', U'ū'},
      {U'\u00B8', U'c', U'ç'},  {U'\u02C7', U't', U'ť'},     {U'\u02D9', U'z', U'ż'},
      {U'\u02DA', U'U', U'Ů'},  {U'\u02DC', U'n', U'ñ'},     {U'\u02DD', U'o', U'ő'},
      {U'\u00B4', U'b', std::nullopt}, {U'`', U'n', std::nullopt}, {U'~', U'n', std::nullopt},
      {U'e', U'e', std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lig::compose(c.mark, c.base), c.out) << uint32_t(c.mark) << " " << uint32_t(c.base);
  for (char32_t m : {U'^', U'`', U'\u00A8', U'\u00AF', U'\u00B4', U'\u00B8', U'\u02C6', U'\u02C7', U'\u02D9', U'\u02DA',
                     U'\u02DC', U'\u02DD'})
    EXPECT_TRUE(lig::is_spacing_diacritic(m));
  EXPECT_FALSE(lig::is_spacing_diacritic(U'~'));
  EXPECT_FALSE(lig::is_spacing_diacritic(U'\u0301'));  // a combining mark is not a spacing one
}

}  // namespace
