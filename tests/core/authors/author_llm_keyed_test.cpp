// The keyed author reading: the title-page text the model gets, the title text, the reply
// reading, the name helpers, and the whole call through the real client against the stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "authors/author_llm.h"
#include "env_var.h"
#include "fixtures.h"
#include "inspect_tool.h"
#include "line_table.h"
#include "loopback.h"
#include "page_texts.h"
#include "util/unicode.h"

namespace vantorel::author_llm {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// Joins n copies of word with single spaces and no trailing space, so words(3) is "word word word"
// and words(0) is empty; the 19- and 20-word cases below rest on this exact count.
std::string words(size_t n, std::string_view word = "word") {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? " " : "") + std::string(word);
  return s;
}

// Numbers the texts as pages 1, 2, 3 in the order given and returns keyed_page_text for them; the
// vector is taken by value so each text can be moved into the page list.
std::string page_text_of(std::vector<std::string> pages) {
  test::PageTexts doc;
  for (size_t i = 0; i < pages.size(); ++i) doc.pages.emplace_back(static_cast<uint32_t>(i + 1), std::move(pages[i]));
  return keyed_page_text(doc.texts());
}

// The cases pin the start-page rule: a 19-word page is passed over, but a 20-word page is kept as
// the start. A page opening with a salutation, or a cover sheet, is skipped in favour of the title
// page. When every page is a cover sheet, all of them are kept, joined by "\n[next page]\n". With
// no title page, the first page that is not a cover sheet starts the text.
TEST(AuthorLlmKeyed, StartPagePassesOverLettersCoverSheetsAndShortPages) {
  const std::string title = "Title of the study\nJane Doe, University of Oslo\nAbstract\n" + words(20);
  const std::string letter = "Dear Editor,\n" + words(20);
  const std::string cover = "Powered by Editorial Manager\n" + words(30);
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    std::string want;
  };
  // In the "20 words" case the title page comes second, so it is cut at its "Abstract" heading:
  // its two lines before it remain, each with its newline. "no pages" expects the empty string,
  // with no separator.
  const Case cases[] = {
      {"covering letter", {letter, title}, title},
      {"19 words", {words(19, "short"), title}, title},
      {"20 words", {words(20, "short"), title}, words(20, "short") + "\n[next page]\n" + "Title of the study\nJane Doe, University of Oslo\n"},
      {"cover sheet", {cover, title}, title},
      {"only cover sheets", {cover, cover}, cover + "\n[next page]\n" + cover},
      {"no title page: the first that is no cover sheet", {cover, letter}, letter},
      {"no pages", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(page_text_of(c.pages), c.want) << c.name;
}

// Only the heading shapes in the first two cases cut a later page: a bare number then a word, and
// an indented all-caps label with a colon. "2. Introduction" with a dot, and a line that only
// begins with "Abstracts", leave the page whole.
TEST(AuthorLlmKeyed, LaterPagesAreCutAtTheirFirstHeading) {
  // No institution word: the title page does not stand alone.
  const std::string start = "A study of things\nJane Doe\nAbstract\nWe studied things.";
  struct Case {
    std::string second;
    std::string kept;
  };
  const Case cases[] = {
      {"Results were good.\n2 Introduction\nMore text.", "Results were good.\n"},
      {"Results were good.\n  KEY WORDS: a, b", "Results were good.\n"},
      {"Results were good.\n2. Introduction\nMore text.", "Results were good.\n2. Introduction\nMore text."},
      {"Results were good.\nAbstracts of the meeting", "Results were good.\nAbstracts of the meeting"},
  };
  for (const auto& c : cases) {
    // The third page follows only when the second page was kept whole; once a page is cut at a
    // heading, nothing after it is read.
    EXPECT_EQ(page_text_of({start, c.second, "Third page"}),
              start + "\n[next page]\n" + c.kept + (c.kept == c.second ? "\n[next page]\nThird page" : ""))
        << c.second;
  }
  EXPECT_EQ(page_text_of({start, "p2", "p3", "p4"}), start + "\n[next page]\np2\n[next page]\np3") << "three pages at most";
}

// The first page names a department and a university and carries a "Keywords:" heading, so it is
// returned with no second page. Without the institution the second page is appended, cut before
// its "Introduction" line, leaving "Body text\n".
TEST(AuthorLlmKeyed, TitlePageStandsAloneWithAnInstitutionAndAHeading) {
  const std::string start = "A study of things\nJane Doe, Department of Surgery, University of Oslo\nKeywords: things\n" +
                            words(20);
  EXPECT_EQ(page_text_of({start, "Introduction\nBody"}), start);
  const std::string no_institution = "A study of things\nJane Doe, Oslo\nKeywords: things\n" + words(20);
  EXPECT_EQ(page_text_of({no_institution, "Body text\nIntroduction"}), no_institution + "\n[next page]\nBody text\n");
  // A second page that starts the title page over is read up to its own heading.
  const std::string again = "A study of things Jane Doe, Department of Surgery, University of Oslo\nKeywords: x";
  // The repeated title line keeps its newline because the cut falls at the start of the "Keywords:
  // x" line.
  EXPECT_EQ(page_text_of({start, again}), start + "\n[next page]\nA study of things Jane Doe, Department of Surgery, University of Oslo\n");
}

// The budget is counted in characters with util::char_count, not bytes, so the accented phrase
// checks that no multi-byte character is split. A first page already past 9000 characters leaves
// no room, and the second page is dropped whole.
TEST(AuthorLlmKeyed, TextIsCutAt9000Characters) {
  std::string big;
  while (util::char_count(big) < 12000) big += "Université d'Été ";
  const std::string text = page_text_of({big, "second page"});
  EXPECT_EQ(text, std::string(util::first_chars(big, 9000)));

  // The separator comes on top of the budget: 8995 characters leave 5 for page 2.
  const std::string almost = std::string(util::first_chars(big, 8995));
  // The third page is absent because the five characters of "secon" spend the last of the budget.
  EXPECT_EQ(page_text_of({almost, "second page", "third"}), almost + "\n[next page]\nsecon");
}

// Author items are "name|keys|flag" strings or objects with name, keys and corresponding. Keys are
// split on commas and trimmed. An asterisk, ASCII or "∗", marks the corresponding author whether
// it stands in its own field, after a key or after the name. The name-less "|1" is kept with an
// empty name. Objects without a string name, bare numbers, null and arrays are dropped, so 14
// items give 8 authors.
TEST(AuthorLlmKeyed, RepliesAreReadAuthorByAuthor) {
  const json reply = {
      {"authors",
       {"Jane Doe|1, 2|*", "Jane Doe*|1", "Jane Doe|1,*", "Jane Doe", " Jane Doe ∗ |3", "|1", json{{"name", "Jane Doe"}},
        json{{"name", "Jane Doe"}, {"keys", {"1"}}, {"corresponding", true}, {"extra", 1}}, json{{"name", 5}},
        json{{"keys", {1}}}, json{{"corresponding", "yes"}}, 7, nullptr, json::array()}},
      {"affiliations",
       {"1|Department of Surgery | Oslo", "Department of Surgery", " 2 | Faculty ", json{{"key", "3"}, {"text", "Clinic"}},
        json{{"key", 3}}, 12, json{{"text", "Lab"}}}}};
  const KeyedReading r = parse_keyed(reply);

  struct Want {
    std::string name;
    Strings keys;
    bool corresponding;
  };
  const std::vector<Want> authors = {
      {"Jane Doe", {"1", "2"}, true}, {"Jane Doe", {"1"}, true},       {"Jane Doe", {"1"}, true},
      {"Jane Doe", {}, false},        {"Jane Doe", {"3"}, true},       {"", {"1"}, false},
      {"Jane Doe", {}, false},        {"Jane Doe", {"1"}, true},
  };
  ASSERT_EQ(r.authors.size(), authors.size());
  for (size_t i = 0; i < authors.size(); ++i) {
    EXPECT_EQ(r.authors[i].name, authors[i].name) << i;
    EXPECT_EQ(r.authors[i].keys, authors[i].keys) << i;
    EXPECT_EQ(r.authors[i].corresponding, authors[i].corresponding) << i;
  }
  // An affiliation string is split at its first bar only, so "Department of Surgery | Oslo" keeps
  // its inner bar. Key and text are trimmed. A string with no bar is all text under an empty key.
  // Object items need a text ({"key": 3} and the number 12 are dropped), so 7 items give 5.
  const std::vector<std::pair<std::string, std::string>> affiliations = {
      {"1", "Department of Surgery | Oslo"}, {"", "Department of Surgery"}, {"2", "Faculty"}, {"3", "Clinic"}, {"", "Lab"}};
  ASSERT_EQ(r.affiliations.size(), affiliations.size());
  for (size_t i = 0; i < affiliations.size(); ++i) {
    EXPECT_EQ(r.affiliations[i].key, affiliations[i].first) << i;
    EXPECT_EQ(r.affiliations[i].text, affiliations[i].second) << i;
  }

  // Not of the expected shape: empty lists, never a failure.
  for (const json& odd : {json(nullptr), json::array({1}), json("text"), json{{"authors", "Jane Doe"}}}) {
    const auto e = parse_keyed(odd);
    EXPECT_TRUE(e.authors.empty() && e.affiliations.empty()) << odd.dump();
  }
  // Each list is read on its own: authors come through even when the affiliations list is missing.
  const auto no_list = parse_keyed(json{{"authors", {"Jane Doe|1"}}});
  EXPECT_EQ(no_list.authors.size(), 1u);
  EXPECT_TRUE(no_list.affiliations.empty());
}

TEST(AuthorLlmKeyed, ARepeatedMemberIsNotSeen) {
  // The client's parser keeps the last of a repeated key, so such an item is read, not dropped.
  const auto reply = llm::parse_embedded_json(R"({"authors":[{"name":"Jane Doe","name":"John Roe"}]})");
  ASSERT_TRUE(reply);
  const auto r = parse_keyed(*reply);
  ASSERT_EQ(r.authors.size(), 1u);
  EXPECT_EQ(r.authors[0].name, "John Roe");
}

// given_initial skips leading spaces and returns the first letter, lower-cased and without its
// accent ("Émile" gives "e"). An empty name, or one that starts with a hyphen, gives "".
// title_piece is true for a name found in the title ("The" aside) unless a page line credits it
// with "for the" or "on behalf of". A bare "for" line does not count as a credit.
TEST(AuthorLlmKeyed, GivenInitialAndTitlePieces) {
  EXPECT_EQ(given_initial("  Émile Zola"), "e");
  EXPECT_EQ(given_initial(""), "");
  EXPECT_EQ(given_initial("- Zola"), "");

  const std::string title = "Outcomes of the ALPHA Trial Group cohort";
  const std::string printed_in_title = "Outcomes of the ALPHA Trial Group cohort\nJane Doe1\n1 University of Oslo";
  EXPECT_TRUE(title_piece("The ALPHA Trial Group", title, printed_in_title));
  EXPECT_FALSE(title_piece("The ALPHA Trial Group", title, printed_in_title + "\nJane Doe for the ALPHA Trial Group"));
  EXPECT_FALSE(title_piece("The ALPHA Trial Group", title, printed_in_title + "\non behalf of ALPHA Trial Group"));
  EXPECT_TRUE(title_piece("The ALPHA Trial Group", title, printed_in_title + "\nfor ALPHA Trial Group"));
  EXPECT_TRUE(title_piece("ALPHA Trial Group", title, "ALPHA")) << "more name words than page words";
  EXPECT_FALSE(title_piece("Jane Doe", title, printed_in_title)) << "not in the title";
  EXPECT_FALSE(title_piece("The ALPHA Trial Group", "", printed_in_title)) << "no title, no pieces";
}

// title_text joins the given title and page 1's larger-print runs with single spaces, in page
// order. The run whose last value is 0.010 is left out, and page 2 is ignored even though its run
// has the largest value. With no title and no runs the joining space is still written, giving " ".
TEST(AuthorLlmKeyed, TitleTextKeepsTheLargePrintOfPageOne) {
  test::TablePages doc{{1,
                        {{"Large title line", 0.1f, 0.10f, 0.9f, 0.020f},
                         {"second title line", 0.1f, 0.14f, 0.9f, 0.016f},
                         {"Jane Doe", 0.1f, 0.20f, 0.5f, 0.010f}}},
                       {2, {{"Huge page two", 0.1f, 0.10f, 0.9f, 0.040f}}}};
  EXPECT_EQ(title_text("The title", doc.runs()), "The title Large title line second title line");
  EXPECT_EQ(title_text("", {}), " ");
}

// --- the whole call against the stand-in model server ---

constexpr std::string_view kPage =
    "Evening light exposure and sleep\nMara Lindqvist1, Ines Varga1\n1Department of Ageing and Health, University of Eastmoor\n"
    "Abstract";

// Reads the fixture in binary mode so that line endings are not translated before the
// byte-for-byte comparison with the sent prompt.
std::string golden_prompt() {
  std::ifstream f(test::fixture_path("golden/keyed-prompt.txt"), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Tags a canned answer with a "contains" marker; each test appends one marker to the page text to
// choose which answer the server gives.
json rule(const char* marker, json answer) {
  answer["contains"] = marker;
  return answer;
}

// One server is shared by every test in the suite: it is created in SetUpTestSuite and deleted in
// TearDownTestSuite. Its request log keeps growing across tests, so tests compare against the
// count taken before their own call.
class AuthorLlmKeyedCall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // STRINGS mixes in a name and an institute that are not on the page, so grounding has
    // something to drop. OBJECTS adds a "Dr" prefix and a non-string name. FAILING, PROSE and
    // NONSENSE each give a different unusable reply.
    const json chat = json::array({
        rule("STRINGS", {{"json",
                          {{"authors", {"Mara Lindqvist|1|*", "Ines Varga|1", "Invented Person|1"}},
                           {"affiliations", {"1|Department of Ageing and Health, University of Eastmoor", "2|Invented Institute"}}}}}),
        rule("OBJECTS", {{"json",
                          {{"authors", {json{{"name", "Dr Mara Lindqvist"}, {"keys", {"1"}}}, json{{"name", 3}}}},
                           {"affiliations", {json{{"key", "1"}, {"text", "Department of Ageing and Health"}}}}}}}),
        rule("NO-LIST", {{"json", {{"authors", {"Ines Varga|1"}}}}}),
        rule("FAILING", {{"status", 500}}),
        rule("PROSE", {{"reply", "I could not find any authors."}}),
        rule("NONSENSE", {{"reply", "{\"authors\": [}} ]"}}),
        rule("SLOW", {{"delay_ms", 3000}, {"json", {{"authors", {"Mara Lindqvist|1"}}}}}),
    });
    standin_ = new test::ModelStandin(json{{"models", {"gemma4:12b"}}, {"chat", chat}});
  }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }

  // The 1-second timeout is shorter than SLOW's 3000 ms delay, so that rule fails by timing out.
  static llm::VlmConfig cfg() {
    llm::VlmConfig c;
    c.url = standin_->url();
    c.model = "gemma4:12b";
    c.timeout_secs = 1;
    return c;
  }

  static test::ModelStandin* standin_;
};

test::ModelStandin* AuthorLlmKeyedCall::standin_ = nullptr;

// kPage carries no marker, so the reply is ignored. The test checks the request itself: a single
// user message equal to the golden prompt, sent at temperature 0.0.
TEST_F(AuthorLlmKeyedCall, ThePromptIsTheGoldenOne) {
  const size_t before = standin_->requests().size();
  (void)model_keyed(cfg(), kPage);
  const auto reqs = standin_->requests();
  ASSERT_EQ(reqs.size(), before + 1);
  const json& body = reqs.back()["body"];
  ASSERT_EQ(body["messages"].size(), 1u);
  EXPECT_EQ(body["messages"][0]["role"], "user");
  EXPECT_EQ(body["messages"][0]["content"].get<std::string>(), golden_prompt());
  EXPECT_EQ(body["options"]["temperature"], 0.0);
}

// Only names and affiliations found in the page survive. From STRINGS, 2 of 3 authors and 1 of 2
// affiliations remain, and the key-1 author gets the key-1 text. The result is available but not
// verified. From OBJECTS, the "Dr" prefix is removed and the numeric name is dropped.
TEST_F(AuthorLlmKeyedCall, RepliesAreGroundedInThePage) {
  const std::string page(kPage);
  const auto strings = model_keyed(cfg(), page + "\nSTRINGS");
  ASSERT_EQ(strings.authors.size(), 2u) << "the invented name is dropped";
  EXPECT_EQ(strings.authors[0].name, "Mara Lindqvist");
  EXPECT_TRUE(strings.authors[0].corresp);
  EXPECT_EQ(strings.authors[1].affiliations, Strings{"Department of Ageing and Health, University of Eastmoor"});
  EXPECT_EQ(strings.affiliations, Strings{"Department of Ageing and Health, University of Eastmoor"})
      << "the invented institute is dropped";
  EXPECT_TRUE(strings.available);
  EXPECT_FALSE(strings.verified);

  const auto objects = model_keyed(cfg(), page + "\nOBJECTS");
  ASSERT_EQ(objects.authors.size(), 1u);
  EXPECT_EQ(objects.authors[0].name, "Mara Lindqvist");
  EXPECT_EQ(objects.authors[0].affiliations, Strings{"Department of Ageing and Health"});

  // The NO-LIST reply has no affiliations list, so key 1 resolves to nothing, and the author is
  // kept with none.
  const auto no_list = model_keyed(cfg(), page + "\nNO-LIST");
  ASSERT_EQ(no_list.authors.size(), 1u);
  EXPECT_TRUE(no_list.authors[0].affiliations.empty());
  EXPECT_TRUE(no_list.affiliations.empty());
}

// A server error, a prose reply, malformed JSON and a timeout each give the empty card with
// available and verified false. With AUTHOR_LLM_DEBUG set, here to the empty string, one stderr
// line counts the reply's entries before grounding. For STRINGS that line gives 2 and 3, which
// include the invented entries that grounding later drops.
TEST_F(AuthorLlmKeyedCall, AFailedCallGivesTheEmptyCardAndSaysSoOnlyUnderDebug) {
  const std::string page(kPage);
  test::EnvVar debug("AUTHOR_LLM_DEBUG", "");
  for (const char* marker : {"FAILING", "PROSE", "NONSENSE", "SLOW"}) {
    ::testing::internal::CaptureStderr();
    const auto card = model_keyed(cfg(), page + "\n" + marker);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(card.authors.empty() && card.affiliations.empty() && !card.available && !card.verified) << marker;
    EXPECT_EQ(err, "[author_llm keyed] 0 affiliations, 0 authors before grounding\n") << marker;
  }
  ::testing::internal::CaptureStderr();
  (void)model_keyed(cfg(), page + "\nSTRINGS");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[author_llm keyed] 2 affiliations, 3 authors before grounding\n");

  llm::VlmConfig down = cfg();
  // A free loopback port with nothing listening makes the connection itself fail, which reads like
  // any other failed call.
  down.url = "http://127.0.0.1:" + std::to_string(test::free_loopback_port());
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(model_keyed(down, page).authors.empty());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[author_llm keyed] 0 affiliations, 0 authors before grounding\n");
}

// The assertion first makes sure AUTHOR_LLM_DEBUG is absent, so the empty stderr shows that even a
// failing call writes nothing without it.
TEST_F(AuthorLlmKeyedCall, NothingIsWrittenWithoutTheSwitch) {
  ASSERT_EQ(std::getenv("AUTHOR_LLM_DEBUG"), nullptr);
  ::testing::internal::CaptureStderr();
  (void)model_keyed(cfg(), std::string(kPage) + "\nFAILING");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Runs the inspect tool's title-page command on the two-column fixture, and skips when no build
// directory is configured. The text must be page 1 alone, with the institution and an "Abstract"
// line. The last lines give "[title text]" and then the title followed by the same words from page
// 1's large print.
TEST(AuthorLlmKeyedInspect, TitlePageOfTheTwoColumnArticle) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  const auto out = test::run_inspect("title-page " + test::fixture_path("article-2col.pdf"));
  ASSERT_EQ(out.status, 0) << out.text;
  const auto lines = util::lines(out.text);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "[title-page text]");
  EXPECT_TRUE(out.text.contains("University of Eastmoor")) << out.text;
  EXPECT_TRUE(out.text.contains("\nAbstract\n")) << out.text;
  EXPECT_FALSE(out.text.contains("[next page]")) << "page 1 alone";
  EXPECT_EQ(lines[lines.size() - 3], "[title text]");
  const std::string title = "Evening light exposure and sleep quality in older adults living in residential care homes";
  EXPECT_EQ(lines[lines.size() - 2], title + " Evening light exposure and sleep quality in older adults living in residential care homes");
}

}  // namespace
}  // namespace vantorel::author_llm
