/*
 * Tests UTF-8 repair and validation, UTF-16LE decoding, Unicode property checks, full case
 * mapping, normalisation, white-space-aware trimming and splitting, line splitting and character
 * counting. Several tests call ICU directly and compare its answers with the library's.
 */
#include "util/unicode.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <random>

namespace u = vantorel::util;

TEST(Unicode, LossyDecodingReplacesMaximalSubparts) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"a\xff" "b", "a\uFFFD" "b"},
      {"\xe2\x82", "\uFFFD"},             // truncated 3-byte sequence: one replacement
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate: each byte
      {"\xc0\xaf", "\uFFFD\uFFFD"},       // overlong
      {"\xef\xbf\xbd", "\uFFFD"},         // a real U+FFFD stays
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u::make_valid_utf8(c.in), c.out);
    // Whatever the input, the repaired text must itself validate.
    EXPECT_TRUE(u::is_valid_utf8(u::make_valid_utf8(c.in)));
  }
  EXPECT_TRUE(u::is_valid_utf8("\xef\xbf\xbd"));
  EXPECT_FALSE(u::is_valid_utf8("\xe2\x82"));
}

TEST(Unicode, Utf16) {
  const unsigned char le[] = {'A', 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 'z', 0};  // A 😀 lone-surrogate z
  EXPECT_EQ(u::utf16le_to_utf8(le, sizeof le), "A\U0001F600\uFFFDz");
  // A length of 3 cuts the second code unit after one byte, and that odd byte becomes U+FFFD.
  EXPECT_EQ(u::utf16le_to_utf8(le, 3), "A\uFFFD");
}

TEST(Unicode, Properties) {
  EXPECT_TRUE(u::is_white_space(0x00A0));
  EXPECT_TRUE(u::is_white_space(0x2009));
  EXPECT_TRUE(u::is_white_space(0x3000));
  // U+180E and U+200B are not White_Space, although they can look like spaces.
  EXPECT_FALSE(u::is_white_space(0x180E));
  EXPECT_FALSE(u::is_white_space(0x200B));
  EXPECT_TRUE(u::is_alphabetic(U'é'));
  EXPECT_FALSE(u::is_alphabetic(U'1'));
  EXPECT_TRUE(u::is_numeric(U'½'));
  EXPECT_TRUE(u::is_numeric(0x0661));
  EXPECT_EQ(u::digit_value(0x0663), 3);
  // ½ is numeric but not a decimal digit, so it has no digit value.
  EXPECT_EQ(u::digit_value(U'½'), -1);
  EXPECT_TRUE(u::is_uppercase(U'Ä'));
  EXPECT_TRUE(u::is_lowercase(U'ß'));
}

// The ASCII answers given without ICU must be ICU's own.
TEST(Unicode, AsciiPropertiesAreIcus) {
  // Checks each ASCII code point against ICU's White_Space and Alphabetic properties and its
  // general category N.
  for (UChar32 c = 0; c < 0x80; ++c) {
    EXPECT_EQ(u::is_white_space(c), static_cast<bool>(u_hasBinaryProperty(c, UCHAR_WHITE_SPACE))) << c;
    EXPECT_EQ(u::is_alphabetic(c), static_cast<bool>(u_hasBinaryProperty(c, UCHAR_ALPHABETIC))) << c;
    EXPECT_EQ(u::is_numeric(c), (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0) << c;
  }
}

TEST(Unicode, AsciiCaseMappingIsIcus) {
  std::string all;
  // The ASCII code points 1..127; ASCII case mapping keeps the length, so output buffers of the
  // same size are enough. A single err is checked once, after both ICU calls.
  for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
  std::u16string wide(all.begin(), all.end()), lower(all.size(), u'\0'), upper(all.size(), u'\0');
  UErrorCode err = U_ZERO_ERROR;
  u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(), static_cast<int32_t>(wide.size()), "", &err);
  u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), wide.data(), static_cast<int32_t>(wide.size()), "", &err);
  ASSERT_TRUE(U_SUCCESS(err));
  EXPECT_EQ(u::to_lower(all), std::string(lower.begin(), lower.end()));
  EXPECT_EQ(u::to_upper(all), std::string(upper.begin(), upper.end()));
}

TEST(Unicode, CaseMappingIsFull) {
  // Full mapping can change length: ß uppercases to "SS", and İ lowercases to i plus a combining
  // dot above.
  EXPECT_EQ(u::to_upper("straße"), "STRASSE");
  EXPECT_EQ(u::to_lower("İ"), "i\u0307");
  EXPECT_EQ(u::lower_char(U'İ'), "i\u0307");
  EXPECT_EQ(u::to_lower("ΟΔΟΣ"), "οδος");  // final sigma in context
  // lower_char maps one character without context, so Σ gives σ, while to_lower on "ΟΔΟΣ" uses the
  // final form.
  EXPECT_EQ(u::lower_char(U'Σ'), "σ");
}

TEST(Unicode, AsciiCaseFoldedEquality) {
  EXPECT_TRUE(u::equal_ascii_ci("S2a", "s2A"));
  EXPECT_FALSE(u::equal_ascii_ci("S2a", "S2ab"));
  EXPECT_FALSE(u::equal_ascii_ci("Ä", "ä"));  // only ASCII letters fold
  // Only letters fold, so this pair differs even though the codes are 32 apart.
  EXPECT_FALSE(u::equal_ascii_ci("[", "{"));  // 0x5B and 0x7B differ by 32 but are no letters
}

TEST(Unicode, Normalisation) {
  EXPECT_EQ(u::nfc("e\u0301"), "é");
  EXPECT_EQ(u::nfkd("ﬁ"), "fi");
  EXPECT_EQ(u::strip_marks("Crème brûlée"), "Creme brulee");
}

TEST(Unicode, WhiteSpaceHelpers) {
  EXPECT_EQ(u::trim("\u00a0 a b\u3000\n"), "a b");
  EXPECT_EQ(u::trim_start("\u2009x "), "x ");
  EXPECT_EQ(u::trim_end(" x\u2009"), " x");
  // Runs of any white space become one ASCII space, and both ends are trimmed.
  EXPECT_EQ(u::collapse_ws(" a \u00a0\tb\n\nc "), "a b c");
  auto w = u::words("one\u00a0two  three\u180e");
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[2], "three\u180e");  // U+180E is not White_Space
  EXPECT_EQ(u::word_count(" a b\u2009c "), 3u);
  EXPECT_EQ(u::word_count(""), 0u);
}

TEST(Unicode, LinesAtLineFeedsOrAtEveryBreak) {
  using Lines = std::vector<std::string_view>;
  // Only LF splits: CR before LF is dropped, a lone CR stays, a trailing LF gives an empty last
  // line, and an empty text is one empty line.
  EXPECT_EQ(u::lines("a\r\nb\rc\n"), (Lines{"a", "b\rc", ""}));
  EXPECT_EQ(u::lines(""), (Lines{""}));
  // Here CR and LF each break a line, so CRLF leaves an empty line between "a" and "b".
  EXPECT_EQ(u::lines_at_any_break("a\r\nb\rc\n"), (Lines{"a", "", "b", "c", ""}));
}

TEST(Unicode, CharacterCounting) {
  std::string s = "aé😀b";
  // The bytes are a (1), é (2), 😀 (4) and b (1), 8 in all; é covers bytes 1..2 and the emoji
  // covers bytes 3..6.
  EXPECT_EQ(u::char_count(s), 4u);
  EXPECT_EQ(u::first_chars(s, 2), "aé");
  EXPECT_EQ(u::last_chars(s, 2), "😀b");
  EXPECT_EQ(u::last_chars(s, 10), s);
  EXPECT_EQ(u::floor_char_boundary(s, 2), 1u);  // inside é
  EXPECT_EQ(u::floor_char_boundary(s, 5), 3u);  // inside the emoji
  // An index past the end clamps to the size.
  EXPECT_EQ(u::floor_char_boundary(s, 99), s.size());
  EXPECT_EQ(u::first_char("éa"), U'é');
  EXPECT_EQ(u::last_char("a😀"), U'😀');
  // An empty text gives 0 for both first_char and last_char.
  EXPECT_EQ(u::first_char(""), 0u);
  EXPECT_EQ(u::last_char(""), 0u);
}

TEST(Unicode, RandomBytesNeverCrash) {
  std::mt19937 rng(11);
  for (int n = 0; n < 3000; ++n) {
    std::string s(rng() % 40, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    std::string v = u::make_valid_utf8(s);
    ASSERT_TRUE(u::is_valid_utf8(v));
    (void)u::to_lower(s);
    (void)u::nfkd(s);
    (void)u::collapse_ws(s);
    // For every index from 0 to the size, the boundary found is never past the index.
    for (size_t i = 0; i <= s.size(); ++i) ASSERT_LE(u::floor_char_boundary(s, i), i);
  }
}
