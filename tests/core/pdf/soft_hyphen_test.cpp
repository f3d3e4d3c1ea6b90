#include "pdf/soft_hyphen.h"

#include <gtest/gtest.h>

namespace sh = vantorel::soft_hyphen;
using vantorel::pdf::TextRun;

namespace {

// A document that spells out these words and compounds elsewhere.
sh::Lexicon lexicon() {
  return sh::Lexicon::from_texts({"The treatment of well-known COVID-19 cases;", "data base (dataset, data-set) to day",
                                  "a bout, be at."});
}

std::vector<TextRun> runs_of(std::vector<std::string> texts) {
  std::vector<TextRun> out;
  for (auto& t : texts) out.push_back(TextRun{std::move(t)});
  return out;
}

std::vector<std::string> texts_of(const std::vector<TextRun>& runs) {
  std::vector<std::string> out;
  for (const auto& r : runs) out.push_back(r.text);
  return out;
}

}  // namespace

TEST(lexicon, FromTexts) {
  auto lex = sh::Lexicon::from_texts({"Well-known, (COVID-19) treat\x02ment a", "x--y e.g. 3D ... -- pre-"});
  // "pre-" loses its trailing dash; a token holding a marker, empty parts and digits add no word.
  EXPECT_EQ(lex.known_words, (std::set<std::string>{"well", "known", "a", "pre"}));
  EXPECT_EQ(lex.known_compounds, (std::set<std::string>{"well-known", "covid-19"}));
}

TEST(lexicon, SettleRulesInOrder) {
  const auto lex = lexicon();
  struct Case {
    std::string_view left, right;
    sh::Decision want;
  } cases[] = {
      {"treat", "", sh::kNone},                      // 1: nothing after the marker
      {"treat", " ment", sh::kNone},                 // 2
      {"treat", "\nment", sh::kNone},                // 2
      {"https://ex", "ample", sh::kKeep},            // 3: an address
      {"10.1000/jour", "nal", sh::kKeep},            // 3: "/" and "."
      {"mail", "me@x", sh::kKeep},                   // 3
      {"treat", "mentdoing", sh::kKeep},             // 3: "doi" anywhere
      {"Http", "ment", sh::kJoin},                   // 3 is case-sensitive
      {"HTTP", "Server", sh::kKeep},                 // 4: uppercase
      {"COVID", "19", sh::kKeep},                    // 4: digit
      {"well-", "known", sh::kKeep},                 // 5: empty left segment
      {"treat", "-ment", sh::kKeep},                 // 5: no letters on the right
      {"x2", "ment", sh::kKeep},                     // 6
      {"HIV", "positive", sh::kKeep},                // 7: acronym
      {"A", "bc", sh::kJoin},                        // one capital is no acronym
      {"treat", "ment", sh::kJoin},                  // 8
      {"(Treat", "ment),", sh::kJoin},               // 8: leading punctuation, trailing right text
      {"anti-treat", "ment", sh::kJoin},             // 8: left segment after "-"
      {"and/treat", "ment", sh::kJoin},              // 8: left segment after "/"
      {"data", "set", sh::kJoin},                    // 8 before 9
      {"well", "known", sh::kKeep},                  // 9
      {"data", "base", sh::kKeep},                   // 10
      {"to", "day", sh::kKeep},                      // 10
      {"a", "bout", sh::kJoin},                      // 10 needs 2 letters on the left
      {"be", "at", sh::kJoin},                       // 10 needs 3 letters on the right
      {"inter", "esting", sh::kJoin},                // 11
  };
  for (const auto& c : cases)
    EXPECT_EQ(lex.settle(c.left, c.right), c.want) << '"' << c.left << "\" | \"" << c.right << '"';
}

TEST(lexicon, Compound) {
  const auto lex = lexicon();
  EXPECT_TRUE(lex.compound("covid", "19,"));  // digits count on the right
  EXPECT_TRUE(lex.compound("(Well", "known."));
  EXPECT_FALSE(lex.compound("covid", "x19"));
  EXPECT_FALSE(lex.compound("well-", "known"));
  EXPECT_FALSE(lex.compound("well", ""));
}

TEST(soft_hyphen, MarginNumber) {
  struct Case {
    std::string_view text;
    std::string_view digits;  // empty: none
    size_t letter;
  } cases[] = {
      {"12 ment", "12", 3},   {"1234\t\u00e9t\u00e9", "1234", 5}, {"7  \n x", "7", 5},
      {"12345 ment", "", 0},  {"12ment", "", 0},                 {"12 3", "", 0},
      {"12 ", "", 0},         {"", "", 0},                       {"\u0661\u0662 ment", "", 0},
      {" 12 ment", "", 0},
  };
  for (const auto& c : cases) {
    auto got = sh::margin_number(c.text);
    if (c.digits.empty()) {
      EXPECT_FALSE(got) << c.text;
    } else {
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(got->digits, c.digits);
      EXPECT_EQ(got->letter, c.letter);
    }
  }
}

TEST(soft_hyphen, SettleText) {
  const auto lex = lexicon();
  const auto none = sh::Lexicon::from_texts({});
  struct Case {
    const sh::Lexicon& lex;
    std::string_view text, want;
    std::vector<sh::Decision> decisions;
  } cases[] = {
      {lex, "no marker", "no marker", {}},
      {lex, "the treat\x02ment of", "the treatment of", {sh::kJoin}},
      {lex, "a well\x02known fact", "a well-known fact", {sh::kKeep}},
      {none, "treat\x02ment", "treatment", {sh::kJoin}},
      {lex, "treat\x02 ment", "treat ment", {sh::kNone}},
      {lex, "treat\x02\r\nment", "treat\r\nment", {sh::kNone}},
      {lex, "end\x02", "end", {sh::kNone}},
      {lex, "COVID\x02" "19", "COVID-19", {sh::kKeep}},
      {lex, "treat\x02ment, well\x02known\x02", "treatment, well-known", {sh::kJoin, sh::kKeep, sh::kNone}},
      // Margin line numbers between the halves move in front of the word.
      {lex, "11 a\ntreat\x02" "12 ment\n13 b", "11 a\n12 treatment\n13 b", {sh::kJoin}},
      {lex, "well\x02" "12 known", "12 well-known", {sh::kKeep}},
      {none, "11 a\ntreat\x02" "12 ment 13", "11 a\n12 treatment 13", {sh::kJoin}},
      {none, "+11 a treat\x02" "12 ment", "+11 a 12 treatment", {sh::kJoin}},
      {none, "11 a treat\x02" "12 ment, see doing", "11 a 12 treat-ment, see doing", {sh::kKeep}},
      // Not a numbering: the normal path keeps a hyphen before the digits.
      {none, "treat\x02" "12 ment", "treat-12 ment", {sh::kKeep}},
      {none, "treat\x02" "0 ment 1", "treat-0 ment 1", {sh::kKeep}},
      {none, "12345 treat\x02" "12 ment", "12345 treat-12 ment", {sh::kKeep}},
      {none, "treat\x02 12 ment 11", "treat 12 ment 11", {sh::kNone}},
      // A known compound's digits are no line number.
      {lex, "18 covid\x02" "19 cases 20", "18 covid-19 cases 20", {sh::kKeep}},
  };
  for (const auto& c : cases) {
    auto got = sh::settle_text(c.lex, c.text);
    EXPECT_EQ(got.text, c.want);
    EXPECT_EQ(got.decisions, c.decisions) << c.text;
  }
}

TEST(soft_hyphen, SettlePageReplaysDecisionsOnlyWhenCountsMatch) {
  const auto lex = lexicon();
  std::string text = "well\x02known and treat\x02ment";
  auto runs = runs_of({"well\x02", "known and treat\x02", "ment", "no marker"});
  sh::settle_page(lex, text, runs);
  EXPECT_EQ(text, "well-known and treatment");
  // Markers at a run's end stay for the reader that joins the runs; a kept one behind "-".
  EXPECT_EQ(texts_of(runs), (std::vector<std::string>{"well-\x02", "known and treat\x02", "ment", "no marker"}));

  // The page's decisions saw the margin number; the run alone would keep a hyphen before it.
  text = "11 a\ntreat\x02" "12 ment\n13 b";
  runs = runs_of({"treat\x02" "12 ment"});
  sh::settle_page(sh::Lexicon{}, text, runs);
  EXPECT_EQ(texts_of(runs), (std::vector<std::string>{"treat12 ment"}));

  // Counts differ: each run marker is decided on its own, and one at a run's end just stays.
  text = "well-known";
  runs = runs_of({"well\x02", "known", "well\x02known", "treat\x02" "12 ment", "treat\x02 "});
  sh::settle_page(lex, text, runs);
  EXPECT_EQ(texts_of(runs),
            (std::vector<std::string>{"well\x02", "known", "well-known", "treat-12 ment", "treat\x02 "}));
}

TEST(soft_hyphen, SettlePagesSharesOneLexicon) {
  std::string first = "a well\x02known result", second = "as is well-known.";
  auto first_runs = runs_of({"a well\x02", "known result"});
  std::vector<TextRun> second_runs;
  std::vector<sh::PageText> pages{{&first, &first_runs}, {&second, &second_runs}};
  auto lex = sh::settle_pages(pages);
  EXPECT_EQ(first, "a well-known result");
  EXPECT_EQ(texts_of(first_runs), (std::vector<std::string>{"a well-\x02", "known result"}));
  EXPECT_EQ(second, "as is well-known.");
  EXPECT_TRUE(lex.known_compounds.contains("well-known"));
  EXPECT_TRUE(lex.known_words.contains("result"));
  EXPECT_FALSE(lex.known_words.contains("wellknown"));
}

TEST(soft_hyphen, SettleWords) {
  const auto lex = lexicon();
  // A run ending in the marker meets the next run directly, so the rules see both halves.
  auto words = runs_of({"the", "well\x02", "known", "treat\x02", "ment", "end\x02"});
  sh::settle_words(lex, words);
  EXPECT_EQ(texts_of(words), (std::vector<std::string>{"the", "well-\x02", "known", "treat\x02", "ment", "end\x02"}));
  EXPECT_EQ(sh::heal_joined(words[1].text + words[2].text), "well-known");

  auto plain = runs_of({"no", "markers"});
  sh::settle_words(lex, plain);
  EXPECT_EQ(texts_of(plain), (std::vector<std::string>{"no", "markers"}));
}

TEST(soft_hyphen, HealJoined) {
  struct Case {
    std::string_view text, want;
  } cases[] = {
      {"no marker here", "no marker here"},
      {"treat\x02ment", "treatment"},
      {"treat\x02\nment", "treatment"},
      {"well-\x02\nknown", "well-known"},
      {"treat\x02\n12 ment", "12 treatment"},
      {"the treat\x02 12 ment was", "the 12 treatment was"},
      {"well-\x02\n12 known", "well-12 known"},  // no margin move after a hyphen
      {"end\x02 (see", "end (see"},
      {"end\x02", "end"},
      {"x\x02\x02y", "xy"},
  };
  for (const auto& c : cases) EXPECT_EQ(sh::heal_joined(c.text), c.want) << c.text;
}
