// The model's proposals on abstract results, verified against the question's texts, and
// the questions put to the stand-in model server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_question.h"
#include "loopback.h"
#include "numbers/numbers_abstract.h"

namespace vantorel::numbers_abstract {
namespace {

using nlohmann::json;

// The default abstract sentence; its 12.5 is the number each default question asks about.
const char* kSentence = "Mean weight loss was 12.5 kg in the intervention group.";

// Builds an Ask from a sentence, its asked numbers and two passages. Results holds the plain 14.1,
// an adjusted 13.2 and a control-group -0.8, so the cases can aim a quote at the right or the
// wrong result. Discussion repeats the 14.1 sentence.
Ask question(std::string sentence = kSentence, std::vector<std::string> numbers = {"12.5"}) {
  return {std::move(sentence),
          std::move(numbers),
          {{"Results", "At one year, mean weight loss was 14.1 kg in the intervention group, and the "
                       "adjusted mean weight loss was 13.2 kg. Weight change was -0.8 kg in the control group."},
           {"Discussion", "Mean weight loss was 14.1 kg in the intervention group."}}};
}

// Each case feeds check one reply's fields as strings. These are the abstract number, the quote
// and the body number. An empty headline means check must return no finding.
TEST(AbstractCheck, AProposalMustStandInAPassageAndDifferAtPrintedPrecision) {
  const std::string quote = "mean weight loss was 14.1 kg in the intervention group";
  struct Case {
    std::string name;
    Ask ask;
    std::string abstract_number, body_quote, body_number;
    std::string headline;  // empty: no finding
  };
  const std::vector<Case> cases = {
      {"as asked", question(), "12.5", quote, "14.1", "Abstract gives 12.5, the body 14.1"},
      {"minus sign and spaces", question(), " \u221212.5 ", " " + quote + " ", " 14.1", "Abstract gives 12.5, the body 14.1"},
      {"percent in the reply", question(), "12.5%", quote, "14.1", "Abstract gives 12.5, the body 14.1"},
      {"percent in the question", question("Mean weight loss was 12.5% in the intervention group.", {"12.5%"}), "12.5",
       quote, "14.1", "Abstract gives 12.5%, the body 14.1"},
      {"a number not asked", question(), "13", quote, "14.1", ""},
      {"a quote in no passage", question(), "12.5", "mean weight loss was 14.1 kg overall", "14.1", ""},
      {"an empty quote", question(), "12.5", " ", "14.1", ""},
      {"a body number outside the quote", question(), "12.5", quote, "13.2", ""},
      {"an empty body number", question(), "12.5", quote, "-", ""},
      {"a minus dropped for the headline", question("Weight change was 0.5 kg in the control group.", {"0.5"}), "0.5",
       "Weight change was \u22120.8 kg in the control group", "\u22120.8", "Abstract gives 0.5, the body 0.8"},
      {"the abstract prints the body's number",
       question("Mean weight loss was 12.5 kg in the intervention group and 14.1 kg with care.", {"12.5"}), "12.5",
       quote, "14.1", ""},
      {"a qualifier the sentence does not name", question(), "12.5", "adjusted mean weight loss was 13.2 kg", "13.2",
       ""},
      {"a qualifier the sentence names",
       question("Adjusted mean weight loss was 12.5 kg in the intervention group.", {"12.5"}), "12.5",
       "adjusted mean weight loss was 13.2 kg", "13.2", "Abstract gives 12.5, the body 13.2"},
      {"one shared word of several", question(), "12.5", "Weight change was -0.8 kg", "-0.8", ""},
      {"shared words only after a bracket",
       question("At one year 12.5 kg (mean weight loss in the intervention group).", {"12.5"}), "12.5", quote, "14.1",
       ""},
      // "inf" and "nan" read as numbers, yet no printed result is one.
      {"inf", question("Infection rates were 4.2 % in the intervention group.", {"4.2"}), "4.2",
       "infection rates were 4.6 %", "inf", ""},
      {"nan", question("Nanoparticle uptake was 4.2 in the intervention group.", {"4.2"}), "4.2",
       "nanoparticle uptake was 4.6", "nan", ""},
      {"the number of that quote", question("Infection rates were 4.2 % in the intervention group.", {"4.2"}), "4.2",
       "infection rates were 4.6 %", "4.6", "Abstract gives 4.2, the body 4.6"},
  };
  // Cases are taken by value because each copy gets an extra Supplement passage. That passage
  // holds the "infection rates were 4.6 %" and "nanoparticle uptake was 4.6" quotes, so in the inf
  // and nan cases the quote is found and only the body number decides.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    c.ask.passages.push_back({"Supplement", "At two years infection rates were 4.6 % in the intervention group, and "
                                            "nanoparticle uptake was 4.6 in it."});
    // The cases show how check reads its inputs. It trims spaces, reads U+2212 as a minus and
    // ignores a % in the reply. The headline takes the number as the question printed it, for
    // example "12.5%" when the question asked "12.5%", and drops the body number's minus sign
    // ("0.8").
    const auto f = check(c.ask, c.abstract_number, c.body_quote, c.body_number);
    if (c.headline.empty()) {
      EXPECT_FALSE(f) << f->headline;
      continue;
    }
    ASSERT_TRUE(f);
    EXPECT_EQ(f->headline, c.headline);
  }
}

// The body number is judged at the abstract's printed precision. "0.50" against "0.5" and "12"
// against "12.4" give nothing, while "12.4" against "12.6" gives a finding. The case "12.4"
// against "12.45" is expected to give nothing.
TEST(AbstractCheck, NumbersEqualAtTheirPrecisionGiveNothing) {
  const struct {
    std::string abstract, body;
    bool finding;
  } cases[] = {{"0.50", "0.5", false}, {"12.4", "12.45", false}, {"12.4", "12.6", true}, {"12", "12.4", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abstract + " against " + c.body);
    const Ask ask{"Mean weight loss was " + c.abstract + " kg in the intervention group.",
                  {c.abstract},
                  {{"Results", "Mean weight loss was " + c.body + " kg in the intervention group."}}};
    // The quote "Mean weight loss was X kg" stands in the Results passage, so only the two numbers
    // decide the outcome.
    EXPECT_EQ(check(ask, c.abstract, "Mean weight loss was " + c.body + " kg", c.body).has_value(), c.finding);
  }
}

// Both default passages contain the quote. The loop runs twice and swaps the passages at the end
// of each round, so the second round has Discussion first and the finding must name it.
TEST(AbstractCheck, TheFindingQuotesTheFirstPassageHoldingTheQuote) {
  const std::string quote = "weight loss was 14.1 kg in the intervention group";
  const std::string lead = "Over the whole year of follow-up in each of the seven towns, ";
  const std::string tail = " in the intervention group, which is more than the trial planned for at the start.";
  // The lead and tail make the abstract sentence long. Its place therefore shows only a window of
  // words around 12.5, which starts at "in each of the seven towns" and ends at "which is more".
  Ask ask{lead + "mean weight loss was 12.5 kg" + tail, {"12.5"}, question().passages};
  for (const char* first : {"Results", "Discussion"}) {
    SCOPED_TRACE(first);
    const auto f = check(ask, "12.5", quote, "14.1");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->check, "abstract.result");
    EXPECT_EQ(f->summary, std::string("The abstract gives 12.5; \u201c") + first +
                              "\u201d gives 14.1 for what reads as the same result. The manuscript does not say why "
                              "the two differ.");
    EXPECT_EQ(f->calc, "12.5 \u2260 14.1");
    ASSERT_EQ(f->places.size(), 2u);
    EXPECT_EQ(f->places[0].label, "Abstract");
    EXPECT_EQ(f->places[0].snippet, "in each of the seven towns, mean weight loss was 12.5 kg in the intervention group, which is more");
    EXPECT_FALSE(f->places[0].table);
    EXPECT_EQ(f->places[1].label, first);
    // The body place quotes exactly the reply's quote, not the whole passage.
    EXPECT_EQ(f->places[1].snippet, quote);
    // Swapping here makes Discussion the first passage holding the quote on the next round.
    std::swap(ask.passages[0], ask.passages[1]);
  }
}

class AbstractCheckJudge : public testing::Test {
 protected:
  static json rules(json answer) {
    return json{{"models", {"gemma4:12b"}},
                {"chat",
                 {{{"contains", "wrist"}, {"status", 500}},
                  {{"contains", "ABSTRACT SENTENCE:"}, {"json", std::move(answer)}}}}};
  }
  // Builds one reply entry. The verdict and body number are json so that a case can pass the wrong
  // type, such as the string "true" or the number 14.1.
  static json pair(json same, json body_number = "14.1") {
    return {{"abstract_number", "12.5"},
            {"same_result_different_number", std::move(same)},
            {"body_quote", "mean weight loss was 14.1 kg in the intervention group"},
            {"body_number", std::move(body_number)}};
  }
};

// Of the five pairs in the reply, the string "true", the numeric body number and the false verdict
// give nothing. Each of the two well-formed true pairs gives its own finding.
TEST_F(AbstractCheckJudge, EveryWellFormedProposalIsCheckedAndAFailedQuestionCostsOnlyItself) {
  const Ask failing{"Mean wrist strength was 2.5 kg.", {"2.5"}, {{"Results", "Mean wrist strength was 3.1 kg."}}};
  test::ModelStandin server(rules({{"pairs", {pair(true), pair("true"), pair(true, 14.1), pair(false), pair(true)}}}));
  // The failing wrist question comes first. Its 500 must not stop the second question from being
  // asked and judged.
  const auto found = judge(test::standin_config(server), {failing, question()});
  ASSERT_EQ(found.size(), 2u);  // twice the same proposal, twice the finding
  EXPECT_EQ(found[0].headline, "Abstract gives 12.5, the body 14.1");
  EXPECT_EQ(found[1].headline, found[0].headline);

  // One request per question, including the one whose call failed.
  const auto sent = server.requests();
  ASSERT_EQ(sent.size(), 2u);
  // The second request is the default question's prompt. It lists the asked numbers and numbers
  // each passage with its label in brackets.
  numbers::expect_question(sent[1], "You compare a scientific manuscript's abstract with its body. Return JSON only.",
            "ABSTRACT SENTENCE: \"Mean weight loss was 12.5 kg in the intervention group.\"\n"
            "\n"
            "These numbers in it are printed nowhere else in the manuscript: 12.5.\n"
            "\n"
            "BODY PASSAGES:\n"
            "[1] (Results) At one year, mean weight loss was 14.1 kg in the intervention group, and the adjusted mean "
            "weight loss was 13.2 kg. Weight change was -0.8 kg in the control group.\n"
            "[2] (Discussion) Mean weight loss was 14.1 kg in the intervention group.\n"
            "\n"
            "For each of these numbers: does a body passage report the SAME result \u2014 the same measure, the same "
            "groups or comparison, the same time point and the same analysis \u2014 but with a DIFFERENT number? "
            "Answer true only if you can quote the body's number for that very result; a related but different "
            "result (another outcome, subgroup, time point, model or unit) is false.\n"
            "Return ONLY JSON: {\"pairs\":[{\"abstract_number\":\"\u2026\",\"same_result_different_number\":true|"
            "false,\"body_quote\":\"the exact words of the passage around the body's number (5\u201320 words), or "
            "empty\",\"body_number\":\"\u2026\"}]}");
}

// The shapes that must give nothing are "pairs" that is not an array, a misnamed key, an entry
// that is not an object, and an entry lacking body_quote and body_number.
TEST_F(AbstractCheckJudge, RepliesOfTheWrongShapeGiveNothing) {
  for (const json& answer : {json{{"pairs", pair(true)}}, json{{"pair", {pair(true)}}}, json{{"pairs", {"12.5"}}},
                             json{{"pairs", {{{"abstract_number", "12.5"}, {"same_result_different_number", true}}}}}}) {
    SCOPED_TRACE(answer.dump());
    test::ModelStandin server(rules(answer));
    EXPECT_TRUE(judge(test::standin_config(server), {question()}).empty());
  }
}

}  // namespace
}  // namespace vantorel::numbers_abstract
