// The registry commands through the command table, and the JSON records the
// registry modules hand to the window.
#include <gtest/gtest.h>

#include <set>

#include "env_var.h"
#include "fixtures.h"
#include "host.h"
#include "loopback.h"
#include "models/llm.h"
#include "registries/author_registries.h"
#include "registries/endpoints.h"
#include "registries/openalex.h"
#include "registries/reference_fields.h"
#include "registries/reference_registry.h"
#include "registries/ror.h"
#include "registry_standin.h"

namespace vantorel {
namespace {

using nlohmann::json;

Json call_ok(host::Host& host, std::string_view command, const Json& args) {
  auto a = host.call(command, args);
  EXPECT_TRUE(a) << command << ": " << a.error();
  return a ? *a : Json();
}

std::string fixture_text(const std::string& name) { return test::fixture_text("registries/" + name); }

// Registries at a loopback port where nothing listens.
registry::Endpoints closed_endpoints() {
  auto base = "http://127.0.0.1:" + std::to_string(test::free_loopback_port());
  return registry::Endpoints{base, base, base, base, base, base};
}

// The model client's server address for a scope.
struct ModelAt {
  explicit ModelAt(const std::string& url) : saved(llm::server_url_setting().value_or("")) { llm::set_server_url(url); }
  ~ModelAt() { llm::set_server_url(saved); }
  std::string saved;
};

TEST(registry_commands, RorAnswersOneElementPerTextAndNothingForNone) {
  host::Host host;
  test::FakeTiming timing;
  test::RegistryStandin standin;
  EXPECT_EQ(call_ok(host, "ror_affiliations", Json{{"affiliations", Json::array()}}), Json::array());
  standin.script("/ror/v2/organizations",
                 {test::Reply{200, fixture_text("ror_chosen.json")}, test::Reply{500, "{}"}, test::Reply{429, "{}"}});
  auto answer =
      call_ok(host, "ror_affiliations", Json{{"affiliations", {"University of Oxford", "MRC Unit", "Leeds", "York"}}});
  ASSERT_EQ(answer.size(), 4u);
  EXPECT_EQ(answer[0]["status"], "matched");
  EXPECT_EQ(answer[0]["id"], "https://ror.org/052gg0110");
  EXPECT_EQ(answer[1], (Json{{"status", "error"}, {"error", "ROR answered with an error: 500 Internal Server Error"},
                             {"rateLimited", false}}));
  for (size_t i : {2u, 3u})
    EXPECT_EQ(answer[i], (Json{{"status", "error"}, {"error", openalex::kBusyText}, {"rateLimited", true}}));
}

// Every key of a JSON value and of the objects inside it.
void collect_keys(const Json& j, std::set<std::string>& keys) {
  if (j.is_object())
    for (const auto& [k, v] : j.items()) {
      keys.insert(k);
      collect_keys(v, keys);
    }
  if (j.is_array())
    for (const auto& v : j) collect_keys(v, keys);
}

TEST(registry_commands, AuthorLookUpsMatchListsByPositionAndMissingListsAreEmpty) {
  host::Host host;
  test::FakeTiming timing;
  test::RegistryStandin standin;
  standin.script("/openalex/authors", {test::Reply{200, R"({"results": [
    {"id": "https://openalex.org/A1", "display_name": "Ada Lovelace", "works_count": 3, "cited_by_count": 9},
    {"id": "https://openalex.org/A2", "display_name": "Alan Turing", "works_count": 30},
    {"id": "https://openalex.org/A3", "display_name": "Grace Hopper"}]})"}});
  standin.script("/orcid/expanded-search/", {test::Reply{200, R"({"expanded-result": []})"}});
  auto bare = call_ok(host, "author_registries", Json{{"names", {"Ada Lovelace", "Alan Turing"}}});
  ASSERT_EQ(bare.size(), 2u);
  for (const auto& a : bare) EXPECT_FALSE(a.contains("printed"));

  auto printed = call_ok(host, "author_registries",
                         Json{{"names", {"Ada Lovelace", "Alan Turing", "Grace Hopper"}},
                              {"affiliations", {"Analytical Society"}},
                              {"orcids", {nullptr, "0000-0002-1825-0097"}}});
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0], (Json{{"works", 3}, {"citations", 9}, {"id", "https://openalex.org/A1"},
                              {"display_name", "Ada Lovelace"}, {"registry", "openalex"}, {"match", "name"},
                              {"asked", {{"openalex", "name"}, {"orcid", "none"}}}}));
  EXPECT_EQ(printed[1]["id"], "https://openalex.org/A2");
  EXPECT_EQ(printed[1]["printed"], (Json{{"status", "unregistered"}, {"orcid", "0000-0002-1825-0097"}}));
  EXPECT_EQ(printed[2]["id"], "https://openalex.org/A3");
  EXPECT_FALSE(printed[0].contains("printed"));
  EXPECT_FALSE(printed[2].contains("printed"));
  std::set<std::string> keys;
  collect_keys(printed, keys);
  EXPECT_EQ(keys, (std::set<std::string>{"works", "citations", "id", "display_name", "registry", "match", "asked",
                                         "openalex", "orcid", "printed", "status"}));
  EXPECT_EQ(standin.seen("/orcid/0000-0002-1825-0097/person").size(), 1u);  // unscripted: 404
  EXPECT_TRUE(standin.seen("/s2").empty());
}

TEST(registry_commands, ReferenceFieldsAnswerEveryEntryInOrder) {
  // The model reads entry 12 and leaves entry 3 out.
  test::ModelStandin model(json{
      {"models", {"gemma4:12b"}},
      {"default",
       {{"json", {{"refs", json::array({json{{"n", "12"}, {"type", "article"}, {"authors", json::array({json::array({"Smith", "J"})})},
                                           {"year", "2020"}, {"title", "Trials"}, {"container", "Lancet"},
                                           {"volume", "1"}, {"pages", "2"}}})}}}}}});
  ModelAt at(model.url());
  host::Host host;
  auto answer = call_ok(host, "read_reference_fields",
                        Json{{"entries", {{12, "Smith J. Trials. Lancet. 2020;1:2."}, {3, "Doe A. Notes. 2019."}}}});
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[0]["fields"]["title"], "Trials");
  EXPECT_EQ(answer[1], (Json{{"number", 3}, {"reason", "not read"}}));
  EXPECT_EQ(call_ok(host, "read_reference_fields", Json{{"entries", Json::array()}}), Json::array());
}

TEST(registry_commands, ReferenceCheckAlwaysAnswersARecord) {
  host::Host host;
  test::FakeTiming timing;
  {
    registry::EndpointsScope closed(closed_endpoints());
    auto answer = call_ok(host, "check_reference", Json{{"citation", "Smith J. Trials. Lancet. 2020. doi:10.1000/xyz1"}});
    EXPECT_EQ(answer, (Json{{"status", "unavailable"}, {"doi", "10.1000/xyz1"}, {"crossref", nullptr},
                            {"openalex", nullptr}, {"crossrefCheck", "unavailable"}, {"openalexCheck", "unavailable"},
                            {"fields", Json::array()}, {"details", "inconclusive"}, {"retraction", "unavailable"},
                            {"retractionDoi", nullptr}}));
  }
  test::RegistryStandin standin;
  standin.script("/crossref/works/*", {test::Reply{404, "{}"}});
  standin.script("/openalex/works",
                 {test::Reply{200, R"({"results": [{"display_name": "Trials of aspirin", "id": "https://openalex.org/W1"}]})"}});
  auto found = call_ok(host, "check_reference",
                       Json{{"citation", "Smith J. Trials of aspirin. Lancet. 2020. doi:10.1000/xyz1"}});
  EXPECT_EQ(found["status"], "verified");
  EXPECT_TRUE(found["crossref"].is_null());
  EXPECT_EQ(found["openalex"], (Json{{"title", "Trials of aspirin"}, {"authors", Json::array()}, {"journal", ""},
                                     {"year", nullptr}, {"doi", nullptr}, {"url", "https://openalex.org/W1"}}));
}

TEST(registry_commands, OnlineServicesFollowsTheAllowanceClock) {
  test::EnvVar key{"VANTOREL_OPENALEX_KEY", "oa-key"};
  host::Host host;
  test::FakeTiming timing;
  test::RegistryStandin standin;
  auto spent = [&] { return call_ok(host, "online_services", Json::object())["openalexSpentUntil"]; };
  EXPECT_TRUE(spent().is_null());

  standin.script("/openalex/authors", {test::Reply{429, "{}", {{"Retry-After", "120"}}}});
  auto busy = openalex::search_author("Jane Doe", std::nullopt);
  ASSERT_FALSE(busy);
  EXPECT_TRUE(busy.error().is_busy());
  EXPECT_EQ(spent(), timing.wall_seconds() + 120);
  auto start = timing.wall();
  timing.set_wall(start + std::chrono::seconds(119));
  EXPECT_EQ(spent(), timing.wall_seconds() + 1);
  timing.set_wall(start + std::chrono::seconds(120));
  EXPECT_TRUE(spent().is_null());

  // Reference checks feed the clock from OpenAlex's works answers, and do not read it.
  timing.set_wall(start);
  standin.script("/crossref/works*", {test::Reply{404, "{}"}});
  standin.script("/openalex/works", {test::Reply{429, "{}", {{"Retry-After", "300"}}}});
  const Json citation{{"citation", "Smith J. Trials of aspirin. Lancet. 2020. doi:10.1000/xyz"}};
  EXPECT_EQ(call_ok(host, "check_reference", citation)["openalexCheck"], "unavailable");
  EXPECT_EQ(spent(), timing.wall_seconds() + 300);
  EXPECT_EQ(call_ok(host, "check_reference", citation)["openalexCheck"], "unavailable");
  EXPECT_EQ(standin.seen("/openalex/works").size(), 4u);  // each check asked twice
  for (const auto& s : standin.seen("/openalex/works")) EXPECT_EQ(s.param("api_key"), "oa-key");
  for (const auto& s : standin.seen("/crossref")) EXPECT_FALSE(s.has_param("api_key"));
}

TEST(registry_commands, SimilarPublicationsRankWhatTheRegistriesFound) {
  host::Host host;
  test::FakeTiming timing;
  test::EnvVar key{"VANTOREL_S2_KEY", "s2-key"};
  test::RegistryStandin standin;
  test::ModelStandin model(Json{{"models", {"gemma4:12b"}},
                                {"chat", {{{"contains", "Give the search phrases"},
                                           {"json", {{"phrases", {"statins", "older adults"}}, {"biomedical", true}}}}}}});
  ModelAt at(model.url());

  Json works = Json::array();
  for (int i = 0; i < 25; ++i)
    works.push_back(Json{{"id", "https://openalex.org/W" + std::to_string(i)},
                         {"title", "Statins and cholesterol, cohort " + std::to_string(i)}});
  standin.script("/openalex/works", {test::Reply{200, Json{{"results", works}}.dump()}});
  standin.script("/s2/paper/search", {test::Reply{200, R"({"data": [{"title": "Statins in the elderly"}]})"}});
  standin.script("/eutils/esearch.fcgi", {test::Reply{200, fixture_text("pubmed_esearch.json")}});
  standin.script("/eutils/esummary.fcgi", {test::Reply{200, fixture_text("pubmed_esummary.json")}});
  standin.script("/eutils/efetch.fcgi", {test::Reply{200, fixture_text("pubmed_efetch.xml")}});

  auto found = call_ok(host, "similar_publications",
                       Json{{"title", "Statins in older adults"}, {"abstractText", "Statins lower cholesterol."}});
  EXPECT_EQ(found["query"], (Json{{"phrases", {"statins", "older adults"}}, {"biomedical", true}}));
  EXPECT_EQ(found["publications"].size(), 12u);
  EXPECT_EQ(found["asked"], (Json{{{"source", "openalex"}, {"status", "ok"}, {"found", 25}},
                                  {{"source", "semanticscholar"}, {"status", "ok"}, {"found", 1}},
                                  {{"source", "pubmed"}, {"status", "ok"}, {"found", 3}}}));
  std::vector<std::string> paths;
  for (const auto& s : standin.seen()) paths.push_back(s.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/openalex/works", "/s2/paper/search", "/eutils/esearch.fcgi",
                                             "/eutils/esummary.fcgi", "/eutils/efetch.fcgi"}));

  // Nothing to search with: the model is asked all the same, then the error.
  auto none = host.call("similar_publications", Json{{"title", " "}, {"abstractText", "\n"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "The manuscript has no title or abstract to search with.");
  EXPECT_EQ(model.requests().size(), 2u);
  EXPECT_EQ(standin.seen().size(), 5u);
}

// The records' JSON is what the window reads: these shapes are its contract.
TEST(registry_commands, AuthorAnswersSerialiseEachOutcome) {
  using namespace author_registries;
  Profile oa{.works = 12, .citations = 340, .id = "https://openalex.org/A1", .display_name = "Ada Lovelace",
             .orcid = "0000-0002-1825-0097", .institution = std::nullopt, .registry = Registry::openalex};
  Profile with_inst = oa;
  with_inst.institution = "University of London";
  struct Case {
    Answer answer;
    Json expected;
  };
  const Json asked_oa = {{"openalex", "name"}};
  std::vector<Case> cases = {
      {Answer{std::nullopt, ByName{oa}, Asked{.openalex = "name"}},
       {{"works", 12}, {"citations", 340}, {"id", "https://openalex.org/A1"}, {"display_name", "Ada Lovelace"},
        {"orcid", "0000-0002-1825-0097"}, {"registry", "openalex"}, {"match", "name"}, {"asked", asked_oa}}},
      {Answer{std::nullopt, ByName{with_inst}, Asked{.openalex = "institution"}},
       {{"works", 12}, {"citations", 340}, {"id", "https://openalex.org/A1"}, {"display_name", "Ada Lovelace"},
        {"orcid", "0000-0002-1825-0097"}, {"institution", "University of London"}, {"registry", "openalex"},
        {"match", "institution"}, {"asked", {{"openalex", "institution"}}}}},
      {Answer{Printed{"0000-0002-1825-0097", orcid::OrcidCheck{orcid::OrcidCheck::Status::confirmed, "Ada Lovelace"}},
              ByOrcid{Profile{.id = "https://orcid.org/0000-0002-1825-0097", .display_name = "Ada Lovelace",
                              .orcid = "0000-0002-1825-0097", .registry = Registry::orcid}},
              Asked{.orcid = "orcid"}},
       {{"id", "https://orcid.org/0000-0002-1825-0097"}, {"display_name", "Ada Lovelace"},
        {"orcid", "0000-0002-1825-0097"}, {"registry", "orcid"}, {"match", "orcid"}, {"asked", {{"orcid", "orcid"}}},
        {"printed", {{"status", "confirmed"}, {"name", "Ada Lovelace"}, {"orcid", "0000-0002-1825-0097"}}}}},
      {Answer{Printed{"0000-0002-1825-0098", orcid::OrcidCheck{orcid::OrcidCheck::Status::hidden, ""}},
              Ambiguous{Registry::semantic_scholar, 4},
              Asked{.openalex = "none", .orcid = "none", .semantic_scholar = "shared"}},
       {{"ambiguous", true}, {"candidates", 4}, {"registry", "semanticscholar"},
        {"asked", {{"openalex", "none"}, {"orcid", "none"}, {"semanticscholar", "shared"}}},
        {"printed", {{"status", "private"}, {"orcid", "0000-0002-1825-0098"}}}}},
      {Answer{Printed{"0000-0002-1825-0097", std::unexpected("ORCID could not be reached: timed out")}, NotFound{},
              Asked{}},
       {{"none", true}, {"asked", Json::object()},
        {"printed", {{"status", "error"}, {"error", "ORCID could not be reached: timed out"},
                     {"orcid", "0000-0002-1825-0097"}}}}},
      {Answer{std::nullopt, Error{"OpenAlex is busy (too many requests); try again in a minute.", true},
              Asked{.openalex = "error"}},
       {{"error", "OpenAlex is busy (too many requests); try again in a minute."}, {"rateLimited", true},
        {"asked", {{"openalex", "error"}}}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(to_json(cases[i].answer), cases[i].expected) << i;
}

TEST(registry_commands, RorAndReferenceFieldRecordsKeepTheirMembers) {
  ror::Matched m{"https://ror.org/052gg0110", "University of Oxford", {"University of Oxford"}, true, {"Oxford"}};
  EXPECT_EQ(ror::to_json(m), (Json{{"status", "matched"},
                                   {"id", "https://ror.org/052gg0110"},
                                   {"name", "University of Oxford"},
                                   {"names", {"University of Oxford"}},
                                   {"namePresent", true},
                                   {"location", {"Oxford"}}}));
  EXPECT_EQ(ror::to_json(ror::Unmatched{}), (Json{{"status", "unmatched"}, {"suggestions", Json::array()}}));

  reference_fields::RefFields f;
  f.number = 4;
  f.kind = "article";
  f.authors = {{"Smith", "J"}, {"Doe", ""}};
  f.et_al = true;
  f.year = "2020";
  f.title = "Trials";
  f.container = "Lancet";
  f.pages = "1-2";
  EXPECT_EQ(reference_fields::to_json(reference_fields::Outcome{4, f, ""}),
            (Json{{"number", 4},
                  {"fields",
                   {{"number", 4}, {"kind", "article"}, {"authors", {{{"family", "Smith"}, {"given", "J"}}, {{"family", "Doe"}}}},
                    {"year", "2020"}, {"title", "Trials"}, {"etAl", true}, {"container", "Lancet"}, {"pages", "1-2"}}}}));
}

}  // namespace
}  // namespace vantorel
