#include "native/headings/shape.h"

#include <gtest/gtest.h>

namespace {

using namespace vantorel::native::headings;

struct TextCase {
  const char* text;
  bool want;
};

TEST(HeadingsNumbered, SectionNumberCapitalisedWordAndASecondWord) {
  const TextCase cases[] = {
      {"12 Results of the study", true},
      {"IV. Results and discussion", true},
      {"2.1 Study design", true},
      {"1.2.3.4 Deep levels here", true},
      {"3. (Secondary) outcomes", false},  // the capitalised word must come first
      {"3 Results (as reported)", true},
      {"45 Results of the study", false},  // a line or page number
      {"31 Results of the study", false},
      {"30 Results of the study", true},
      {"3 Results", false},  // no second word
      {"1.2.3.4.5 Too deep here", false},
      {"123 Results of the study", false},
      {"IV Results and discussion", false},  // a Roman number needs its full stop
      {"2.1 study design", false},
      {"Introduction", false},
      {"1) Surgical procedure and studies", true},
      {"iii) Left ventricular pressure", true},
      {"2.4 | PCR amplification of genes", true},
      {"1 | INTRODUCTION TO IT", true},
      {"IV) Results and discussion", false},  // a capital Roman number takes a full stop
      {"2.4 || PCR amplification", false},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered(c.text), c.want) << c.text;
}

TEST(HeadingsSameLine, PrefixLengthsInCharacters) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  } cases[] = {
      {"results", "results", true},                         // equal, however short
      {"introduction", "introductionandbackground", true},  // the shorter is a prefix
      {"resultsofthe", "resultsxyzab", false},              // 10 x 7 < 8 x 12
      {"abcdefg", "abcdefgh", false},                       // the shorter has 7 characters
      {"abcdefghij", "abcdefghxxxxxxxxxxxxxxxx", true},     // p = 8 of s = 10, l = 24 = (16 s + 80) / 10
      {"abcdefghij", "abcdefghxxxxxxxxxxxxxxxxx", false},   // l = 25
      {"éééééééé", "éééééééé2", true},                      // 8 characters, 16 bytes
      {"éééé", "éééé2", false},                             // 8 bytes are 4 characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_line(c.a, c.b), c.want) << c.a << " / " << c.b;
    EXPECT_EQ(same_line(c.b, c.a), c.want) << c.b << " / " << c.a;
  }
}

TEST(HeadingsExcludedShape, RulesInOrder) {
  const TextCase cases[] = {
      {"   ", true},                    // empty
      {"17", true},                     // furniture
      {"Figure 2 Sleep scores", true},  // caption start
      {"Table S3 Baseline", true},
      {"Keywords: sleep", true},
      {"Contact us at office@example.org", true},
      {"March 2021 update", true},
      {"Age: 72 years", true},  // label and a numeric value
      {"Setting: homes; wards", true},
      {"Design: a randomised trial run across twelve homes in two regions", true},  // more than 10 words
      {"Design: cluster trial", false},                                             // a short label and value passes
      {"Tables", true},
      {"Dose 5 mg/kg daily", true},  // a unit
      {"Aims", true},                // one word of 4 letters
      {"Results", false},
      {"Department of Health, University of Eastmoor, Northland", true},
      {"Department of Health", false},                                 // one comma is not an address
      {"The trial was run in twelve homes across two regions", true},  // a sentence
      {"The trial and its homes", false},                              // too short for a sentence
      {"Sleep quality in homes.", true},                               // trailing stop
      {"Outcomes and", false},
      {"Results of the trial -", true},
      {"Okafor et al.", false},       // et al. excepted
      {"al.", true},                  // too short for the exception
      {"2.1. Study design.", false},  // numbered lines may end in a stop
      {"Effect size = 1.8", true},
      {"Effect size ± spread", false},  // no digit with the sign
      {"Outcomes (sleep, mood, falls)", true},
      {"Outcomes 1234 57", true},  // 6 digits of 16 characters
      {"Outcomes 12 34", false},
  };
  for (const auto& c : cases) EXPECT_EQ(excluded_shape(c.text), c.want) << '"' << c.text << '"';
}

TEST(HeadingsImradWord, WholeLineIsTheSectionWord) {
  const TextCase cases[] = {
      {"Introduction", true},
      {"2.1 Methods", true},
      {"RESULTS:", true},
      {"Results  ", true},
      {"Materials and methods", true},
      {"Results of the trial", false},
      {"Pre-introduction", false},
      {"Keywords", true},
      {"Background and aims", false},
  };
  for (const auto& c : cases) EXPECT_EQ(imrad_word(c.text), c.want) << c.text;
}

TEST(HeadingsAbstractSubhead, OpensWithASubheadUnlessInCapitals) {
  const TextCase cases[] = {
      {"Background: Poor sleep is common", true},
      {"Design, setting and participants: twelve homes", true},
      {"Main outcomes and measures", true},
      {"BACKGROUND: POOR SLEEP", false},  // capitals are a heading of their own
      {"BACKGROUND: poor sleep in care", true},
      {"Methodology of the trial", false},
      {"Introduction", false},
  };
  for (const auto& c : cases) EXPECT_EQ(abstract_subhead(c.text), c.want) << c.text;
  EXPECT_TRUE(capitals("RESULTS"));
  EXPECT_FALSE(capitals("ABC"));                                 // fewer than 4 letters
  EXPECT_TRUE(capitals("RESULTS AND DISCUSSIOn OF THE TRIAL"));  // 9 in 10 upper-case
  EXPECT_FALSE(capitals("RESULTs"));
}

}  // namespace
