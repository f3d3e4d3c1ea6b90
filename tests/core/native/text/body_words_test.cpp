#include <gtest/gtest.h>

#include <string>

#include "native/text/body_text.h"
#include "native/text/line_pass.h"

namespace {

using namespace vantorel::native::text;

struct WordCase {
  std::string text;
  bool expected;
};

TEST(BodyTextWords, TermsLine) {
  EXPECT_TRUE(terms_line("alpha; beta", ";"));
  EXPECT_FALSE(terms_line("alpha; beta.", ";"));
  EXPECT_FALSE(terms_line("alpha; beta:", ";"));
  EXPECT_FALSE(terms_line("one two three four five six seven; beta", ";"));
  EXPECT_TRUE(terms_line("one two three four five six; beta;", ";"));  // empty last piece
  EXPECT_FALSE(terms_line("alpha, beta", ";"));
}

TEST(BodyTextWords, KeywordTermLine) {
  const WordCase cases[] = {
      {"machine learning", true},   {"machine learning,", false}, {"1 machine", false},
      {"sleep; light", false},      {"", false},                  {"one two three four five six", false},
      {"  Évaluation clinique ", true}, {"outcomes.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(keyword_term_line(c.text), c.expected) << c.text;
}

TEST(BodyTextWords, ReadsAsSentence) {
  const WordCase cases[] = {
      {"12.1 (3.4) 45%", false},                  // three numbers in a row
      {"the rate was 12.1, 13.4", true},          // two function words
      {"Age 12.1, 13.4, 15.0 years", true},       // items closed by commas break the run; two separators
      {"Women 104 (69) 83.9 6.3", false},
      {"Sleep score improved markedly.", true},   // a full stop and three long words
      {"Sleep score improved", false},
      {"x = 3 = 4", true},                        // separators
      {"( 12 ) 13", false},                       // brackets alone are no numbers; too few numbers left
  };
  for (const auto& c : cases) EXPECT_EQ(reads_as_sentence(c.text), c.expected) << c.text;
}

TEST(BodyTextWords, JoiningMendsOnlyWordsBrokenAtAHyphen) {
  struct Case {
    std::string body, line, expected;
  };
  const Case cases[] = {
      {"a well- ", "known effect", "a well-known effect "},
      {"evidence- ", "based care", "evidence-based care "},
      {"pre- ", "and post-test", "pre- and post-test "},
      {"pre- ", "or post", "pre- or post "},
      {"pre- ", "to", "pre- to "},
      {"COVID-19- ", "related", "COVID-19-related "},
      {"a - ", "known", "a - known "},            // no letter before the hyphen
      {"well- ", "Known", "well- Known "},        // capital start
      {"", "  first line ", "first line "},
  };
  for (const auto& c : cases) {
    std::string body = c.body;
    join_line(body, c.line);
    EXPECT_EQ(body, c.expected) << c.body << "|" << c.line;
  }
}

TEST(BodyTextWords, StandsAsHeading) {
  const WordCase cases[] = {
      {"2.1 Participants", true},
      {"III. Results", true},
      {"ii) Myocyte protein expression", true},    // numbers closed by a parenthesis
      {"2) Apoptotic studies", true},
      {"Statistical analysis", true},
      {"2.1 participants", false},                 // lower-case start
      {"Results, continued", false},               // a comma
      {"Yes \u2713", false},                       // a check mark
      {"A B C D 1 2", false},                      // too few real words
      {"One two three four five six seven eight nine ten eleven twelve thirteen", false},
  };
  for (const auto& c : cases) EXPECT_EQ(stands_as_heading(c.text), c.expected) << c.text;
}

}  // namespace
