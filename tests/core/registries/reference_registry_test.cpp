// Cited references verified against Crossref and OpenAlex through the registry stand-in.
#include <gtest/gtest.h>

#include "env_var.h"
#include "fixtures.h"
#include "registries/client.h"
#include "registries/reference_registry.h"
#include "registry_standin.h"
#include "util/unicode.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using reference_registry::RegistryOutcome;
using reference_registry::RegistryRecord;
using test::Reply;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Registry fixtures are kept under the registries folder.
std::string fixture_text(const std::string& name) { return test::fixture_text("registries/" + name); }

// A 200 reply whose body is the named fixture.
Reply answer(const std::string& fixture) { return Reply{200, fixture_text(fixture)}; }
// An OpenAlex search reply with an empty results list.
const Reply kNoWorks{200, R"({"results": []})"};

// Paired with a Crossref fixture that marks this work retracted. It also prints et al. and a doi:
// prefix.
const std::string kRetractedCitation =
    "Doe J, Roe R, Lee A, et al. Statins and memory in older adults: a randomised trial. J Clin Neurol Res. "
    "2020;12:100-9. doi:10.5555/jcnr.0417.";
// Its DOI holds parentheses, which must survive reading and be encoded in the Crossref path.
const std::string kBracketCitation =
    "Huang W, Wang L. Clinical course of adults admitted with a novel respiratory infection. Lancet. "
    "2020;395:497-506. https://doi.org/10.1016/S0140-6736(20)30183-5";
// The suffix in "doi 10.1234/ab" is too short to be read as a DOI, so the registries are searched
// by the citation text instead.
const std::string kTextCitation =
    "Haddad O, Berg L. Salt intake and blood pressure in rural communities. Am Heart J. 2019;210:1-8. doi 10.1234/ab";

// "status crossref/openalex | field:status... | details retraction retractionDoi"
std::string summary(const reference_registry::ReferenceCheck& c) {
  // Folds a whole check into one line, so a test compares every outcome at once and fields appear
  // in check's own order.
  std::string s = c.status + " " + c.crossref_check + "/" + c.openalex_check + " |";
  for (const auto& f : c.fields) s += " " + f.field + ":" + f.status;
  return s + " | " + c.details + " " + c.retraction + " " + c.retraction_doi.value_or("-");
}

// No OpenAlex key is taken from the environment. Sleeps are recorded instead of taken, and each
// test gets its own scripted registry server.
class reference_registry_check : public ::testing::Test {
 protected:
  test::EnvVar no_key{"VANTOREL_OPENALEX_KEY", ""};
  test::FakeTiming timing;
  test::RegistryStandin standin;
};

// Crossref answers 404 and OpenAlex finds the work. The citation is verified from OpenAlex alone,
// and OpenAlex's flag marks it retracted even though no retraction DOI is known.
TEST_F(reference_registry_check, BracketDoiPercentEncoded) {
  standin.script("/crossref/works/*", {Reply{404, "{}"}});
  standin.script("/openalex/works", {answer("openalex_work.json")});
  auto c = reference_registry::check(kBracketCitation);
  EXPECT_EQ(summary(c), "verified not_found/found | title:match authors:match year:match | match retracted -");
  EXPECT_EQ(c.doi, "10.1016/s0140-6736(20)30183-5");
  ASSERT_TRUE(c.openalex);
  EXPECT_EQ(c.openalex->journal, "The Lancet");  // one long word: no journal check
  EXPECT_EQ(c.fields[1].registry, "Wei Huang, Li Wang, ");
  EXPECT_EQ(c.openalex->url, "https://openalex.org/W4200000001");

  // Crossref gets the lower-cased DOI in its path, with "(" and ")" encoded as %28 and %29.
  // OpenAlex gets it unencoded inside a doi: filter behind the resolver. Both carry the contact as
  // mailto.
  auto crossref = standin.seen("/crossref");
  ASSERT_EQ(crossref.size(), 1u);
  EXPECT_TRUE(crossref[0].target.starts_with("/crossref/works/10.1016/s0140-6736%2820%2930183-5?mailto="))
      << crossref[0].target;
  EXPECT_EQ(crossref[0].query, (Pairs{{"mailto", std::string(registry::contact())}}));
  auto openalex = standin.seen("/openalex");
  ASSERT_EQ(openalex.size(), 1u);
  EXPECT_EQ(openalex[0].query, (Pairs{{"filter", "doi:https://doi.org/10.1016/s0140-6736(20)30183-5"},
                                      {"per-page", "1"},
                                      {"mailto", std::string(registry::contact())}}));
}

// One 503 is retried after 250 ms. Because Crossref then finds the work, OpenAlex is never asked.
TEST_F(reference_registry_check, Retry503Once) {
  standin.script("/crossref/works/*", {Reply{503, "{}"}, answer("crossref_work_retracted.json")});
  auto c = reference_registry::check(kRetractedCitation);
  EXPECT_EQ(summary(c),
            "verified found/not_asked | title:match authors:match year:match journal:inconclusive | match retracted "
            "10.5555/jcnr.r0001");
  EXPECT_EQ(timing.sleeps(), (std::vector<std::chrono::milliseconds>{250ms}));
  EXPECT_EQ(standin.seen("/crossref").size(), 2u);
  EXPECT_TRUE(standin.seen("/openalex").empty());
  EXPECT_FALSE(c.openalex);
  ASSERT_TRUE(c.crossref);
  const auto& r = *c.crossref;
  EXPECT_EQ(r.title, "Statins and memory in older adults: a randomised trial");
  EXPECT_EQ(r.journal, "Journal of Clinical Neurology & Research");
  // Group names and a family-only name are kept as given. The shown list stops after three names
  // with et al.
  EXPECT_EQ(r.authors, (std::vector<std::string>{"Jane Doe", "Rick Roe", "The MEMORY Trial Group", "Ann Lee", "Zhang"}));
  EXPECT_EQ(c.fields[1].registry, "Jane Doe, Rick Roe, The MEMORY Trial Group, et al.");
  // The record lists 2021 and then 2020. The field shows 2021, yet year still matches the cited
  // 2020.
  EXPECT_EQ(r.years, (std::vector<int32_t>{2021, 2020}));
  EXPECT_EQ(c.fields[2].registry, "2021");  // the cited 2020 is the online year
  EXPECT_EQ(r.doi, "10.5555/jcnr.0417");
  EXPECT_EQ(r.retracted_by, "10.5555/jcnr.r0001");
}

// Without a DOI, Crossref gets the whole citation as query.bibliographic and asks for one row.
TEST_F(reference_registry_check, WithoutADoiTheTextIsTheQuery) {
  standin.script("/crossref/works", {answer("crossref_query.json")});
  auto c = reference_registry::check(kTextCitation);
  EXPECT_EQ(summary(c), "verified found/not_asked | title:match authors:match year:match journal:inconclusive | match clear -");
  EXPECT_EQ(c.doi, std::nullopt);
  ASSERT_TRUE(c.crossref);
  EXPECT_EQ(c.crossref->url, "https://doi.org/10.5555/ahj.2019.88");
  auto seen = standin.seen("/crossref");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].query,
            (Pairs{{"query.bibliographic", kTextCitation}, {"rows", "1"}, {"mailto", std::string(registry::contact())}}));

  // Only the first 900 characters are sent.
  std::string long_citation = kTextCitation + " " + std::string(600, 'x') + " \u00e9" + std::string(600, 'y');
  // The text is 600 x's, a two-byte é, then 600 y's, so character 900 falls among the y's one byte
  // past byte 900. The cut is made at that character's byte offset, never inside the é.
  reference_registry::check(long_citation);
  auto sent = standin.seen("/crossref").back().param("query.bibliographic");
  EXPECT_EQ(sent, long_citation.substr(0, util::byte_offset_of_char(long_citation, 900)));
}

// Any unavailable registry makes the status unavailable, and two not-found results make it
// not_found. A 500 or an unreadable body is asked once, while a 429 is asked twice. A Crossref
// work that is not the cited one counts as not found.
TEST_F(reference_registry_check, OutcomesSettleTheStatus) {
  struct Case {
    const char* name;
    std::string citation;
    std::vector<Reply> crossref, openalex;
    std::string want;
    size_t crossref_requests, openalex_requests;
  };
  const Reply crossref_work = answer("crossref_work_retracted.json");
  std::vector<Case> cases = {
      {"500 is not retried", kRetractedCitation, {Reply{500, "{}"}}, {kNoWorks},
       "unavailable unavailable/not_found | | inconclusive unavailable -", 1, 1},
      {"not found beside unavailable", kRetractedCitation, {Reply{404, "{}"}}, {Reply{500, "{}"}},
       "unavailable not_found/unavailable | | inconclusive unavailable -", 1, 1},
      {"not found twice", kRetractedCitation, {Reply{404, "{}"}}, {kNoWorks}, "not_found not_found/not_found | | inconclusive unavailable -",
       1, 1},
      {"busy twice", kRetractedCitation, {Reply{429, "{}"}}, {Reply{429, "{}"}},
       "unavailable unavailable/unavailable | | inconclusive unavailable -", 2, 2},
      {"unreadable Crossref", kRetractedCitation, {Reply{200, "<html>"}}, {kNoWorks},
       "unavailable unavailable/not_found | | inconclusive unavailable -", 1, 1},
      {"no items, another work", kTextCitation, {crossref_work}, {answer("openalex_work.json")},
       "not_found not_found/not_found | | inconclusive unavailable -", 1, 1},
      {"no message", kRetractedCitation, {Reply{200, R"({"status": "ok"})"}}, {kNoWorks},
       "not_found not_found/not_found | | inconclusive unavailable -", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses a new server, so no script or request count carries over from the case
    // before.
    test::RegistryStandin fresh;
    fresh.script("/crossref/works*", c.crossref);
    fresh.script("/openalex/works", c.openalex);
    EXPECT_EQ(summary(reference_registry::check(c.citation)), c.want);
    EXPECT_EQ(fresh.seen("/crossref").size(), c.crossref_requests);
    EXPECT_EQ(fresh.seen("/openalex").size(), c.openalex_requests);
  }
}

// citation_doi lower-cases the DOI. It drops trailing punctuation and any unopened closing
// bracket, keeps balanced "(20)", and joins "abc. 5" across the break. A two-character suffix or a
// three-digit registrant is not taken.
TEST(reference_registry, DoisReadFromCitationsAndCompared) {
  struct Case {
    const char* citation;
    std::optional<std::string> doi;
  } cases[] = {
      {"Smith J. Trials. 2020. doi:10.1000/XYZ123).", "10.1000/xyz123"},
      {"Smith J. Trials. 2020. https://doi.org/10.1234/abc. 5", "10.1234/abc.5"},
      {"Smith J. Trials. 2020. 10.1234/ab", std::nullopt},
      {"see 10.1016/S0140-6736(20)30183-5.", "10.1016/s0140-6736(20)30183-5"},
      {"[10.1000/abcd];", "10.1000/abcd"},
      {"\"10.1000/quoted\"", "10.1000/quoted"},
      {"10.123/abcd", std::nullopt},
      {"no identifier at all", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(reference_registry::citation_doi(c.citation), c.doi) << c.citation;

  // normalize_doi trims spaces and removes leading resolvers in any case, then one "doi:", then
  // trailing punctuation. When "doi:" comes first, the resolver after it stays.
  struct Norm {
    const char* doi;
    const char* form;
  } forms[] = {
      {"  HTTPS://DOI.ORG/https://doi.org/10.1/X). ", "10.1/x"},
      {"https://dx.doi.org/10.5/Y;", "10.5/y"},
      {"http://doi.org/doi:10.5/y", "10.5/y"},
      {"doi:https://doi.org/10.5/y", "https://doi.org/10.5/y"},  // the resolver goes before "doi:", not after
  };
  for (const auto& f : forms) EXPECT_EQ(reference_registry::normalize_doi(f.doi), f.form) << f.doi;
}

// A record with only a title and an optional DOI set, and every other field left at its default.
RegistryRecord record(std::string title, std::optional<std::string> doi = std::nullopt) {
  RegistryRecord r;
  r.title = std::move(title);
  r.doi = std::move(doi);
  return r;
}

// With equal DOIs, a record without a title is taken. Otherwise enough of its title's words must
// be found in the citation: "Statins prevent stroke recurrence" has statins and stroke (2 of 4,
// 0.5), while the heart title has only statins (0.25). Without equal DOIs the record's title must
// be printed as the cited title, even when the DOIs differ.
TEST(reference_registry, WhenARecordIsTheCitedWork) {
  const std::string long_title_citation =
      "Doe J. Memory in older adults with diabetes and hypertension after cardiac surgery in rural hospitals. "
      "J Geriatr. 2020.";
  const std::string stroke_citation = "Doe J. Statins after surgery. Stroke. 2020. doi:10.1000/abcd";
  struct Case {
    const char* name;
    RegistryRecord record;
    std::string citation;
    bool accepted;
  } cases[] = {
      {"equal DOI, no title", record("", "10.1000/abcd"), stroke_citation, true},
      {"equal DOI, overlap 0.25", record("Statins prevent heart recurrence", "10.1000/abcd"), stroke_citation, false},
      {"equal DOI, overlap 0.5", record("Statins prevent stroke recurrence", "10.1000/abcd"), stroke_citation, true},
      {"the title's words inside a longer title", record("Memory in older adults"), long_title_citation, false},
      {"the title printed", record("Memory in older adults"), "Doe J. Memory in older adults. J Geriatr. 2020.", true},
      {"another DOI, title printed", record("Statins after surgery", "10.9999/zzzz"), stroke_citation, true},
      {"no title, no DOI", record(""), stroke_citation, false},
  };
  for (const auto& c : cases) {
    auto doi = reference_registry::citation_doi(c.citation);
    EXPECT_EQ(reference_registry::is_the_reference(c.record, doi, c.citation), c.accepted) << c.name;
  }
  // The record covers only a quarter of the long cited title, which is why finding its words
  // inside that title is refused.
  EXPECT_FLOAT_EQ(reference_registry::cited_title_coverage("Memory in older adults", long_title_citation), 0.25f);
}

TEST(reference_registry, FieldsComparedAndSettled) {
  RegistryRecord r = record("Salt intake and blood pressure");
  r.authors = {"Omar Haddad", "Lena Berg", "Ann Lee", "Bo Chan", "Cy O\u2019Neil"};
  r.year = 2019;
  r.journal = "Hypertension";
  // Authors are matched by the last word of each name, so "Cy O'Neil" meets the printed "Neil C".
  auto fields = reference_registry::compare_details(r, "Neil C. Salt intake and blood pressure. Hypertension.");
  ASSERT_EQ(fields.size(), 3u);  // a one-word journal is not compared
  EXPECT_EQ(fields[1].registry, "Omar Haddad, Lena Berg, Ann Lee, et al.");
  EXPECT_EQ(fields[1].status, "match");  // O'Neil's last word is "neil"
  EXPECT_EQ(fields[2].status, "inconclusive");  // no year printed

  // settle gets a found record with an equal DOI. The title and authors differ and the year is one
  // off, so the status is verified with a mismatch, and the retraction stays clear.
  RegistryRecord other = record("Potassium and kidney stones in children", "10.1000/abcd");
  other.year = 2018;
  other.authors = {"Ann Lee"};
  auto citation = "Doe J. Potassium and heart rhythm. Heart. 2019. doi:10.1000/abcd";
  auto c = reference_registry::settle(reference_registry::citation_doi(citation), citation,
                                      RegistryOutcome{"found", other}, RegistryOutcome{"not_asked", std::nullopt});
  EXPECT_EQ(summary(c), "verified found/not_asked | title:mismatch authors:mismatch year:minor_difference | mismatch clear -");

  // to_json writes ten keys. A missing OpenAlex record and retraction DOI become null. A record
  // with no retraction omits retractedBy, and a single year is written as "year", not "years".
  auto j = reference_registry::to_json(c);
  EXPECT_EQ(j.size(), 10u);
  EXPECT_TRUE(j["openalex"].is_null());
  EXPECT_TRUE(j["retractionDoi"].is_null());
  EXPECT_FALSE(j["crossref"].contains("retractedBy"));
  EXPECT_FALSE(j["crossref"].contains("years"));
  EXPECT_EQ(j["crossref"]["year"], 2018);
}

TEST(reference_registry, TextHelpers) {
  EXPECT_EQ(reference_registry::plain("<i>Salt</i> &amp;lt; &lt;b&gt;  pressure&#39;s  &quot;role&quot;&apos;"),
            "Salt < <b> pressure's \"role\"'");  // "&amp;" goes first, so "&amp;lt;" ends as "<"
  // words lower-cases, folds ü to u, and splits at the curly and straight apostrophes and at the
  // hyphen.
  EXPECT_EQ(reference_registry::words("O\u2019Neil's M\u00fcller-Lee"),
            (std::vector<std::string>{"o", "neil", "s", "muller", "lee"}));
}

}  // namespace
}  // namespace vantorel
