// The abstract sentences whose numbers the body never prints, with the passages most
// likely to report them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "numbers/numbers_abstract.h"

namespace vantorel::numbers_abstract {
namespace {

article::Article reading(std::vector<std::string> abstract, std::vector<article::ArticleSection> sections) {
  article::Article a;
  a.abstract_paragraphs = std::move(abstract);
  a.sections = std::move(sections);
  return a;
}

// The page text as the manuscript prints it: the abstract, then every section.
std::string page_text(const article::Article& a) {
  std::string out;
  for (const auto& p : a.abstract_paragraphs) out += p + "\n";
  for (const auto& s : a.sections) {
    out += "\n\n" + s.head;
    for (const auto& p : s.paragraphs) out += "\n" + p;
  }
  return out;
}

TEST(AbstractAsks, OnlyExaminedNumbersThatTheBodyNeverPrintsAreAsked) {
  struct Case {
    std::string abstract;
    std::string body;
    uint32_t examined;
    std::vector<std::string> asked;  // the numbers of the one question, or none
  };
  const std::vector<Case> cases = {
      {"  \n ", "The mean score rose to 12.4 in treated patients.", 0, {}},
      {"The mean score rose to 12.4 in treated patients.", "The mean score rose to 12.40 in treated patients.", 1, {}},
      {"The mean score rose to 12.4 in treated patients.", "The mean score rose to 12.45 in treated patients.", 1, {}},
      {"The mean score rose to 12.4 in treated patients.", "The mean score rose to 12 in treated patients.", 1,
       {"12.4"}},
      {"The mean score rose to 12.4 in treated patients.", "The mean score rose to 12.5 in treated patients.", 1,
       {"12.4"}},
      {"Mean mortality score was 8.5% (95% CI 6.1 to 10.9) in treated patients.",
       "Mean mortality score was 9.5% in treated patients.", 0, {}},
      {"The mean score rose in treated patients, p = 0.03 and P<0.001.", "The mean score rose in treated patients.", 0,
       {}},
      {"The mean score rose from 1.5 to 2.5 in treated patients.", "The mean score rose in treated patients.", 0, {}},
      {"The mean score rose by 1.5-2.5 points in treated patients [0.2, 0.7].", "The mean score rose.", 0, {}},
      {"Of 120 patients, 45% raised their mean score after treatment.",
       "Of 120 patients, most raised their mean score after treatment.", 1, {"45%"}},
      {"The mean score rose to 12.4 and 3.5% reached the ceiling after treatment.",
       "The mean score rose after treatment; 3.50% reached the ceiling.", 2, {"12.4"}},
      // Dashes of both texts read alike: the en dash is the range's hyphen.
      {"The mean score rose by 1.5\u20132.5 points after treatment.", "The mean score rose after treatment.", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abstract + " | " + c.body);
    const auto a = reading({c.abstract}, {{"Results", "", {c.body}}});
    const auto [questions, examined] = asks(a, page_text(a));
    EXPECT_EQ(examined, c.examined);
    if (c.asked.empty()) {
      EXPECT_TRUE(questions.empty());
      continue;
    }
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].numbers, c.asked);
    EXPECT_EQ(questions[0].sentence, norm(c.abstract));
  }
}

TEST(AbstractAsks, TheAbstractIsCutOutOfThePageTextOnlyWhenBothEndsAreFound) {
  const std::string abstract = "Over one year the mean weight loss was 4.2 kg in the intervention group.";
  const article::ArticleSection results{"Results", "", {"Mean weight loss was 4.6 kg in the intervention group."}};
  const auto a = reading({abstract}, {results});
  // The page text breaks the abstract's lines elsewhere.
  const std::string broken = "Over one year the mean\nweight loss was 4.2 kg in the\n intervention group.\n\n" +
                             results.paragraphs[0];
  EXPECT_EQ(asks(a, broken).first.size(), 1u);
  EXPECT_EQ(asks(a, results.paragraphs[0]).first.size(), 1u);  // no abstract in the page text
  // Without its opening the abstract is not found and its own numbers count as printed.
  EXPECT_TRUE(asks(a, broken.substr(5)).first.empty());

  // A short abstract: its two ends are found at one place, so nothing is cut.
  const auto s = reading({"Weight fell by 4.2 kg overall."}, {{"Results", "", {"Weight fell by 4.6 kg overall."}}});
  const auto [none, examined] = asks(s, page_text(s));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(examined, 1u);
}

TEST(AbstractAsks, AtMostThreeQuestionsButEverySentenceIsCounted) {
  const auto a = reading({"Mean weight loss was 4.2 kg at one year. Mean weight loss was 3.2 kg at two years. "
                          "Mean weight loss was 2.2 kg at three years. Mean weight loss was 1.2 kg at four years."},
                         {{"Results", "", {"Mean weight loss was 5 kg at one, two, three and four years."}}});
  const auto [questions, examined] = asks(a, page_text(a));
  EXPECT_EQ(examined, 4u);
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_EQ(questions[2].sentence, "Mean weight loss was 2.2 kg at three years.");
  EXPECT_EQ(questions[2].numbers, std::vector<std::string>{"2.2"});
}

TEST(AbstractAsks, PassagesAreRankedBySharedWordsAndTheBestMustShareThree) {
  const std::string sentence = "Mean weight loss was 4.2 kg in the intervention group.";
  const article::Article a = reading(
      {sentence}, {{"1. Introduction", "", {"Mean weight loss in the intervention group is the question."}},
                   {"Results", "", {"Weight loss was 4.6 kg in the intervention arm.", "Adverse events were rare."}},
                   {"", "", {"Mean weight loss was 4.6 kg \u2013 in the intervention group."}},
                   {"Discussion", "", {"Weight loss held up in the intervention arm.", "Limitations remain."}}});
  const auto [questions, examined] = asks(a, page_text(a));
  ASSERT_EQ(questions.size(), 1u);
  const auto& p = questions[0].passages;
  ASSERT_EQ(p.size(), 3u);
  // Four shared words, then two passages of three in reading order; the skipped
  // introduction shares the most but gives no passage.
  EXPECT_EQ(p[0].label, "");
  EXPECT_EQ(p[0].text, "Mean weight loss was 4.6 kg - in the intervention group.");
  EXPECT_EQ(p[1].text, "Weight loss was 4.6 kg in the intervention arm.");
  EXPECT_EQ(p[2].label, "Discussion");
  EXPECT_EQ(p[2].text, "Weight loss held up in the intervention arm.");

  // A single passage, sharing two words: no question.
  const auto weak = reading({sentence}, {{"Results", "", {"Weight loss was 4.6 kg overall."}}});
  EXPECT_TRUE(asks(weak, page_text(weak)).first.empty());
  // Low-scoring passages still follow the best one.
  const auto one = reading({sentence}, {{"Results", "", {"Mean weight loss was 4.6 kg.", "Nothing else."}}});
  const auto asked = asks(one, page_text(one)).first;
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].passages.size(), 2u);
  // Only methods, introduction and references: no passages, no question.
  const auto only = reading({sentence}, {{"Methods", "", {"Mean weight loss was 4.6 kg in the intervention group."}},
                                         {"References", "", {"Mean weight loss in the intervention group."}}});
  const auto [no_questions, counted] = asks(only, page_text(only));
  EXPECT_TRUE(no_questions.empty());
  EXPECT_EQ(counted, 1u);
}

TEST(AbstractAsks, WordsDropStopWordsAndShortOnes) {
  EXPECT_EQ(words("The PATIENTS in the Follow-up group had x-ray scores, 12 of them; Ünal was"),
            (std::set<std::string>{"follow-up", "x-ray", "scores", "them", "nal"}));
  EXPECT_EQ(norm("1\u20122 \u2212 3\u20134\u20145\u00a06\u20097\u202f8 \u2015"), "1-2 - 3-4-5 6 7 8 \u2015");
  EXPECT_EQ(clip(std::string(1499, 'a') + "\u00e9\u00e9x"), std::string(1499, 'a') + "\u00e9");
  EXPECT_EQ(clip("short"), "short");
}

}  // namespace
}  // namespace vantorel::numbers_abstract
