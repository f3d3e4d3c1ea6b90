// The authors card through whole runs: the byline's card in the first record, the cover
// sheet's rebuild in the authors stage, the cover page read by the stand-in model, and the
// model's reading of the title page checked against the byline.
#include <gtest/gtest.h>

#include "loopback.h"
#include "run_support.h"

namespace vantorel::analysis {
namespace {

using nlohmann::json;

// The default config is used when a test passes none.
test::Analysed analysed(const std::string& fixture, const llm::VlmConfig& cfg = {}) {
  const auto bytes = test::fixture_bytes(fixture);
  return test::analyse(bytes, test::rendered(bytes), {}, {}, cfg);
}

// The record the authors stage sends: the first "crosscheck" after the stage "authors".
Json authors_stage_record(const std::vector<host::Event>& events) {
  // If no "authors" stage event exists, the first search returns `end` and the second starts
  // there. The function then gives null.
  auto stage = std::ranges::find_if(events, [](const host::Event& e) { return e.name == "stage" && e.payload["id"] == "authors"; });
  auto sent = std::find_if(stage, events.end(), [](const host::Event& e) { return e.name == "crosscheck"; });
  return sent == events.end() ? Json() : sent->payload;
}

// This gives null when there is no authors-stage record, so callers can test `is_object()`.
Json authors_stage_card(const std::vector<host::Event>& events) {
  const Json record = authors_stage_record(events);
  return record.is_object() ? record["authors"] : Json();
}

// The card is reduced to [name, affiliations] pairs, so whole cards compare without their other
// fields.
Json names_and_affiliations(const Json& card) {
  Json out = Json::array();
  for (const Json& a : card["authors"]) out.push_back(Json::array({a["name"], a["affiliations"]}));
  return out;
}

TEST(AuthorsCardRun, TheBylineGivesTheFirstRecordItsCard) {
  auto run = analysed("article-2col.pdf");
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  const auto records = test::payloads(run.events, "crosscheck");
  ASSERT_FALSE(records.empty());
  const Json& card = records.front()["authors"];
  const std::string eastmoor = "Department of Ageing and Health, University of Eastmoor, Eastmoor, Northland";
  const std::string valdry = "Centre for Sleep Research, Valdry Institute of Medicine, Valdry, Northland";
  const std::string harrowgate = "School of Nursing, Harrowgate College, Harrowgate, Southmere";
  EXPECT_EQ(names_and_affiliations(card), Json::array({Json::array({"Mara Lindqvist", Json::array({eastmoor})}),
                                                     Json::array({"Tobias Okonkwo-Reyes", Json::array({valdry})}),
                                                     Json::array({"Ines Varga", Json::array({eastmoor})}),
                                                     Json::array({"Callum Brightwater", Json::array({harrowgate})})}));
  // Two authors share the Eastmoor affiliation, yet it appears once in the card's list of three,
  // in order of first use.
  EXPECT_EQ(card["affiliations"], Json::array({eastmoor, valdry, harrowgate}));
  EXPECT_EQ(card["available"], true);
  // A card taken from the byline alone is available but not verified.
  EXPECT_EQ(card["verified"], false);
}

TEST(AuthorsCardRun, GluedLetterKeysOnOneLine) {
  auto run = analysed("affiliations-glued.pdf");
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  const auto records = test::payloads(run.events, "crosscheck");
  ASSERT_FALSE(records.empty());
  const std::string surgery = "Department of Surgery, University of Eastmoor, Eastmoor";
  const std::string biology = "Institute of Biology, Valdry University, Valdry";
  // On the glued line, the third author gets both affiliations, in order.
  EXPECT_EQ(names_and_affiliations(records.front()["authors"]),
            Json::array({Json::array({"Hanna Greve", Json::array({surgery})}), Json::array({"Otto Marklund", Json::array({biology})}),
                         Json::array({"Selma Aurdal", Json::array({surgery, biology})})}));
}

TEST(AuthorsCardRun, TheCoverSheetOrdersTheCardAndVerifiesIt) {
  auto run = analysed("submission-package.pdf");
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  const Json card = authors_stage_card(run.events);
  ASSERT_TRUE(card.is_object());
  std::vector<std::string> names;
  for (const Json& a : card["authors"]) {
    names.push_back(a["name"]);
    EXPECT_FALSE(a["affiliations"].empty()) << a.dump();
    // Exactly one author is marked corresponding, and every author must carry at least one
    // affiliation.
    EXPECT_EQ(a["corresp"], a["name"] == "Priya Ramaswamy") << a.dump();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Priya Ramaswamy", "Jonas Feldt", "Amara Okoye", "Henrik S\u00f8lvberg"}));
  // The cover sheet sets the order of the authors and marks the card verified.
  EXPECT_EQ(card["verified"], true);
  EXPECT_EQ(card["available"], true);
}

// intake-75pages.pdf: a first page of 23 bytes and no author, so the run reads its image.
class AuthorsCardVisionRun : public testing::Test {
 protected:
  static test::Analysed run_with(const json& reply) {
    json rule = reply;
    // The rule answers only image requests holding this prompt fragment. Five seconds gives the
    // cover-page reading time.
    rule["image"] = true;
    rule["contains"] = "FIRST PAGE of a journal manuscript";
    test::ModelStandin s(json{{"models", {"gemma4:12b"}}, {"chat", {rule}}, {"default", {{"json", json::object()}}}});
    llm::VlmConfig cfg;
    cfg.url = s.url();
    cfg.model = "gemma4:12b";
    cfg.timeout_secs = 5;
    return analysed("intake-75pages.pdf", cfg);
  }
};

TEST_F(AuthorsCardVisionRun, TheVisionCardTakesTheRecord) {
  auto run = run_with({{"json",
                        {{"title", "Seventy-five lines"},
                         {"authors", {"Ada Byron, PhD", "Carl Friedrich"}},
                         {"correspondingAuthor", "Ada Byron"},
                         {"correspondingAffiliation", "Field Office, Northland"}}}});
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  ASSERT_TRUE(test::has_status(run.events, "Reading the cover page\u2026"));
  const auto records = test::payloads(run.events, "crosscheck");
  ASSERT_GE(records.size(), 2u);
  // The first record's card has no authors, and only the authors stage takes the vision card.
  EXPECT_EQ(records[0]["authors"]["authors"], Json::array());
  const Json card = authors_stage_card(run.events);
  // ", PhD" is dropped from the first name. The corresponding affiliation goes only to the
  // corresponding author, and the other gets an empty list.
  EXPECT_EQ(names_and_affiliations(card),
            Json::parse(R"([["Ada Byron", ["Field Office, Northland"]], ["Carl Friedrich", []]])"));
  EXPECT_EQ(card["authors"][0]["corresp"], true);
  EXPECT_EQ(card["authors"][1]["corresp"], false);
  // A vision reading brings no affiliations check into any record.
  for (const Json& r : records) EXPECT_FALSE(r.contains("affiliationsCheck"));
}

TEST_F(AuthorsCardVisionRun, AFailedOrNamelessReadingLeavesTheCardSilently) {
  // Two replies are tried: a 500, and a reading with a title but no authors. The stage card must
  // equal the first record's, and no error event may appear.
  for (const json& reply : {json{{"status", 500}}, json{{"json", {{"title", "Seventy-five lines"}}}}}) {
    auto run = run_with(reply);
    ASSERT_TRUE(run.outcome) << run.outcome.error();
    EXPECT_TRUE(test::has_status(run.events, "Reading the cover page\u2026")) << reply.dump();
    const auto records = test::payloads(run.events, "crosscheck");
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(authors_stage_card(run.events), records.front()["authors"]) << reply.dump();
    EXPECT_TRUE(test::payloads(run.events, "error").empty()) << reply.dump();
  }
}

// The model reads the title page: the listed prompt when the byline found a keyed
// affiliation list, the keyed prompt otherwise.
class AuthorsStage : public testing::Test {
 protected:
  // `kListed` and `kKeyed` are fragments that tell the listed prompt from the keyed prompt in the
  // captured messages.
  static constexpr const char* kListed = "A reader found an affiliation list with the markers";
  static constexpr const char* kKeyed = "Read its authors and affiliations. Return ONLY JSON";

  struct Seen {
    test::Analysed run;
    std::vector<std::string> prompts;  // the user messages the stand-in was sent
  };

  // Only the listed prompt gets `reply`, and every other prompt gets an empty object.
  static Seen run_with(const std::string& fixture, const json& reply) {
    json rule = reply;
    rule["contains"] = kListed;
    test::ModelStandin s(json{{"models", {"gemma4:12b"}}, {"chat", {rule}}, {"default", {{"json", json::object()}}}});
    Seen seen{analysed(fixture, test::standin_config(s)), {}};
    // Only the user messages of chat requests are kept, so `asked` searches prompt text alone.
    for (const json& r : s.requests()) {
      if (r["path"] != "/api/chat") continue;
      for (const json& m : r["body"]["messages"]) {
        if (m["role"] == "user") seen.prompts.push_back(m["content"].get<std::string>());
      }
    }
    return seen;
  }

  // This is true when any captured prompt contains the marker.
  static bool asked(const Seen& seen, const char* marker) {
    return std::ranges::any_of(seen.prompts, [&](const std::string& p) { return p.find(marker) != std::string::npos; });
  }
};

TEST_F(AuthorsStage, TheListedReadingVerifiesTheBylineAndAgreesWithEveryEntry) {
  auto seen = run_with("article-2col.pdf",
                       {{"json",
                         {{"authors", {"Mara Lindqvist|1", "Tobias Okonkwo-Reyes|2", "Ines Varga|1", "Callum Brightwater|3"}},
                          {"list", "yes"},
                          {"runon", json::array()}}}});
  ASSERT_TRUE(seen.run.outcome) << seen.run.outcome.error();
  EXPECT_TRUE(asked(seen, kListed));
  const Json record = authors_stage_record(seen.run.events);
  ASSERT_TRUE(record.is_object());
  const Json first = test::payloads(seen.run.events, "crosscheck").front()["authors"];
  // The listed reading leaves the byline's pairs as they were and only verifies them. All 3 list
  // entries agree, none are trimmed and none unmatched.
  EXPECT_EQ(names_and_affiliations(record["authors"]), names_and_affiliations(first));
  EXPECT_EQ(record["authors"]["authors"].size(), 4u);
  EXPECT_EQ(record["authors"]["verified"], true);
  EXPECT_EQ(record["affiliationsCheck"], Json::parse(R"({"entries": 3, "agreed": 3, "trimmed": 0, "unmatched": 0})"));
}

TEST_F(AuthorsStage, AFailedModelLeavesTheNativeCardUnverified) {
  auto seen = run_with("article-2col.pdf", {{"status", 500}});
  ASSERT_TRUE(seen.run.outcome) << seen.run.outcome.error();
  const Json record = authors_stage_record(seen.run.events);
  ASSERT_TRUE(record.is_object());
  const Json first = test::payloads(seen.run.events, "crosscheck").front()["authors"];
  EXPECT_EQ(names_and_affiliations(record["authors"]), names_and_affiliations(first));
  EXPECT_EQ(record["authors"]["verified"], false);
  // After a failure, the 3 entries count as unmatched and none as agreed. The card stays the
  // native one, unverified, and no error event is sent.
  EXPECT_EQ(record["affiliationsCheck"], Json::parse(R"({"entries": 3, "agreed": 0, "trimmed": 0, "unmatched": 3})"));
  EXPECT_TRUE(test::payloads(seen.run.events, "error").empty());
}

TEST_F(AuthorsStage, ATitlePageWithoutAKeyedListGetsTheKeyedPrompt) {
  auto seen = run_with("cite-superscript.pdf", {{"json", json::object()}});
  ASSERT_TRUE(seen.run.outcome) << seen.run.outcome.error();
  // The first 120 characters of each prompt go into the failure message, to show which reading
  // ran.
  std::string sent;  // the prompts' openings, to tell which reading ran
  for (const auto& p : seen.prompts) sent += p.substr(0, 120) + "\n---\n";
  EXPECT_TRUE(asked(seen, kKeyed)) << sent;
  EXPECT_FALSE(asked(seen, kListed)) << sent;
  // The keyed reading adds no affiliations check to any record.
  for (const Json& r : test::payloads(seen.run.events, "crosscheck")) EXPECT_FALSE(r.contains("affiliationsCheck"));
}

}  // namespace
}  // namespace vantorel::analysis
