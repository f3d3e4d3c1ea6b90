// The similar-publications search: grounding the model's phrases, asking the registries in turn
// (against the registry stand-in), and the whole search from the model's reply on.
#include <gtest/gtest.h>

#include "env_var.h"
#include "fixtures.h"
#include "loopback.h"
#include "registries/client.h"
#include "registries/similar.h"
#include "registry_standin.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kWorks = "/openalex/works";
constexpr const char* kPapers = "/s2/paper/search";
constexpr const char* kTitle = "Adherence to CPAP therapy in obstructive sleep apnea";

// A 200 reply carrying the named fixture from the "registries/" folder.
Reply fixture(const std::string& name) { return Reply{200, test::fixture_text("registries/" + name)}; }

// Each asked registry becomes "status count", in the order asked: OpenAlex, Semantic Scholar, then
// PubMed.
std::vector<std::string> statuses(const similar::Found& found) {
  std::vector<std::string> out;
  for (const auto& a : found.asked) out.push_back(a.status + " " + std::to_string(a.found));
  return out;
}

// Every case runs against the stand-in, so none reaches a real registry.
class similar_search : public ::testing::Test {
 protected:
  // The OpenAlex key variable is set to empty for every test unless a test sets its own.
  test::EnvVar no_oa_key{"VANTOREL_OPENALEX_KEY", ""};
  test::FakeTiming timing;
  test::RegistryStandin standin;
  // biomedical is false, so PubMed is skipped unless a test passes a query of its own.
  const similar::Query query{{"cpap adherence", "sleep apnea"}, false};
};

TEST_F(similar_search, GroundingByPlural) {
  const std::string text = "Sleep apneas, CPAP and adherence: trials of outcome. Analysis of caf\u00e9 goers.";
  auto phrases = [](std::vector<Json> list) { return Json{{"phrases", list}, {"biomedical", true}}; };
  struct Case {
    const char* what;
    Json reply;
    std::vector<std::string> want;
  } cases[] = {
      {"plural grounds the singular", phrases({"Sleep Apnea", "CPAP adherence", "xyz therapy"}),
       {"sleep apnea", "cpap adherence"}},
      {"singular grounds the plural; not analyses", phrases({"trial outcomes", "Trials", "analyses"}),
       {"trial outcomes", "trials"}},
      {"five words, or none, are rejected", phrases({"sleep apnea cpap adherence trials", "!!!", "sleep", "cpap"}),
       {"sleep", "cpap"}},
      {"the same once normalised", phrases({"Caf\u00e9", "cafe", "CAF\u00c9 goers"}), {"cafe", "cafe goers"}},
      {"six at most",
       phrases({"sleep", "cpap", "adherence", "trials", "outcome", "analysis", "goers", "apneas"}),
       {"sleep", "cpap", "adherence", "trials", "outcome", "analysis"}},
      {"one grounded phrase gives way to the title", phrases({"sleep apnea", "xyz"}), {"the title here"}},
      {"texts only", phrases({7, nullptr, "sleep", "cpap"}), {"sleep", "cpap"}},
      {"no reply", Json(), {"the title here"}},
  };
  for (const auto& c : cases) {
    // A model phrase is kept only if it, or its plural or singular with a plain "s", occurs in the
    // normalised title or text. "analyses" is not matched by "Analysis". Phrases of more than four
    // words, or of no words, are dropped. Duplicates after folding case and accents merge, and at
    // most six are kept. Non-text entries are ignored. With fewer than two grounded phrases, the
    // normalised title is the only phrase.
    auto q = similar::ground_query(c.reply, "The Title, here!", text);
    EXPECT_EQ(q.phrases, c.want) << c.what;
  }
  EXPECT_TRUE(similar::ground_query(phrases({"sleep", "cpap"}), "", text).biomedical);
  // Only a JSON boolean true counts as biomedical; the string "true" and the number 1 both give
  // false.
  EXPECT_FALSE(similar::ground_query(Json{{"phrases", {"sleep", "cpap"}}, {"biomedical", "true"}}, "", text).biomedical);
  EXPECT_FALSE(similar::ground_query(Json{{"biomedical", 1}}, "", text).biomedical);
  // With no reply and a blank title there is nothing to fall back on, so no phrases remain.
  EXPECT_TRUE(similar::ground_query(Json(), " \n", text).phrases.empty());
}

TEST_F(similar_search, OpenAlexAbstractInPositionOrder) {
  struct Case {
    const char* index;
    const char* want;
  } cases[] = {
      {R"({"b": [1], "a": [0, 2]})", "a b a"},
      {R"({"z": [0], "a": [0], "m": [1]})", "a z m"},  // a shared position: key order
      {R"({"x": [-1, 1.5, "2", null], "y": [3], "w": "0"})", "y"},
      {R"({})", ""},
      {R"([["a", [0]]])", ""},
      {"null", ""},
  };
  for (const auto& c : cases) {
    auto index = util::parse_json(c.index);
    ASSERT_TRUE(index) << c.index;
    // The text is rebuilt from a word-to-positions index in ascending position order, and words
    // sharing a position follow key order. Only non-negative integer positions count, and a value
    // that is not an array is skipped, so only "y" survives in the third case. An index that is
    // not an object gives empty text.
    EXPECT_EQ(similar::openalex_abstract(*index), c.want) << c.index;
  }
}

TEST_F(similar_search, WorksReadFromEachRegistryAndMerged) {
  test::EnvVar key{"VANTOREL_S2_KEY", "s2-secret"};
  standin.script(kWorks, {fixture("similar_openalex_works.json")});
  standin.script(kPapers, {fixture("similar_s2_papers.json")});
  auto found = similar::search(kTitle, "", query);
  // OpenAlex and Semantic Scholar both answer, and PubMed is skipped for a non-biomedical query.
  // The five works counted merge into four, because the W2 work came from both registries.
  EXPECT_EQ(statuses(found), (std::vector<std::string>{"ok 3", "ok 2", "skipped 0"}));  // counted before merging
  EXPECT_EQ(found.query.phrases, query.phrases);

  std::map<std::string, similar::Publication> by_title;
  for (const auto& p : found.publications) by_title[p.title] = p;
  ASSERT_EQ(by_title.size(), 4u);
  const auto& w1 = by_title["Sleep apnea and CPAP adherence in older adults"];
  EXPECT_EQ(w1.doi, "10.1000/Sleep.1");  // prefixed twice, bare now
  EXPECT_EQ(w1.url, "https://doi.org/10.1000/Sleep.1");
  EXPECT_EQ(w1.year, 2021u);
  EXPECT_EQ(w1.venue, "Sleep Medicine");
  EXPECT_EQ(w1.authors, (std::vector<std::string>{"Ada Lovelace", "Grace Hopper", "Alan Turing"}));
  EXPECT_TRUE(w1.et_al);
  EXPECT_EQ(w1.abstract_text, "Poor CPAP adherence to CPAP");
  const auto& w2 = by_title["Apnea in adults: the role of CPAP"];
  EXPECT_EQ(w2.doi, std::nullopt);
  EXPECT_EQ(w2.url, "https://openalex.org/W2");
  EXPECT_EQ(w2.year, std::nullopt);
  EXPECT_EQ(w2.sources, (std::vector<similar::Source>{similar::Source::openalex, similar::Source::semantic_scholar}));
  const auto& w4 = by_title["Adherence to CPAP: a trial"];
  // With a DOI the url is its doi.org link. Without one, as with W2, the OpenAlex record url
  // stays.
  EXPECT_EQ(w4.url, "https://doi.org/10.1000/bare");
  EXPECT_EQ(w4.abstract_text, "a b a");
  const auto& p1 = by_title["CPAP adherence in sleep apnea"];
  EXPECT_EQ(p1.url, "https://doi.org/10.2000/Chest.9");  // the DOI's link, not the paper's page
  EXPECT_EQ(p1.venue, "Chest");
  EXPECT_EQ(p1.abstract_text, "Adherence to CPAP therapy in apnea.");
  for (size_t i = 1; i < found.publications.size(); ++i)
    EXPECT_GE(found.publications[i - 1].similarity, found.publications[i].similarity);

  auto seen = standin.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, kWorks);
  // The phrases joined by spaces form the OpenAlex search. It asks for 25 works with selected
  // fields and a mailto contact, and sends no key parameter while the key is empty.
  EXPECT_EQ(seen[0].query,
            (Pairs{{"search", "cpap adherence sleep apnea"},
                   {"per-page", "25"},
                   {"select", "id,doi,title,publication_year,primary_location,authorships,abstract_inverted_index"},
                   {"mailto", std::string(registry::contact())}}));
  EXPECT_EQ(seen[1].path, kPapers);
  EXPECT_EQ(seen[1].query, (Pairs{{"query", "cpap adherence sleep apnea"},
                                  {"fields", "title,abstract,year,venue,externalIds,url,authors"},
                                  {"limit", "20"}}));
  // The Semantic Scholar key travels only as the x-api-key header.
  EXPECT_EQ(seen[1].headers["x-api-key"], "s2-secret");
}

TEST_F(similar_search, BusyNokeyOkStatuses) {
  test::EnvVar no_key{"VANTOREL_S2_KEY", ""};
  standin.script(kWorks, {Reply{429, "{}"}});
  standin.script("/eutils/esearch.fcgi", {fixture("pubmed_esearch.json")});
  standin.script("/eutils/esummary.fcgi", {fixture("pubmed_esummary.json")});
  standin.script("/eutils/efetch.fcgi", {fixture("pubmed_efetch.xml")});
  auto found = similar::search(kTitle, "", similar::Query{query.phrases, true});
  // OpenAlex's 429 becomes "busy" after three requests. Without a key, Semantic Scholar is not
  // asked at all ("nokey"). PubMed alone supplies the publications.
  EXPECT_EQ(statuses(found), (std::vector<std::string>{"busy 0", "nokey 0", "ok 3"}));
  EXPECT_EQ(standin.seen(kWorks).size(), 3u);
  EXPECT_TRUE(standin.seen("/s2").empty());
  for (const auto& p : found.publications) EXPECT_EQ(p.sources, std::vector<similar::Source>{similar::Source::pubmed});
}

TEST_F(similar_search, FailuresAreOnlyStatuses) {
  test::EnvVar key{"VANTOREL_S2_KEY", "s2-secret"};
  test::EnvVar oa_key{"VANTOREL_OPENALEX_KEY", "oa-secret"};
  standin.script(kWorks, {Reply{200, "<html>"}});
  standin.script(kPapers, {Reply{403, R"({"message": "Forbidden"})"}});
  standin.script("/eutils/esearch.fcgi", {Reply{500, "{}"}});
  auto found = similar::search(kTitle, "", similar::Query{query.phrases, true});
  // Every registry failure turns into an "error 0" status, never a failed search, and the JSON
  // output carries neither key value nor an "api_key=" fragment.
  EXPECT_EQ(statuses(found), (std::vector<std::string>{"error 0", "error 0", "error 0"}));
  EXPECT_EQ(similar::to_json(found)["publications"], Json::array());
  auto text = similar::to_json(found).dump();
  for (const char* secret : {"s2-secret", "oa-secret", "api_key="}) EXPECT_EQ(text.find(secret), std::string::npos);
  EXPECT_EQ(standin.seen("/eutils/esearch.fcgi").size(), 3u);  // the sender's attempts
}

// The model fixture answers a chat whose prompt contains this text.
const std::string kPhraseRule = "Give the search phrases";

TEST(similar_find, TheModelsPhrasesSearchTheRegistries) {
  test::FakeTiming timing;
  test::EnvVar no_key{"VANTOREL_S2_KEY", ""};
  test::RegistryStandin standin;
  standin.script(kWorks, {fixture("similar_openalex_works.json")});
  standin.script("/eutils/esearch.fcgi", {Reply{200, R"({"esearchresult": {"idlist": []}})"}});
  test::ModelStandin model(
      Json{{"models", {"gemma4:12b"}},
           {"chat", {{{"contains", kPhraseRule},
                      {"json", {{"phrases", {"CPAP Adherence", "sleep apneas", "xyz"}}, {"biomedical", true}}}}}}});
  const std::string abstract_text = "We studied {braces} and CPAP.\n";
  // The model is asked once. Its phrases are grounded, so "xyz" is dropped and case is lowered.
  // The empty idlist from esearch gives PubMed "ok 0".
  auto found = similar::find(test::standin_config(model), kTitle, abstract_text);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->query.phrases, (std::vector<std::string>{"cpap adherence", "sleep apneas"}));
  EXPECT_TRUE(found->query.biomedical);
  EXPECT_EQ(statuses(*found), (std::vector<std::string>{"ok 3", "nokey 0", "ok 0"}));
  EXPECT_EQ(standin.seen(kWorks)[0].param("search"), "cpap adherence sleep apneas");

  auto requests = model.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& messages = requests[0]["body"]["messages"];
  ASSERT_EQ(messages.size(), 1u);
  // Title and abstract are embedded verbatim: braces pass through unchanged and the abstract's own
  // trailing newline is kept before the blank lines.
  EXPECT_EQ(messages[0]["content"],
            std::string("A manuscript's title and abstract:\n\nTITLE: ") + kTitle +
                "\n\nABSTRACT: We studied {braces} and CPAP.\n\n\n"
                "Give the search phrases a researcher would type into a literature database to find published work "
                "like this: 3 to 6 short phrases (1 to 4 words each) naming its topic, its population, its "
                "intervention or exposure, and its outcome. Use the manuscript's own words. Also say whether it is "
                "biomedical or health research (for PubMed).\n"
                R"(Answer JSON: {"phrases":["..."],"biomedical":true})");
}

TEST(similar_find, WithoutTheModelTheTitleIsThePhrase) {
  test::FakeTiming timing;
  test::EnvVar key{"VANTOREL_S2_KEY", "s2-secret"};
  test::RegistryStandin standin;
  standin.script(kWorks, {Reply{200, R"({"results": []})"}});
  standin.script(kPapers, {Reply{200, R"({"data": []})"}});
  llm::VlmConfig down;
  // No model answers on this loopback port. The search still runs with the lowercased title as its
  // only phrase, and PubMed is skipped because no reply says the work is biomedical.
  down.url = "http://127.0.0.1:" + std::to_string(test::free_loopback_port());
  down.timeout_secs = 5;
  auto found = similar::find(down, "Effects of X on Y", "");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->query.phrases, std::vector<std::string>{"effects of x on y"});
  EXPECT_EQ(statuses(*found), (std::vector<std::string>{"ok 0", "ok 0", "skipped 0"}));
}

TEST(similar_find, NothingToSearchWithAfterAskingTheModel) {
  test::RegistryStandin standin;
  test::ModelStandin model(Json{{"models", {"gemma4:12b"}},
                                {"chat", {{{"contains", kPhraseRule}, {"json", {{"phrases", {"sleep", "cpap"}}}}}}}});
  // With an empty title and abstract the model is still asked once, but none of its phrases can be
  // grounded and no title is left to fall back on. find then returns kNothingToSearch without
  // contacting any registry.
  auto found = similar::find(test::standin_config(model), "", "");
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), similar::kNothingToSearch);
  EXPECT_EQ(model.requests().size(), 1u);
  EXPECT_TRUE(standin.seen().empty());
}

}  // namespace
}  // namespace vantorel
