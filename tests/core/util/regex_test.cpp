/*
 * Tests the Regex wrapper: Unicode-aware classes and anchors, captures by index and by name,
 * stepping over empty matches in find_all, replacement templates, and treating bad patterns and
 * invalid UTF-8 as no match. Backtracking limits must turn into no match rather than a hang. Match
 * offsets are byte offsets into the UTF-8 subject.
 */
#include "util/regex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using vantorel::util::Regex;

TEST(Regex, UnicodeClassesAndAnchors) {
  struct Case {
    const char* pattern;
    std::string subject;
    bool matches;
  } cases[] = {
      {R"(^\s$)", "\u00a0", true},         // NBSP is white space
      {R"(^\s$)", "\u3000", true},         // ideographic space
      {R"(^\d+$)", "\u0661\u0662", true},  // Arabic-Indic digits
      {R"(^\w+$)", "straße", true},
      {R"(\bfoo\b)", "éfoo", false},       // é is a word character
      {R"(^abc$)", "abc\n", false},        // bare $ is the end of the text
      {R"((?m)^abc$)", "x\nabc\ny", true},
      {R"(\x{201c}q)", "\u201cq", true},
      {R"((?i)ÄB)", "äb", true},
      {R"(\p{Alphabetic}\p{White_Space})", "a\u2009", true},
  };
  // Every pattern must compile; a failure prints the pattern and the error.
  for (const auto& c : cases) {
    Regex re(c.pattern);
    ASSERT_TRUE(re.ok()) << c.pattern << ": " << re.error();
    EXPECT_EQ(re.test(c.subject), c.matches) << c.pattern << " on " << c.subject;
  }
}

TEST(Regex, CapturesByIndexAndUnsetGroups) {
  // On "zb" the match starts at byte 1; the (a) branch is not taken, so group 1 is unset, while x?
  // takes part and matches empty.
  static const Regex re(R"((a)|(b)(x?))");
  auto m = re.search("zb");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->start(), 1u);
  EXPECT_FALSE(m->has(1));  // did not take part
  EXPECT_TRUE(m->has(2));
  EXPECT_TRUE(m->has(3));  // took part, matched empty
  EXPECT_EQ(m->str("zb", 3), "");
  EXPECT_EQ(m->str("zb", 2), "b");
}

TEST(Regex, GroupsByName) {
  static const Regex re(R"((?P<est>\d+)(?:-(?P<hi>\d+))?)");
  auto m = re.search("x 12");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->str("x 12", re.group("est")), "12");
  // group("none") gives npos, and has(npos) is false rather than an error.
  EXPECT_FALSE(m->has(re.group("hi")));  // did not take part: not the same as an empty group
  EXPECT_EQ(re.group("none"), vantorel::util::Match::npos);
  EXPECT_FALSE(m->has(re.group("none")));
}

TEST(Regex, FindAllAdvancesOverEmptyMatches) {
  Regex re("x*");
  auto all = re.find_all("aé");
  // "aé" is 3 bytes, since é takes two, so empty matches fall at bytes 0, 1 and 3 and never inside
  // é.
  ASSERT_EQ(all.size(), 3u);  // before a, before é, at the end
  EXPECT_EQ(all[1].start(), 1u);
  EXPECT_EQ(all[2].start(), 3u);

  Regex re2("a*");
  auto m2 = re2.find_all("aab");
  // An empty match right where a non-empty one ended, at byte 2, is skipped.
  ASSERT_EQ(m2.size(), 2u);  // "aa", then the empty match at the end; none right after "aa"
  EXPECT_EQ(m2[0].end(), 2u);
  EXPECT_EQ(m2[1].start(), 3u);
}

TEST(Regex, ReplaceWithGroups) {
  Regex re(R"((\d+)-(\d+))");
  // "$2–$1" swaps the two numbers of the first match only.
  EXPECT_EQ(re.replace_first("p 1-2 and 3-4", "$2–$1"), "p 2–1 and 3-4");
  // ${2} is the braced group form, and $$ gives a literal dollar sign.
  EXPECT_EQ(re.replace_all("p 1-2 and 3-4", "${2}$$"), "p 2$ and 4$");
  Regex opt(R"(a(z)?)");
  // An unset group is replaced with nothing.
  EXPECT_EQ(opt.replace_all("ab", "[$1]"), "[]b");
}

TEST(Regex, InvalidInputIsNoMatch) {
  Regex bad("(unclosed");
  EXPECT_FALSE(bad.ok());
  EXPECT_FALSE(bad.test("unclosed"));
  Regex re("a");
  // A subject with invalid UTF-8 gives no match instead of an error.
  EXPECT_FALSE(re.test("\xff" "a"));
  EXPECT_TRUE(re.find_all("\xff" "a").empty());
}

TEST(Regex, CatastrophicBacktrackingHitsLimitNotHang) {
  Regex re(R"(^(a+)+$)");
  std::string s(40, 'a');
  s += 'b';
  // 40 a's and a trailing 'b' make the nested repeat backtrack exponentially; the test only
  // requires a false result.
  EXPECT_FALSE(re.test(s));
}

TEST(RegexAdversarial, LimitHitsAreNoMatchAndNotedAtMostOnce) {
  // "-" is both in the word class and the separator, under nested repeats.
  Regex re(R"(([\p{L}][\p{L}\-]*(?:(?: | ?- ?)[\p{L}][\p{L}\-]*)*?)\s+([\p{Lu}])(?:,|$))");
  std::string s;
  for (int i = 0; i < 40; ++i) s += "a-";
  s += "!";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(re.test(s));
  EXPECT_TRUE(re.find_all(s).empty());
  const std::string err = testing::internal::GetCapturedStderr();
  size_t notes = 0;
  // Counts "[regex]" notes in stderr; both calls together may produce at most one.
  for (size_t at = err.find("[regex]"); at != std::string::npos; at = err.find("[regex]", at + 1)) ++notes;
  EXPECT_LE(notes, 1u) << err;
  // The same Regex still matches normally after hitting the limit.
  EXPECT_TRUE(re.test("Smith J"));
}

TEST(Regex, EscapedLiteralMatchesItself) {
  // Holds metacharacters, a backslash-E pair, a group, a class, '$' and '#', each of which must
  // come out literal.
  std::string lit = R"(a.b*c\E(d)[e] $f#g)";
  Regex re(vantorel::util::regex_escape(lit));
  ASSERT_TRUE(re.ok());
  EXPECT_TRUE(re.full_match(lit));
  EXPECT_FALSE(re.test("aXb"));
}

TEST(Regex, FindAllOverLargeTextIsLinear) {
  std::string big;
  // Each repeat holds one digit run, so there are 20000 matches.
  for (int i = 0; i < 20000; ++i) big += "word é 12 ";
  Regex re(R"(\d+)");
  EXPECT_EQ(re.find_all(big).size(), 20000u);
}

TEST(Regex, RandomBytesNeverCrash) {
  // The fixed seed makes the random strings repeatable; their lengths run from 0 to 63 bytes.
  std::mt19937 rng(7);
  Regex re(R"((?i)\b(\w+)\s*[-–]\s*(\d+)?)");
  for (int n = 0; n < 2000; ++n) {
    std::string s(rng() % 64, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    (void)re.find_all(s);
    (void)re.replace_all(s, "$1$2");
  }
}
