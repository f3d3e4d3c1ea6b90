/*
 * Unit tests for the byline token layer: reading digit and letter key lists against a highest key,
 * spotting credentials and group names, normalising marks, tokenising one line under a Ctx, and
 * parse_lines, which pairs tokens into names. shown() renders each Tok by kind as a short string,
 * so a whole line's tokens compare as one vector. expect_names checks every field of each parsed
 * name. Ctx carries what the block around a line knows: the highest digit or letter key, letter
 * keying, note letters, and one name per line. Several cases show the same text read differently
 * under another Ctx.
 */
#include "native/byline/tokens.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <optional>
#include <string>
#include <vector>

#include "env_var.h"
#include "native/byline/keys.h"
#include "native/byline/pairing.h"

namespace {

using namespace vantorel::native::byline_tokens;
using Keys = std::optional<std::vector<uint32_t>>;

TEST(BylineTokens, DigitKeys) {
  std::vector<uint32_t> one_to_13;
  // Holds the expected result of "1-13", the longest range the cases accept.
  for (uint32_t k = 1; k <= 13; ++k) one_to_13.push_back(k);
  const struct {
    const char* text;
    uint32_t max;
    Keys want;
  } cases[] = {
      {"1,2", 0, std::vector<uint32_t>{1, 2}},
      {"1, 2 ,3", 0, std::vector<uint32_t>{1, 2, 3}},
      {"0,61", 0, std::vector<uint32_t>{}},
      {"2,2,3", 0, std::vector<uint32_t>{2, 3}},
      {"5-5", 0, std::vector<uint32_t>{5}},
      {"1-13", 0, one_to_13},
      {"1-14", 0, std::vector<uint32_t>{}},
      {"1-20", 0, std::vector<uint32_t>{}},
      {"3-1,2", 0, std::vector<uint32_t>{2}},
      {"12", 0, std::vector<uint32_t>{12}},
      {"12", 10, std::vector<uint32_t>{12}},
      {"12", 3, std::vector<uint32_t>{1, 2}},
      {"21", 3, std::vector<uint32_t>{21}},
      {"13", 3, std::vector<uint32_t>{1, 3}},
      {"31", 3, std::vector<uint32_t>{31}},
      {"123", 3, std::vector<uint32_t>{1, 2, 3}},
      {"123", 2, std::nullopt},
      {"a", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"1,", 0, std::nullopt},
      {"\u0663", 0, std::nullopt},  // a digit of another script is no key
  };
  // From the cases: an empty vector means the text was shaped like keys but gave no usable number,
  // while nullopt means it is not keys. Repeated numbers collapse, and a reversed range is
  // dropped. A max of 0 keeps "12" whole; a max of 3 splits it into 1 and 2. "21" and "31" stay
  // whole, and "123" becomes nullopt when 3 exceeds a max of 2.
  for (const auto& c : cases) EXPECT_EQ(parse_digit_keys(c.text, c.max), c.want) << c.text << " max " << c.max;
}

TEST(BylineTokens, LetterKeys) {
  const struct {
    const char* text;
    uint32_t max;
    Keys want;
  } cases[] = {
      {"a,c", 3, std::vector<uint32_t>{1, 3}},
      {"a, b", 3, std::vector<uint32_t>{1, 2}},
      {"d", 3, std::nullopt},
      {"ab", 3, std::nullopt},
      {"aa", 3, std::nullopt},
      {"aa", 30, std::vector<uint32_t>{27}},
      {"bb", 30, std::vector<uint32_t>{28}},
      {"zzzz", 104, std::vector<uint32_t>{104}},
      {"a", 0, std::nullopt},
      {"A", 3, std::nullopt},
  };
  // Letters count from a=1. A doubled letter counts one more round of 26, so "aa" is 27 and "zzzz"
  // is 3·26+26=104. Keys above the max, mixed pairs such as "ab", uppercase letters, and any
  // letter with a max of 0 give nullopt.
  for (const auto& c : cases) EXPECT_EQ(parse_letter_keys(c.text, c.max), c.want) << c.text << " max " << c.max;
}

TEST(BylineTokens, CredentialsAndGroups) {
  // Degrees pass in any case and with a trailing comma, a slash pair or a parenthesised suffix.
  // "Ms", "Ma", "Do" and "Mrs" do not, and neither does a slash pair whose second part is no
  // degree.
  for (const char* yes : {"MD", "md", "Md", "MS", "MA", "Ph.D.", "M.Sc.", "FRCS(Urol)", "FRCS(Ed)", "MBBS,", "MD/PhD",
                          "PhD/MPH", "MD/", "DClinPsych"})
    EXPECT_TRUE(is_credential(yes)) << yes;
  for (const char* no : {"Ms", "Ma", "Do", "MD/Xy", "Anna", "", "Mrs"}) EXPECT_FALSE(is_credential(no)) << no;

  using W = std::vector<std::string>;
  // A group word alone is not a group, but with another word before it, it is.
  EXPECT_TRUE(is_group(W{"Study", "Group"}));
  EXPECT_FALSE(is_group(W{"Group"}));
  EXPECT_TRUE(is_group(W{"Smith", "Trialists"}));
  EXPECT_FALSE(is_group(W{"Anna", "Berg"}));
  // ends_in_group_word ignores trailing punctuation and a glued key, as "Consortium:" and "Group1"
  // show; "Study" as a last word does not count, and an empty list gives false.
  EXPECT_FALSE(ends_in_group_word(W{"Nordic", "Heart", "Study"}));
  EXPECT_TRUE(ends_in_group_word(W{"Writing", "Committee"}));
  EXPECT_TRUE(ends_in_group_word(W{"Consortium:"}));
  EXPECT_TRUE(ends_in_group_word(W{"Group1"}));
  EXPECT_FALSE(ends_in_group_word(W{}));

  // The count is of letters, not bytes or characters: "ø" takes two UTF-8 bytes yet counts once,
  // and "-2" adds nothing.
  EXPECT_EQ(letters("Sølvberg-2"), 8u);
}

TEST(BylineTokens, Normalise) {
  // A digit-letter-digit run whose digits repeat collapses to its first digit, but "1a2" is kept.
  // Superscripts and the star form become ASCII, spacing is fixed around the comma and the
  // no-break space, the dash becomes a hyphen, and a stray "b)" after a closing bracket is
  // dropped.
  EXPECT_EQ(normalise("Berg1a1, Lee2b2"), "Berg1, Lee2");
  EXPECT_EQ(normalise("Berg1a2"), "Berg1a2");
  EXPECT_EQ(normalise("Berg\u00b9\u00b2\u2217,Anna\u00a0Lee\u2013Chen"), "Berg12*, Anna Lee-Chen");
  EXPECT_EQ(normalise("Lee (Oslo)b)"), "Lee (Oslo)");
}

// Tokens in a compact form: kind, then text, keys and symbols where the kind carries them.
std::string shown(const Tok& t) {
  // Keys are joined by commas, then come the symbols, then any leading symbols after "lead".
  auto data = [&](std::string head) {
    if (!t.keys.empty()) head += fmt::format(" {}", fmt::join(t.keys, ","));
    if (!t.symbols.empty()) head += " " + t.symbols;
    if (!t.lead.empty()) head += " lead " + t.lead;
    return head;
  };
  switch (t.kind) {
    case Tok::Kind::Name: return data("N " + t.text);
    case Tok::Kind::Credential: return data("C");
    case Tok::Kind::Keys: return data("K");
    case Tok::Kind::LeadKeys: return data("L");
    case Tok::Kind::Separator: return ",";
    case Tok::Kind::Dash: return "-";
    case Tok::Kind::Title: return "T";
    case Tok::Kind::Word: return "W " + t.text;
    case Tok::Kind::LineEnd: return "$";
  }
  // Reached only if kind holds a value outside the listed enumerators.
  return "?";
}

std::vector<std::string> tokens(const std::string& line, const Ctx& ctx = {}, bool glued_letters = false) {
  std::vector<Tok> out;
  // tokenise_line appends to out, which starts empty here.
  tokenise_line(line, ctx, glued_letters, false, out);
  std::vector<std::string> s;
  for (const Tok& t : out) s.push_back(shown(t));
  return s;
}

using Toks = std::vector<std::string>;

TEST(BylineTokens, TokeniseLine) {
  Ctx digits3;
  digits3.max_digit_key = 3;
  Ctx digits12;
  digits12.max_digit_key = 12;
  Ctx letters2;
  letters2.letter_keyed = true;
  letters2.max_letter_key = 2;
  Ctx letters5 = letters2;
  letters5.max_letter_key = 5;
  // In the cases below: "and" becomes a separator but "AND" stays a name. Text after " - " is
  // dropped, and so is text after an email address. "PhD1" is a credential carrying key 1, while
  // "Ma" stays a name. "e" is dropped unless letter keys reach 5, when it is key 5. "Berg123"
  // splits into keys under a max of 3 but stays whole under 12. A split accent is rejoined into
  // "Jose", and an empty line gives only the line end.
  const struct {
    const char* line;
    Ctx ctx;
    Toks want;
  } cases[] = {
      {"Anna Berg1,2*, Tom de Vries3", digits3,
       {"N Anna", "N Berg 1,2 *", ",", "N Tom", "N de", "N Vries 3", "$"}},
      {"1,2 Anna Berg", {}, {"L 1,2", "N Anna", "N Berg", "$"}},
      {"1*Anna", {}, {"L 1 *", "N Anna", "$"}},
      {"*\u2020Anna Berg", {}, {"N Anna lead *\u2020", "N Berg", "$"}},
      {"Berg (1,2)", {}, {"N Berg", "K 1,2", "$"}},
      {"Berg [a][b]", letters2, {"N Berg", "K 1,2", "$"}},
      {"Anna Berg and Tom Lee", {}, {"N Anna", "N Berg", ",", "N Tom", "N Lee", "$"}},
      {"Anna Berg AND Tom Lee", {}, {"N Anna", "N Berg", "N AND", "N Tom", "N Lee", "$"}},
      {"Anna Berg - University of Oslo", {}, {"N Anna", "N Berg", "-", "$"}},
      {"Berg, PhD1", {}, {"N Berg", ",", "C 1", "$"}},
      {"Berg, MA", {}, {"N Berg", ",", "C", "$"}},
      {"Berg, Ma", {}, {"N Berg", ",", "N Ma", "$"}},
      {"Maria Silva e Joana Reis", {}, {"N Maria", "N Silva", "N Joana", "N Reis", "$"}},
      {"Maria Silva e Joana Reis", letters5, {"N Maria", "N Silva", "K 5", "N Joana", "N Reis", "$"}},
      {"Dr. Anna Berg", {}, {"T", "N Anna", "N Berg", "$"}},
      {"Berg123", digits3, {"N Berg 1,2,3", "$"}},
      {"Berg123", digits12, {"N Berg123", "$"}},
      {"Berg\u00b9\u00b2", digits12, {"N Berg 12", "$"}},
      {"Berg1a1", {}, {"N Berg 1", "$"}},
      {"Jos \u00b4e Berg", {}, {"N Jose", "N Berg", "$"}},
      {"Lee A, anna@uni.no", {}, {"N Lee", "N A", ",", "$"}},
      {"", {}, {"$"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.line, c.ctx), c.want) << c.line;
}

TEST(BylineTokens, GluedLetterKeys) {
  Ctx abc;
  abc.letter_keyed = true;
  abc.max_letter_key = 3;
  // Glued to a name only where the block glues letters; to a degree always; to a group word as a mark.
  EXPECT_EQ(tokens("Ann Smitha,b, Bo Chenc", abc, true), (Toks{"N Ann", "N Smith 1,2", ",", "N Bo", "N Chen 3", "$"}));
  EXPECT_EQ(tokens("Ann Smitha, Bo Chenc", abc, false), (Toks{"N Ann", "N Smitha", ",", "N Bo", "N Chenc", "$"}));
  // A letter glued to a credential becomes a key even with glued_letters off.
  EXPECT_EQ(tokens("Ann Lee, MDb", abc), (Toks{"N Ann", "N Lee", ",", "C 2", "$"}));
  // With no Ctx, a letter glued to a group word is kept as a symbol on that word, not as a key.
  EXPECT_EQ(tokens("Nordic Study Groupd", {}), (Toks{"N Nordic", "N Study", "N Group \u02e1", "$"}));
}

struct Want {
  std::string name;
  std::vector<uint32_t> keys;
  // marked defaults to false, so a Want for an unmarked name needs only its name and keys.
  bool starred = false;
  bool marked = false;
  bool group = false;
};

void expect_names(const std::vector<std::string>& lines, const Ctx& ctx, const std::vector<Want>& want) {
  auto got = parse_lines(lines, ctx);
  ASSERT_EQ(got.size(), want.size()) << fmt::format("{}", fmt::join(lines, " / "));
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    // The words are joined by spaces, so the family-first "Berg, A.1" is expected in the order "A.
    // Berg".
    EXPECT_EQ(fmt::format("{}", fmt::join(got[i].words, " ")), want[i].name);
    EXPECT_EQ(got[i].keys, want[i].keys);
    EXPECT_EQ(got[i].starred, want[i].starred);
    EXPECT_EQ(got[i].marked, want[i].marked);
    EXPECT_EQ(got[i].group, want[i].group);
  }
}

TEST(BylineTokens, ParseLines) {
  Ctx digits3;
  digits3.max_digit_key = 3;
  Ctx per_line;
  per_line.line_per_name = true;
  expect_names({"Anna Berg1,2*, Tom Lee3"}, digits3, {{"Anna Berg", {1, 2}, true, true}, {"Tom Lee", {3}, false, true}});
  expect_names({"1 Anna Berg, 2Tom Lee"}, {}, {{"Anna Berg", {1}, false, true}, {"Tom Lee", {2}, false, true}});
  // Here the "2" after the comma is read as a second key of Anna Berg, so Tom Lee has none. With
  // the 2 glued to "Tom" in the case above it, it leads Tom Lee.
  expect_names({"1 Anna Berg, 2 Tom Lee"}, {}, {{"Anna Berg", {1, 2}, false, true}, {"Tom Lee", {}}});
  expect_names({"Anna", "Berg1"}, {}, {{"Anna Berg", {1}, false, true}});
  // By default the two lines join into one name; with line_per_name each line is its own name.
  expect_names({"Anna", "Berg1"}, per_line, {{"Anna", {}}, {"Berg", {1}, false, true}});
  expect_names({"Berg, A.1, Lund, K.2, Moe, J.3"}, {},
               {{"A. Berg", {1}, false, true}, {"K. Lund", {2}, false, true}, {"J. Moe", {3}, false, true}});
  expect_names({"Anna Berg1, on behalf of the Nordic Heart Study Group"}, {},
               {{"Anna Berg", {1}, false, true}, {"Nordic Heart Study Group", {}, false, false, true}});
  // A group name that runs over two lines stays one group. The case after it, whose first line
  // ends in "of the", is split into two groups instead.
  expect_names({"Steering Committee of the Nordic", "Heart Study Group"}, {},
               {{"Steering Committee of the Nordic Heart Study Group", {}, false, false, true}});
  expect_names({"Writing Committee of the", "Nordic Heart Consortium"}, {},
               {{"Writing Committee", {}, false, false, true}, {"Nordic Heart Consortium", {}, false, false, true}});
  // "Department of Surgery" still yields the unmarked name "Surgery", and the contribution note
  // that follows yields no name.
  expect_names({"Department of Surgery"}, {}, {{"Surgery", {}}});
  expect_names({"These authors contributed equally"}, {}, {});
  // Keys are deduplicated and sorted: "2,1,2" gives {1, 2}.
  expect_names({"Anna Berg2,1,2"}, {}, {{"Anna Berg", {1, 2}, false, true}});
  expect_names({}, {}, {});
}

TEST(BylineTokens, ParseLinesContextFromTheBlock) {
  // Two names end in the note letter "a": it is a note key there, not part of the name.
  Ctx notes;
  // With "a" as a note letter, a trailing "a" is removed from the names and is not taken as a key,
  // so neither name is marked.
  notes.note_letters = {U'a'};
  expect_names({"Ann Smitha, Bo Chen1, Cy Okonkwoa"}, notes,
               {{"Ann Smith", {}, false, false}, {"Bo Chen", {1}, false, true}, {"Cy Okonkwo", {}, false, false}});
  // A letter-keyed block whose names carry glued letters.
  Ctx abc;
  abc.letter_keyed = true;
  abc.max_letter_key = 3;
  expect_names({"Ann Smitha,b, Bo Chenc"}, abc, {{"Ann Smith", {1, 2}, false, true}, {"Bo Chen", {3}, false, true}});
  // A surname carried to the next line, closed by its keys.
  expect_names({"Ann Lee1, Bo", "Chen2, Cy Diaz3"}, {},
               {{"Ann Lee", {1}, false, true}, {"Bo Chen", {2}, false, true}, {"Cy Diaz", {3}, false, true}});
}

TEST(BylineTokens, PairingDebugLine) {
  // Expects the exact trace of the six one-word parts before pairing, each with its keys in
  // brackets, paired from the even positions 0, 2 and 4.
  vantorel::test::EnvVar debug("BYLINE_DEBUG", "");
  testing::internal::CaptureStderr();
  (void)parse_lines({"Berg, A.1, Lund, K.2, Moe, J.3"}, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  pre-pair names → [\"Berg[]\", \"A.[1]\", \"Lund[]\", \"K.[2]\", \"Moe[]\", \"J.[3]\"]; pairs at [0, 2, 4]\n");
}

}  // namespace
