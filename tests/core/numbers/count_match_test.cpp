// Counts of one kind of unit printed with different numbers, and the model's verdict on
// each pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_question.h"
#include "loopback.h"
#include "numbers/numbers_match.h"

namespace vantorel::numbers_match {
namespace {

using nlohmann::json;

// The sections default to none, so a case can hold only an abstract.
article::Article reading(std::vector<std::string> abstract, std::vector<article::ArticleSection> sections = {}) {
  article::Article a;
  a.abstract_paragraphs = std::move(abstract);
  a.sections = std::move(sections);
  return a;
}

// Puts the paragraphs in one Methods section with no abstract, so every mention is labelled
// "Methods".
article::Article methods(std::vector<std::string> paragraphs) { return reading({}, {{"Methods", "", std::move(paragraphs)}}); }

// The cases show which counts mentions reads and which it skips. It skips year-like numbers
// (2019), zero, "n=" counts, a number before a hyphenated modifier, captions without a number and
// 1234567. Synonyms fold into one singular key: "ICUs" and "intensive care units" become icu, and
// "centres" and "CENTERS" become center.
TEST(CountMentions, CountsOfUnitsAreReadWithTheirKeys) {
  struct Case {
    std::string text;
    std::string unit;  // empty: not read
    uint64_t count = 0;
    // An empty phrase leaves the phrase unchecked; only the cases that set one are compared.
    std::string phrase = "";
    bool hedged = false;
  };
  // The hedged flag is set for "participating", "Previous trials" and "about", while the count is
  // still read.
  const std::vector<Case> cases = {
      {"The trial ran in 12 hospitals.", "hospital", 12, "12 hospitals"},
      {"The trial ran in 2019 hospitals.", ""},
      {"None of the 0 sites replied.", ""},
      {"Table 1 Hospitals by region.", ""},
      {"We chose 1 hospital.", "hospital", 1},
      {"We chose n=12 hospitals.", ""},
      {"We chose them (12 hospitals).", "hospital", 12},
      {"12 hospitals took part.", "hospital", 12},
      {"It used 12 site-specific protocols.", ""},
      {"It ran in 12 ICUs.", "icu", 12},
      {"It ran in 14 intensive care units.", "icu", 14, "14 intensive care units"},
      {"It ran in 3 centres.", "center", 3},
      {"It ran in 3 CENTERS.", "center", 3},
      {"It ran in 4 universities.", "university", 4},
      {"It ran in 5 countries.", "country", 5},
      {"It ran in 6 communities.", "community", 6},
      {"It ran in 7 wards.", "ward", 7},
      {"It ran in 18 (mostly rural) clinics.", "clinic", 18, "18 (mostly rural) clinics"},
      {"It ran in 9 public teaching hospitals.", "hospital", 9, "9 public teaching hospitals"},
      {"It ran in 9 well-known hospitals.", "hospital", 9, "9 well-known hospitals"},
      {"It ran in 14 participating hospitals.", "hospital", 14, "14 participating hospitals", true},
      {"Previous trials enrolled 40 hospitals.", "hospital", 40, "40 hospitals", true},
      {"It ran in about 40 hospitals.", "hospital", 40, "40 hospitals", true},
      {"It ran in 1234567 hospitals.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto found = mentions(methods({c.text}));
    if (c.unit.empty()) {
      // Streams the first phrase when a count was wrongly read, so the trace names what matched.
      EXPECT_TRUE(found.empty()) << found.front().phrase;
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].unit, c.unit);
    EXPECT_EQ(found[0].count, c.count);
    if (!c.phrase.empty()) {
      EXPECT_EQ(found[0].phrase, c.phrase);
    }
    EXPECT_EQ(found[0].hedged, c.hedged);
  }
}

// Mentions come from the abstract first, labelled "Abstract", then from each section in order.
// Section heads are trimmed ("  Results " becomes "Results"), and an empty head is labelled
// "Text". Sections headed ABSTRACT, references, author contributions or funding are not read, so
// 90 to 93 never appear.
TEST(CountMentions, TheAbstractAndTheBodyAreReadSentenceBySentenceInReadingOrder) {
  const std::string paragraph = "  We chose 12 hospitals.   In 2012 (14 hospitals) joined. 3 sites left.";
  const auto found = mentions(reading({"The trial ran in 10 hospitals."},
                                      {{"  Results ", "", {paragraph}},
                                       {"", "", {"It ran in 11 hospitals."}},
                                       {"ABSTRACT", "", {"It ran in 90 hospitals."}},
                                       {"References and notes", "", {"It ran in 91 hospitals."}},
                                       {"Author contributions", "", {"It ran in 92 hospitals."}},
                                       {"Funding", "", {"It ran in 93 hospitals."}}}));
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found[0].label, "Abstract");
  EXPECT_EQ(found[0].count, 10u);
  EXPECT_EQ(found[1].label, "Results");
  // The paragraph is split into sentences with their surrounding spaces trimmed, while each
  // mention keeps the whole untrimmed paragraph.
  EXPECT_EQ(found[1].sentence, "We chose 12 hospitals.");
  EXPECT_EQ(found[1].paragraph, paragraph);
  // Inside "In 2012 (14 hospitals)" only 14 is read; the year is skipped.
  EXPECT_EQ(found[2].sentence, "In 2012 (14 hospitals) joined.");
  EXPECT_EQ(found[3].sentence, "3 sites left.");
  EXPECT_EQ(found[3].unit, "site");
  EXPECT_EQ(found[4].label, "Text");
  EXPECT_EQ(found[4].count, 11u);
}

// Reduces candidates to their two counts, so whole expected lists can be compared in order.
std::vector<std::pair<uint64_t, uint64_t>> pairs(const std::vector<Candidate>& found) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (const auto& c : found) out.emplace_back(c.a.count, c.b.count);
  return out;
}

// For each unit, two or three distinct counts are paired every way in order of first appearance.
// Four distinct counts give none. Two counts in one sentence, or a repeat of the same count, also
// give none.
TEST(CountCandidates, TwoOrThreeDistinctCountsOfOneUnitArePaired) {
  using Pairs = std::vector<std::pair<uint64_t, uint64_t>>;
  const struct {
    std::vector<std::string> paragraphs;
    Pairs want;
  } cases[] = {
      {{"It ran in 12 hospitals.", "Then 12 hospitals.", "And 14 hospitals."}, {{12, 14}}},
      {{"It ran in 10 hospitals.", "Then 12 hospitals.", "And 14 hospitals."}, {{10, 12}, {10, 14}, {12, 14}}},
      {{"It ran in 10 hospitals.", "Then 12 hospitals.", "And 14 hospitals.", "Or 16 hospitals."}, {}},
      {{"It ran in 12 hospitals in 2010 and 14 hospitals in 2012."}, {}},
      {{"It ran in 12 hospitals.", "It ran in 12 hospitals."}, {}},
      // The hedged count keeps its place: the later plain 40 is not paired in its stead.
      {{"Previous trials enrolled 40 hospitals.", "We enrolled 12 hospitals.", "In all, 40 hospitals took part."}, {}},
      {{"We enrolled 12 hospitals.", "In all, 40 hospitals took part."}, {{12, 40}}},
      // Keys in byte order: "center" before "hospital", before "icu".
      {{"It ran in 12 ICUs.", "It ran in 14 intensive care units.", "It ran in 5 hospitals.", "Then 6 hospitals.",
        "It ran in 3 centres.", "Then 4 centers."},
       {{3, 4}, {5, 6}, {12, 14}}},
      // Six at most, in key order then pair order.
      {{"It ran in 1 site.", "Later 4 sites.", "It ran in 5 clinics.", "Then 6 clinics.",
        "And 7 clinics.", "It ran in 8 hospitals.", "Then 9 hospitals.", "And 10 hospitals."},
       {{5, 6}, {5, 7}, {6, 7}, {8, 9}, {8, 10}, {9, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paragraphs.front());
    // An empty page text leaves every mention eligible for pairing.
    EXPECT_EQ(pairs(candidates(methods(c.paragraphs), "")), c.want);
  }
}

// With a page text, a count is paired only if its sentence is printed there, matched without
// regard to case. The "14\nhospitals" line break hides the Methods count, leaving 12 alone and so
// no pair.
TEST(CountCandidates, OnlyCountsThePageTextPrintsArePaired) {
  const auto a = reading({"The trial ran in 12 Hospitals."}, {{"Methods", "", {"We recruited 14 hospitals."}}});
  EXPECT_EQ(pairs(candidates(a, "THE TRIAL RAN IN 12 HOSPITALS.\n\nWe recruited 14 hospitals.")),
            (std::vector<std::pair<uint64_t, uint64_t>>{{12, 14}}));
  EXPECT_TRUE(candidates(a, "The trial ran in 12 hospitals.\n\nWe recruited 14\nhospitals.").empty());
  EXPECT_TRUE(candidates(article::Article{}, "").empty());
}

// Pairs an abstract 12 against one Methods paragraph and expects exactly one candidate. It returns
// a default Candidate when none is found, so that later calls still run after the failed
// expectation.
Candidate abstract_against_methods(const std::string& methods_paragraph = "Patients came from 14 hospitals.") {
  const auto found = candidates(
      reading({"The trial ran in 12 hospitals."}, {{"Methods", "", {methods_paragraph}}}), "");
  EXPECT_EQ(found.size(), 1u);
  return found.empty() ? Candidate{} : found[0];
}

// The before text and the long tail make the Methods place a window of words around "14
// hospitals". The Abstract place, being short, is the whole sentence.
TEST(CountCandidates, TheFindingNamesBothCountsAndWhereTheyStand) {
  const std::string before = "In three years, and after much discussion with local staff, patients came from ";
  const auto f = finding(abstract_against_methods(
      before + "14 hospitals in the north and west, all with a long history of research work."));
  EXPECT_EQ(f.check, "count.reconcile");
  EXPECT_EQ(f.headline, "12 hospitals in one place, 14 in another");
  EXPECT_EQ(f.summary,
            "12 hospitals in \u201cAbstract\u201d, 14 in \u201cMethods\u201d: the manuscript does not say why the counts "
            "differ.");
  EXPECT_EQ(f.calc, "12 \u2260 14");
  ASSERT_EQ(f.places.size(), 2u);
  EXPECT_EQ(f.places[0].label, "Abstract");
  EXPECT_EQ(f.places[0].snippet, "The trial ran in 12 hospitals.");
  EXPECT_FALSE(f.places[0].table);
  EXPECT_EQ(f.places[1].label, "Methods");
  EXPECT_EQ(f.places[1].snippet,
            "discussion with local staff, patients came from 14 hospitals in the north and west, all with a long history "
            "of");

  // unit_name turns a key into its printed plural. icu becomes ICUs, a trailing y becomes ies, and
  // other keys such as nurse just gain an s.
  EXPECT_EQ(unit_name("icu"), "ICUs");
  EXPECT_EQ(unit_name("university"), "universities");
  EXPECT_EQ(unit_name("community"), "communities");
  EXPECT_EQ(unit_name("country"), "countries");
  EXPECT_EQ(unit_name("center"), "centers");
  EXPECT_EQ(unit_name("nurse"), "nurses");
}

// A paragraph of up to 900 characters is shown whole. At 901 it is cut to its first 900 characters
// with an ellipsis on each side.
TEST(CountCandidates, ALongParagraphIsShownAsAWindowAroundTheSentence) {
  const std::string sentence = "Patients came from 14 hospitals.";
  Mention m;
  m.sentence = sentence;
  for (const size_t size : {900u, 901u}) {
    // Builds a paragraph of exactly size characters: the sentence, one space and padding.
    m.paragraph = sentence + " " + std::string(size - sentence.size() - 1, 'x');
    SCOPED_TRACE(size);
    EXPECT_EQ(passage(m), size == 900 ? m.paragraph : "\u2026" + m.paragraph.substr(0, 900) + "\u2026");
  }
  // 500 characters of two bytes before the sentence: the window opens 451 characters back.
  const std::string lead(1000, 'a');
  std::string wide;
  for (int i = 0; i < 500; ++i) wide += "\u00e9";
  m.paragraph = lead + " " + wide + sentence + " " + std::string(1000, 'z');
  std::string window;
  for (int i = 0; i < 451; ++i) window += "\u00e9";
  window += sentence + " " + std::string(900 - 451 - sentence.size() - 1, 'z');
  EXPECT_EQ(passage(m), "\u2026" + window + "\u2026");
}

// The rules add a "contains" key to the given answer so that it becomes the rule for the pair
// prompt. A request mentioning "14 wards" gets HTTP 500 instead.
class CountCandidatesJudge : public testing::Test {
 protected:
  static json rules(json answer) {
    answer["contains"] = "Two passages from the same manuscript count";
    return json{{"models", {"gemma4:12b"}}, {"chat", {{{"contains", "14 wards"}, {"status", 500}}, std::move(answer)}}};
  }
};

// Only a verdict string that reads "unexplained" after trimming and ignoring case gives a finding.
// A trailing period, a non-string verdict, a missing verdict or a reply that is not JSON all give
// none.
TEST_F(CountCandidatesJudge, OnlyAnUnexplainedVerdictGivesAFinding) {
  const std::vector<std::pair<json, bool>> cases = {
      {{{"json", {{"verdict", " Unexplained "}, {"why", "Nothing says why."}}}}, true},
      {{{"json", {{"verdict", "unexplained."}}}}, false},
      {{{"json", {{"verdict", "explained"}}}}, false},
      {{{"json", {{"verdict", json::array({"unexplained"})}}}}, false},
      {{{"json", {{"why", "unexplained"}}}}, false},
      {{{"reply", "unexplained"}}, false},
  };
  // One hospitals candidate is reused for every reply shape.
  const auto c = abstract_against_methods();
  for (const auto& [answer, finds] : cases) {
    SCOPED_TRACE(answer.dump());
    test::ModelStandin server(rules(answer));
    const auto found = judge(test::standin_config(server), {c});
    ASSERT_EQ(found.size(), finds ? 1u : 0u);
    if (finds) {
      EXPECT_EQ(found[0].headline, "12 hospitals in one place, 14 in another");
    }
  }
}

// The wards pair goes first and its call fails. The hospitals pair is still asked and gives the
// only finding.
TEST_F(CountCandidatesJudge, EachPairIsAskedInTurnAndAFailedCallCostsOnlyItsPair) {
  const auto wards = candidates(reading({"The trial ran in 12 wards."}, {{"Methods", "", {"It used 14 wards."}}}), "");
  ASSERT_EQ(wards.size(), 1u);
  const auto hospitals = abstract_against_methods();
  test::ModelStandin server(rules({{"json", {{"verdict", "unexplained"}, {"why", "Nothing says why."}}}}));
  const auto found = judge(test::standin_config(server), {wards[0], hospitals});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].headline, "12 hospitals in one place, 14 in another");

  // Two requests are expected, one per pair, even though the first failed.
  const auto sent = server.requests();
  ASSERT_EQ(sent.size(), 2u);
  // The second request is the hospitals prompt. It shows each passage with its label and quotes
  // the count sentence again.
  numbers::expect_question(sent[1], "You check a scientific manuscript for numbers that contradict each other. Return JSON only.",
            "Two passages from the same manuscript count hospitals with different numbers.\n"
            "\n"
            "PASSAGE A (Abstract): The trial ran in 12 hospitals.\n"
            "The count in A: \"The trial ran in 12 hospitals.\"\n"
            "\n"
            "PASSAGE B (Methods): Patients came from 14 hospitals.\n"
            "The count in B: \"Patients came from 14 hospitals.\"\n"
            "\n"
            "Read both passages. Do the two numbers describe different sets of hospitals that the manuscript itself "
            "tells apart \u2014 a subset that it names (invited vs took part, all vs sampled), a stage, another group, "
            "or a time it states?\n"
            "- \"explained\": the passages say what each number counts and how they differ.\n"
            "- \"unexplained\": the two numbers seem to count the same (or overlapping) hospitals, and nothing in the "
            "passages says why the numbers differ.\n"
            "- \"unclear\": you cannot tell.\n"
            "Return ONLY JSON: {\"verdict\":\"explained|unexplained|unclear\",\"why\":\"one short sentence\"}");
}

}  // namespace
}  // namespace vantorel::numbers_match
