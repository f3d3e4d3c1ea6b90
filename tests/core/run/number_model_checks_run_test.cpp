// The model-assisted number checks inside a whole run on numbers.pdf: the counts of
// hospitals that disagree, and the abstract's weight loss that the results give otherwise.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "loopback.h"
#include "run_support.h"

namespace vantorel::analysis {
namespace {

using nlohmann::json;

// The model claims this body sentence gives 4.6, against the 4.2 in the abstract. The expected
// Results place quotes it verbatim.
const char* kQuote = "Mean weight loss was 4.6 kg in the intervention group";

// This rule answers the count-reconciliation prompt with the verdict "unexplained". The test
// expects that verdict to become a "count.reconcile" finding.
json count_rule() {
  return {{"contains", "Two passages from the same manuscript count"},
          {"json", {{"verdict", "unexplained"}, {"why", "Both count the hospitals of the trial."}}}};
}

// There is one pair here: a single abstract number the model calls the same result with a
// different body number.
json abstract_rule() {
  return {{"contains", "ABSTRACT SENTENCE:"},
          {"json",
           {{"pairs",
             {{{"abstract_number", "4.2"},
               {"same_result_different_number", true},
               {"body_quote", kQuote},
               {"body_number", "4.6"}}}}}}};
}

// The findings are grouped by "check". Lookups of absent checks then default-construct empty
// vectors, so tests can assert size 0 without a guard.
std::map<std::string, std::vector<Json>> by_check(const Json& record) {
  std::map<std::string, std::vector<Json>> out;
  for (const auto& f : record["numbers"]) out[f["check"].get<std::string>()].push_back(f);
  return out;
}

class NumberModelChecksRun : public test::RenderedSuite<NumberModelChecksRun> {
 public:
  static constexpr const char* kFixture = "numbers.pdf";

 protected:
  struct Ran {
    test::Analysed run;
    std::vector<json> sent;  // what reached the model server
  };
  static Ran run_with(json chat) {
    test::ModelStandin s(json{{"models", {"gemma4:12b"}}, {"chat", std::move(chat)}, {"default", {{"json", json::object()}}}});
    auto run = test::analyse(*bytes_, *pages_, {}, {}, test::standin_config(s));
    return {std::move(run), s.requests()};
  }
  // This takes the last crosscheck record, or an empty object when the run sent none.
  static Json last_record(const std::vector<host::Event>& events) {
    const auto records = test::payloads(events, "crosscheck");
    return records.empty() ? Json::object() : records.back();
  }
};

TEST_F(NumberModelChecksRun, TheModelsVerdictsBecomeFindingsBesideTheRuleBasedOnes) {
  const auto [run, sent] = run_with({count_rule(), abstract_rule()});
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_TRUE(test::has_status(run.events, "Checking the numbers…"));
  EXPECT_TRUE(test::has_status(run.events, "Checking the abstract against the results…"));
  const Json last = last_record(run.events);
  auto found = by_check(last);
  // The rule-based interval finding must sit beside the model's two findings.
  EXPECT_EQ(found["interval.outside"].size(), 1u) << last["numbers"].dump();

  ASSERT_EQ(found["count.reconcile"].size(), 1u) << last["numbers"].dump();
  const Json& count = found["count.reconcile"][0];
  // The Abstract place comes before the Methods place, and the headline names both hospital
  // counts.
  EXPECT_EQ(count["headline"], "12 hospitals in one place, 14 in another");
  EXPECT_EQ(count["places"][0]["label"], "Abstract");
  EXPECT_EQ(count["places"][1]["label"], "Methods");
  EXPECT_EQ(last["numbersChecked"]["counts"], 1);

  ASSERT_EQ(found["abstract.result"].size(), 1u) << last["numbers"].dump();
  const Json& result = found["abstract.result"][0];
  // The first place quotes the abstract sentence with its full stop. The second is labelled
  // Results and carries the model's quote.
  EXPECT_EQ(result["headline"], "Abstract gives 4.2, the body 4.6");
  EXPECT_EQ(result["places"][0]["snippet"], "Mean weight loss was 4.2 kg in the intervention group.");
  EXPECT_EQ(result["places"][1]["label"], "Results");
  EXPECT_EQ(result["places"][1]["snippet"], kQuote);
  EXPECT_EQ(last["numbersChecked"]["abstractResults"], 1);

  // The question held the sentence and its own paragraph first.
  const auto question = std::ranges::find_if(sent, [](const json& r) {
    return r["path"] == "/api/chat" &&
           r["body"]["messages"].back()["content"].get<std::string>().starts_with("ABSTRACT SENTENCE:");
  });
  ASSERT_NE(question, sent.end());
  const std::string prompt = (*question)["body"]["messages"].back()["content"];
  EXPECT_NE(prompt.find("\"Mean weight loss was 4.2 kg in the intervention group.\""), std::string::npos) << prompt;
  EXPECT_NE(prompt.find("[1] (Results) Mean weight loss was 4.6 kg in the intervention group.\n"), std::string::npos)
      << prompt;
}

TEST_F(NumberModelChecksRun, AFailedQuestionCostsOnlyItsOwnFindings) {
  // Only the abstract question fails with 500. The count finding and the rule-based "percent"
  // finding must still appear, with no "abstract.result".
  const auto [run, sent] = run_with({count_rule(), {{"contains", "ABSTRACT SENTENCE:"}, {"status", 500}}});
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  auto found = by_check(last_record(run.events));
  EXPECT_EQ(found["count.reconcile"].size(), 1u);
  EXPECT_TRUE(found["abstract.result"].empty());
  EXPECT_EQ(found["percent"].size(), 1u);
}

TEST_F(NumberModelChecksRun, WithoutAModelServerTheRuleBasedFindingsStayAndTheRunIsDone) {
  host::Host host;
  // The pipeline runs straight on a host with no model config. The last event must still be
  // "done".
  pipeline::run(host.app(), *bytes_, "numbers.pdf", false, 0.5f);
  const auto events = host.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "done");
  const Json last = last_record(events);
  auto found = by_check(last);
  EXPECT_EQ(found["interval.outside"].size(), 1u) << last.dump();
  EXPECT_EQ(found["count.randomized"].size(), 1u);
  EXPECT_TRUE(found["count.reconcile"].empty());
  EXPECT_TRUE(found["abstract.result"].empty());
  // With no model, both entries under "numbersChecked" still read 1, and only the two model-made
  // checks are absent.
  EXPECT_EQ(last["numbersChecked"]["counts"], 1);
  EXPECT_EQ(last["numbersChecked"]["abstractResults"], 1);
}

}  // namespace
}  // namespace vantorel::analysis
