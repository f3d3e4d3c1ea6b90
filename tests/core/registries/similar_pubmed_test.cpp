// The PubMed leg of the similar-publications search, against the registry stand-in.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "registries/client.h"
#include "registries/similar_pubmed.h"
#include "registry_standin.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Abstracts = std::map<std::string, std::string>;

// The three E-utilities endpoints, called in order: esearch gives PMIDs, esummary gives the
// records, and efetch gives the abstract XML.
constexpr const char* kSearch = "/eutils/esearch.fcgi";
constexpr const char* kSummary = "/eutils/esummary.fcgi";
constexpr const char* kFetch = "/eutils/efetch.fcgi";

std::string fixture_text(const std::string& name) { return test::fixture_text("registries/" + name); }

// A parse failure is recorded as a test failure here. A null Json is then returned so the calling
// test can still run to its own checks.
Json fixture_json(const std::string& name) {
  auto j = util::parse_json(fixture_text(name));
  EXPECT_TRUE(j) << name;
  return j ? *j : Json();
}

// Two phrases with biomedical set to true. The term tests and the search tests both use this
// query.
const similar::Query kQuery{{"sleep apnea", "cpap adherence"}, true};

TEST(similar_pubmed, TermQuotesEachPhrase) {
  // Each phrase is wrapped in double quotes, tagged [tiab], and the phrases are joined with OR.
  EXPECT_EQ(similar::pubmed_term(kQuery), R"("sleep apnea"[tiab] OR "cpap adherence"[tiab])");
  // Quote characters inside a phrase are removed before it is wrapped, so stray or doubled quotes
  // cannot break the term.
  EXPECT_EQ(similar::pubmed_term(similar::Query{{"say \"cheese\"\""}, true}), R"("say cheese"[tiab])");
}

TEST(similar_pubmed, EntitiesAmpersandLast) {
  // Abstracts are keyed by PMID. An article without abstract text still gets an empty entry. Line
  // breaks and indentation inside an abstract are kept. Per the test name, &amp; is decoded after
  // the other entities, so text escaped twice keeps one level, as the surviving "&lt;" shows.
  auto abstracts = similar::pubmed_abstracts(fixture_text("pubmed_efetch.xml"));
  EXPECT_EQ(abstracts, (Abstracts{
                           {"31000001", "Sleep consolidates\n          memory."},  // the later article of the PMID
                           {"31000002", ""},
                           {"31000003", "Aims To test & compare. Results. Doses &lt; 5 mg <i>and</i> \"quoted\" 'x'"},
                       }));
  EXPECT_TRUE(similar::pubmed_abstracts("").empty());
  // An article that is opened but never closed yields no entry at all, not a partial one.
  EXPECT_TRUE(similar::pubmed_abstracts("<PubmedArticle><PMID>1</PMID>").empty());  // never closed
}

// Twenty articles of a real answer's size (about 13 KB each), one bad byte among them.
std::string full_size_fetch() {
  // Ninety MeSH headings pad each article. Together with the 2500-character abstract part, this
  // makes the set of twenty articles pass 256 KiB.
  std::string filler;
  for (int i = 0; i < 90; ++i)
    filler += "<MeshHeading><DescriptorName UI=\"D000001\" MajorTopicYN=\"N\">Sleep Apnea, Obstructive</DescriptorName>"
              "</MeshHeading>\n";
  std::string xml = "<?xml version=\"1.0\" ?>\n<PubmedArticleSet>\n";
  for (int i = 0; i < 20; ++i) {
    xml += "<PubmedArticle><MedlineCitation><PMID Version=\"1\">" + std::to_string(32000000 + i) + "</PMID>";
    xml += "<Article><Abstract><AbstractText Label=\"BACKGROUND\">Article " + std::to_string(i) + " on apnoea";
    // A lone 0xE9 byte is not valid UTF-8, so the reader must cope with bad encoding inside one
    // article.
    if (i == 7) xml += " in caf\xe9s";  // Latin-1, not UTF-8
    xml += ".</AbstractText>";
    xml += "<AbstractText>" + std::string(2500, 'w') + "</AbstractText></Abstract></Article>";
    xml += "<MeshHeadingList>" + filler + "</MeshHeadingList></MedlineCitation></PubmedArticle>\n";
  }
  return xml + "</PubmedArticleSet>\n";
}

TEST(similar_pubmed, FullSizeAnswerWithABadByteKeepsEveryAbstract) {
  auto xml = full_size_fetch();
  // The document must exceed 256 KiB so that this case covers an answer of full size.
  ASSERT_GT(xml.size(), 256u * 1024);
  auto abstracts = similar::pubmed_abstracts(xml);
  ASSERT_EQ(abstracts.size(), 20u);
  EXPECT_EQ(abstracts["32000000"], "Article 0 on apnoea. " + std::string(2500, 'w'));
  // The invalid byte becomes U+FFFD. The rest of article 7 and all other nineteen abstracts are
  // kept.
  EXPECT_EQ(abstracts["32000007"], "Article 7 on apnoea in caf\ufffds. " + std::string(2500, 'w'));
  // Only the start of the last article is compared; its presence shows that parsing reached the
  // end of the document.
  EXPECT_EQ(abstracts["32000019"].substr(0, 21), "Article 19 on apnoea.");
}

TEST(similar_pubmed, RecordsInTheOrderOfTheirUids) {
  auto abstracts = similar::pubmed_abstracts(fixture_text("pubmed_efetch.xml"));
  // Works follow the order of the esummary uid list, not the efetch order, and each one takes its
  // abstract by PMID.
  auto works = similar::read_pubmed(fixture_json("pubmed_esummary.json"), abstracts);
  ASSERT_EQ(works.size(), 3u);
  const auto& cpap = works[0];
  EXPECT_EQ(cpap.title, "CPAP adherence in adults");
  // A date giving only "202" yields no year instead of a wrong one.
  EXPECT_EQ(cpap.year, std::nullopt);  // "202"
  EXPECT_EQ(cpap.venue, "");
  EXPECT_EQ(cpap.doi, std::nullopt);
  EXPECT_EQ(cpap.url, "https://pubmed.ncbi.nlm.nih.gov/31000003/");
  EXPECT_EQ(cpap.abstract_text, "Aims To test & compare. Results. Doses &lt; 5 mg <i>and</i> \"quoted\" 'x'");
  const auto& sleep = works[1];
  EXPECT_EQ(sleep.title, "Sleep and memory");
  EXPECT_EQ(sleep.year, 2021u);
  EXPECT_EQ(sleep.venue, "Journal of Sleep Research");
  EXPECT_EQ(sleep.doi, "10.1111/jsr.1");
  EXPECT_EQ(sleep.url, "https://pubmed.ncbi.nlm.nih.gov/31000001/");  // the PubMed page, DOI or not
  // Only the first three authors are kept, and et_al records that more were listed.
  EXPECT_EQ(sleep.authors, (std::vector<std::string>{"Doe J", "Roe R", "Poe P"}));
  EXPECT_TRUE(sleep.et_al);
  EXPECT_EQ(sleep.abstract_text, "Sleep consolidates memory.");
  const auto& study = works[2];
  EXPECT_EQ(study.title, "A study");
  EXPECT_EQ(study.year, std::nullopt);  // "Spring 2020"
  EXPECT_EQ(study.doi, std::nullopt);   // "DOI" is not "doi"; the first "doi" value is no text
  // Every PubMed record carries the single source pubmed.
  EXPECT_EQ(study.sources, std::vector<similar::Source>{similar::Source::pubmed});

  // A null result, or an answer that is not an object, yields no works instead of failing.
  EXPECT_TRUE(similar::read_pubmed(Json{{"result", nullptr}}, {}).empty());
  EXPECT_TRUE(similar::read_pubmed(Json::array(), {}).empty());
}

class similar_pubmed_search : public ::testing::Test {
 protected:
  test::FakeTiming timing;
  test::RegistryStandin standin;
  // Every E-utilities request ends with these tool and email pairs, the email coming from
  // registry::contact(). with_tail appends them to an expected query list.
  const Pairs tail{{"tool", "vantorel"}, {"email", std::string(registry::contact())}};
  Pairs with_tail(Pairs pairs) const {
    pairs.insert(pairs.end(), tail.begin(), tail.end());
    return pairs;
  }
};

TEST_F(similar_pubmed_search, ThreeRequestsPausedApart) {
  standin.script(kSearch, {Reply{200, fixture_text("pubmed_esearch.json")}});
  standin.script(kSummary, {Reply{200, fixture_text("pubmed_esummary.json")}});
  standin.script(kFetch, {Reply{200, fixture_text("pubmed_efetch.xml")}});
  // Three requests go out in the order search, summary, fetch. The summary and the fetch both send
  // the comma-joined PMIDs from the search. A 400ms pause comes before each request after the
  // first, so two pauses are recorded.
  auto works = similar::search_pubmed(similar::client(), kQuery);
  ASSERT_TRUE(works) << works.error().text();
  EXPECT_EQ(works->size(), 3u);
  // The first work starting with "Aims" shows that fetched abstracts were attached in uid order.
  EXPECT_EQ((*works)[0].abstract_text.substr(0, 4), "Aims");
  auto seen = standin.seen();
  ASSERT_EQ(seen.size(), 3u);
  const std::string ids = "31000001,31000002,31000003";
  EXPECT_EQ(seen[0].query, with_tail({{"db", "pubmed"}, {"retmode", "json"}, {"sort", "relevance"}, {"retmax", "20"},
                                      {"term", R"("sleep apnea"[tiab] OR "cpap adherence"[tiab])"}}));
  EXPECT_EQ(seen[1].path, kSummary);
  EXPECT_EQ(seen[1].query, with_tail({{"db", "pubmed"}, {"retmode", "json"}, {"id", ids}}));
  EXPECT_EQ(seen[2].path, kFetch);
  EXPECT_EQ(seen[2].query, with_tail({{"db", "pubmed"}, {"retmode", "xml"}, {"id", ids}}));
  EXPECT_EQ(timing.sleeps(), (std::vector<std::chrono::milliseconds>{400ms, 400ms}));
}

TEST_F(similar_pubmed_search, NoIdsMakeOneRequest) {
  // An empty idlist, a missing idlist and a missing esearchresult each give an empty list after
  // the search request alone.
  for (const char* body : {R"({"esearchresult": {"idlist": []}})", R"({"esearchresult": {}})", R"({"other": 1})"}) {
    test::RegistryStandin own;
    own.script(kSearch, {Reply{200, body}});
    auto works = similar::search_pubmed(similar::client(), kQuery);
    ASSERT_TRUE(works) << body;
    EXPECT_TRUE(works->empty());
    EXPECT_EQ(own.seen().size(), 1u) << body;
  }
  // No second request was made, so no pause is taken.
  EXPECT_TRUE(timing.sleeps().empty());
}

TEST_F(similar_pubmed_search, FailuresOfTheSearchAndSummaryButNotTheFetch) {
  struct Case {
    Reply search;
    Reply summary;
    std::string error;  // empty: found
    bool busy = false;
  } cases[] = {
      {Reply{500, "{}"}, Reply{}, "PubMed answered with an error (500)"},
      {Reply{429, "{}"}, Reply{}, openalex::kBusyText, true},
      {Reply{200, "<eSearchResult/>"}, Reply{}, "PubMed sent an unreadable answer: not valid JSON (at byte 1)"},
      {Reply{200, fixture_text("pubmed_esearch.json")}, Reply{404, "{}"}, "PubMed answered with an error: 404 Not Found"},
      {Reply{200, fixture_text("pubmed_esearch.json")}, Reply{200, "<html>"},
       "PubMed sent an unreadable answer: not valid JSON (at byte 1)"},
  };
  // A failing search or summary fails the whole leg, and the fetch is never sent. A 429 gives the
  // shared busy text with is_busy set. The search and summary stages word their HTTP errors
  // differently, "(500)" against "404 Not Found".
  for (const auto& c : cases) {
    test::RegistryStandin own;
    own.script(kSearch, {c.search});
    own.script(kSummary, {c.summary});
    auto works = similar::search_pubmed(similar::client(), kQuery);
    ASSERT_FALSE(works) << c.error;
    EXPECT_EQ(works.error().text(), c.error);
    EXPECT_EQ(works.error().is_busy(), c.busy);
    EXPECT_TRUE(own.seen(kFetch).empty());
  }
  // A fetch that fails or never answers leaves the records without abstracts.
  for (const Reply& fetch : {Reply{503, "{}"}, Reply{.hang = true}}) {
    test::RegistryStandin own;
    own.script(kSearch, {Reply{200, fixture_text("pubmed_esearch.json")}});
    own.script(kSummary, {Reply{200, fixture_text("pubmed_esummary.json")}});
    own.script(kFetch, {fetch});
    // The 300ms client timeout ends the hanging fetch. Both the 503 and the hang leave three
    // records with empty abstracts, not an error.
    auto works = similar::search_pubmed(similar::Client{300ms}, kQuery);
    ASSERT_TRUE(works) << fetch.status;
    ASSERT_EQ(works->size(), 3u);
    for (const auto& w : *works) EXPECT_EQ(w.abstract_text, "");
  }
}

TEST(similar_pubmed_realtime, PausesPassForReal) {
  test::RegistryStandin standin;
  standin.script(kSearch, {Reply{200, fixture_text("pubmed_esearch.json")}});
  standin.script(kSummary, {Reply{200, fixture_text("pubmed_esummary.json")}});
  standin.script(kFetch, {Reply{200, fixture_text("pubmed_efetch.xml")}});
  auto start = std::chrono::steady_clock::now();
  auto works = similar::search_pubmed(similar::client(), kQuery);
  // Without FakeTiming the two 400ms pauses really elapse, so at least 800ms must have passed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 800ms);
  ASSERT_TRUE(works);
  EXPECT_EQ(works->size(), 3u);
}

}  // namespace
}  // namespace vantorel
