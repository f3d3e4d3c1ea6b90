// The page map: pages read by the vision model pass by pass, merged into title, abstract,
// grounded headings and counts, with progress and headings reported as they come.
#include <gtest/gtest.h>

#include "env_var.h"
#include "fixtures.h"
#include "loopback.h"
#include "models/docmap.h"
#include "util/base64.h"
#include "util/sha256.h"

namespace vantorel::docmap {
namespace {

using nlohmann::json;

// Records the status lines and headings, in the order they came.
class Recorder : public analysis::Observer {
 public:
  // Each entry starts with "status " or "section ", so one vector keeps status lines and headings
  // in the single order they arrived.
  std::vector<std::string> calls;
  void stage(std::string_view) override {}
  void status(std::string_view line) override { calls.push_back("status " + std::string(line)); }
  void counts(const payload::CountsPayload&) override {}
  void crosscheck(const crosscheck::CrossCheck&) override {}
  void article(const article::Article&) override {}
  void section(const types::Section& s) override {
    // A heading is recorded in its whole JSON form, so the expected strings from section_json must
    // match label, page, confidence and every other field.
    calls.push_back("section " + types::to_json(s).dump());
  }
  void sections(const std::vector<types::Section>&) override {}
  void provenance(const engine::Stamp&, const std::vector<std::string>&) override {}
  void table(uint32_t, const table_llm::TypesetTable*) override {}
  void table_seat(const article::ArticleDisplayItem&) override {}
};

// Reads a fixture file's bytes as text; the tests compare the exact prompts sent to the model
// against it.
std::string golden(const char* name) {
  const auto bytes = test::fixture_bytes(name);
  return {bytes.begin(), bytes.end()};
}

// A tiny distinct image per page (the stand-in tells pages apart by its digest).
pdf::PageImage page(uint32_t number, std::string text) {
  pdf::PageImage p;
  // The page number is written into the bytes so that each page gets its own SHA-256 digest, which
  // the reply rules match through image_sha256.
  const std::string png = "\x89PNG\r\n\x1a\n page " + std::to_string(number);
  p.png.assign(png.begin(), png.end());
  p.text = std::move(text);
  p.page = number;
  return p;
}

std::string digest(const pdf::PageImage& p) { return util::sha256_hex(p.png.data(), p.png.size()); }

// A reply rule for one page's image; `times` 1 tells the first pass from the next.
json on_page(const pdf::PageImage& p, json reply, bool first_pass_only = false) {
  // A rule fires only for a request whose first image has this page's digest. With "times" set to
  // 1 it answers once, so the second pass on the same page falls through to the next rule carrying
  // that digest.
  reply["image_sha256"] = digest(p);
  if (first_pass_only) reply["times"] = 1;
  return reply;
}

std::string section_json(const char* label, uint32_t p, float confidence) {
  // Builds the observer line for a heading that has only a label, page and confidence, with the
  // other fields empty or zero.
  return "section " + types::to_json(types::Section{label, p, {}, {}, confidence, 0, "", ""}).dump();
}

std::string status(uint32_t p, uint32_t of, uint32_t pass) {
  // Builds the progress line for page p of `of` on pass `pass`, always written as out of two and
  // ending in an ellipsis character.
  return "status Reading page " + std::to_string(p) + " of " + std::to_string(of) + " (pass " + std::to_string(pass) +
         "/2)\u2026";
}

TEST(Docmap, PagesArePassedInOrderMergedAndTheirHeadingsSentAsEachPageIsDone) {
  const std::vector<pdf::PageImage> pages = {
      page(1, "Effects of light\nIntroduction\nWe studied light.\nMETHODS\nWe counted."),
      page(2, ""),
      page(3, "Results\nMethods again\nReferences\n1. A\n2) B"),
  };
  // Page 1 answers both passes. Page 2's first pass fails with status 500, and its text is empty.
  // Page 3's second pass has no JSON. The last rule answers the verify request, which is the only
  // one carrying the word CANDIDATES.
  const json rules = {
      {"models", {"gemma4:12b"}},
      {"chat",
       {on_page(pages[0],
                {{"json",
                  {{"page_type", "manuscript"},
                   {"title", " "},
                   {"abstract", "short"},
                   {"section_headings", {"Introduction", "Methods", "introduction", 3, "Not printed here", ""}},
                   {"figure_count", 2},
                   {"table_count", 1}}}},
                true),
        on_page(pages[0], {{"json",
                            {{"title", " Effects of light "},
                             {"abstract", "a longer abstract"},
                             {"section_headings", {"Introduction "}},
                             {"figure_count", 3},
                             {"table_count", 2.0}}}}),
        on_page(pages[1], {{"status", 500}}, true),
        on_page(pages[1], {{"json", {{"title", "Page two title"}, {"section_headings", {"Anything"}}, {"figure_count", 1}}}}),
        on_page(pages[2], {{"json", {{"section_headings", {"Results", "Methods"}}, {"reference_count", 30}}}}, true),
        on_page(pages[2], {{"reply", "no json"}}),
        {{"contains", "CANDIDATES"}, {"json", {{"headings", {"Introduction", "RESULTS", 4}}}}}}}};
  test::ModelStandin s(rules);
  Recorder observer;
  testing::internal::CaptureStderr();
  // With two passes per page, six page requests come before the single verify request.
  auto map = build(pages, test::standin_config(s, 2), observer);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(map);

  // A page's headings are sent only after both of its passes. "Introduction" gets 1.0 because both
  // passes named it, and "Methods" gets 0.5 because only pass one did; it matches the printed
  // "METHODS". The repeated "introduction", the number 3, "Not printed here" and the empty string
  // are dropped. So is page 2's "Anything", since that page has no text.
  EXPECT_EQ(observer.calls, (std::vector<std::string>{status(1, 3, 1), status(1, 3, 2), section_json("Introduction", 1, 1.0f),
                                                      section_json("Methods", 1, 0.5f), status(2, 3, 1), status(2, 3, 2),
                                                      status(3, 3, 1), status(3, 3, 2), section_json("Results", 3, 0.5f)}));
  // Each failed reading is logged to stderr, and the build goes on with the pages that answered.
  EXPECT_NE(err.find("[docmap] page 2 pass 1 skipped: "), std::string::npos) << err;
  EXPECT_NE(err.find("[docmap] page 3 pass 2 skipped: "), std::string::npos) << err;

  const auto reqs = s.requests();
  ASSERT_EQ(reqs.size(), 7u);
  // Requests i and i+1 carry page i/2's image. Pages go in order, and both passes of a page come
  // before the next page.
  for (size_t i = 0; i < 6; ++i) {
    const json& msg = reqs[i]["body"]["messages"][0];
    EXPECT_EQ(msg["content"], golden("golden/docmap-page-prompt.txt"));
    const auto image = util::base64_decode(msg["images"][0].get<std::string>());
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, pages[i / 2].png) << "request " << i;
  }
  // The verify prompt is the fixture followed by the candidates as a compact JSON list, each
  // heading once and without any image.
  EXPECT_EQ(reqs[6]["body"]["messages"][0]["content"],
            golden("golden/docmap-verify-prompt.txt") + "\n\nCANDIDATES:\n[\"Introduction\",\"Methods\",\"Results\"]");
  EXPECT_FALSE(reqs[6]["body"]["messages"][0].contains("images"));

  // The first pass's blank title is ignored and the second pass's title is trimmed. Page 2's later
  // title does not replace it. The longer abstract wins over "short".
  EXPECT_EQ(map->title, "Effects of light");
  EXPECT_EQ(map->abstract, "a longer abstract");
  // The verify reply named Introduction and, in other case, RESULTS, so Methods is dropped and the
  // bare 4 is ignored.
  ASSERT_EQ(map->headings.size(), 2u);
  EXPECT_EQ(map->headings[0].label, "Introduction");
  EXPECT_EQ(map->headings[1].label, "Results");
  // Page 1 gives 3 (from its second pass; the first said 2) and page 2 gives 1, for a total of 4.
  EXPECT_EQ(map->counts.figures, 4u);
  // Page 1's second-pass 2.0 is rejected as not an integer, so the first pass's 1 stands.
  EXPECT_EQ(map->counts.tables, 1u) << "2.0 is no count";
  // Display items are figures plus tables: 4 + 1.
  EXPECT_EQ(map->counts.display_items, 5u);
  // The 30 comes from page 3's first pass. No reply gave an author count, so it stays at zero.
  EXPECT_EQ(map->counts.references, 30u);
  EXPECT_EQ(map->counts.authors, 0u);
}

TEST(Docmap, LongCandidatesAreCutAtTheirColonOrDropped) {
  const std::string text =
      "Methods: we enrolled residents from twelve homes in two regions\n"
      "This is a long candidate without any colon at all\n"
      "One two three four five six seven: and more words here\n"
      "Eight words: a heading that stays whole here\nx";
  // Page 2 offers no candidate. It only supplies a second abstract of the same length as the
  // first.
  const std::vector<pdf::PageImage> pages = {page(1, text), page(2, "Abstract")};
  const json rules = {
      {"models", {"gemma4:12b"}},
      {"chat",
       {on_page(pages[0], {{"json",
                            {{"abstract", "first abstract"},
                             {"section_headings",
                              {"Methods: we enrolled residents from twelve homes in two regions",
                               "This is a long candidate without any colon at all",
                               "One two three four five six seven: and more words here",
                               "Eight words: a heading that stays whole here", "x", "  "}}}}}),
        on_page(pages[1], {{"json", {{"abstract", "later abstract"}}}}),
        {{"contains", "CANDIDATES"}, {"json", {{"headings", {"Something else"}}}}}}}};
  test::ModelStandin s(rules);
  Recorder observer;
  // With one pass per page there are two page requests and one verify request.
  auto map = build(pages, test::standin_config(s, 1), observer);
  ASSERT_TRUE(map);
  // A long candidate is cut to the text before its colon, so the ten-word Methods line becomes
  // "Methods". The colon-less ten-word line is dropped, and so is the line whose part before the
  // colon is seven words. The eight-word line stays whole. "x" and the blank entry are dropped
  // too.
  ASSERT_EQ(map->headings.size(), 2u) << "a reply that drops every heading leaves the list";
  EXPECT_EQ(map->headings[0].label, "Methods");
  // With a single pass, a heading named once still gets full confidence.
  EXPECT_EQ(map->headings[0].confidence, 1.0f);
  EXPECT_EQ(map->headings[1].label, "Eight words: a heading that stays whole here");
  EXPECT_EQ(map->abstract, "first abstract") << "of equal lengths the earlier stays";
  EXPECT_EQ(s.requests().size(), 3u);
}

TEST(Docmap, VerifyKeepsTheInputHeadingsTheReplyNames) {
  // "Data  Availability" has two spaces, which shows that matching normalises the text while the
  // returned label keeps the input's form.
  const std::vector<types::Section> headings = {{"Introduction", 1, {}, {}, 1, 0, "", ""},
                                                {"Word count: 3000", 1, {}, {}, 1, 0, "", ""},
                                                {"Data  Availability", 2, {}, {}, 0.5f, 0, "", ""}};
  struct Case {
    const char* name;
    json rule;
    std::vector<std::string> labels;
  };
  // Reply names are compared after case and spacing are normalised, so "introduction" keeps
  // "Introduction". "1 Introduction" matches nothing. A list of unmatched strings gives an empty
  // result. A reply with no string entries, or with no list at all, leaves every heading in place.
  const std::vector<Case> cases = {
      {"drops one", {{"json", {{"headings", {"introduction", "Data availability"}}}}}, {"Introduction", "Data  Availability"}},
      {"renames one", {{"json", {{"headings", {"1 Introduction", "Data availability"}}}}}, {"Data  Availability"}},
      {"drops all", {{"json", {{"headings", {"Other"}}}}}, {}},
      {"no strings", {{"json", {{"headings", {1, 2}}}}}, {"Introduction", "Word count: 3000", "Data  Availability"}},
      {"not a list", {{"json", {{"headings", "Introduction"}}}}, {"Introduction", "Word count: 3000", "Data  Availability"}},
  };
  for (const auto& c : cases) {
    test::ModelStandin s({{"models", {"gemma4:12b"}}, {"chat", {c.rule}}});
    auto got = verify(test::standin_config(s, 2), headings);
    ASSERT_TRUE(got) << c.name;
    std::vector<std::string> labels;
    for (const auto& h : *got) labels.push_back(h.label);
    EXPECT_EQ(labels, c.labels) << c.name;
    // Every verify request asks for temperature 0.
    EXPECT_EQ(s.requests()[0]["body"]["options"]["temperature"], 0.0) << c.name;
  }
  // A server error makes verify return no value instead of the input headings.
  test::ModelStandin down({{"models", {"gemma4:12b"}}, {"chat", {{{"status", 500}}}}});
  EXPECT_FALSE(verify(test::standin_config(down, 2), headings));
}

TEST(Docmap, AnEmptyPageListAsksNothing) {
  test::ModelStandin s(json{{"models", {"gemma4:12b"}}});
  Recorder observer;
  // With no pages there are no requests, not even the verify one, and no observer calls.
  auto map = build({}, test::standin_config(s, 2), observer);
  ASSERT_TRUE(map);
  EXPECT_TRUE(s.requests().empty());
  EXPECT_TRUE(observer.calls.empty());
  EXPECT_EQ(map->title, "");
  EXPECT_EQ(map->body, "");
  const auto& c = map->counts;
  // Summing all counts checks in one step that each of them is zero.
  EXPECT_EQ(c.abstract_words + c.body_words + c.references + c.display_items + c.tables + c.figures + c.authors, 0u);
}

TEST(Docmap, AFailedModelStillGivesCountsFromThePageTexts) {
  const std::vector<pdf::PageImage> pages = {page(1, "Intro words here.\nReferences\n1. One\n2. Two")};
  Recorder observer;
  llm::VlmConfig cfg;
  // A free loopback port with nothing listening makes each request fail within the one-second
  // timeout.
  cfg.url = "http://127.0.0.1:" + std::to_string(test::free_loopback_port());
  cfg.timeout_secs = 1;
  cfg.passes = 2;
  testing::internal::CaptureStderr();
  auto map = build(pages, cfg, observer);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(map);
  // The two status lines for page 1's passes are still sent, but no heading follows them.
  EXPECT_EQ(observer.calls.size(), 2u);
  // The counts come from the page text alone: "Intro words here." gives 3 body words, and the two
  // numbered lines after References give 2.
  EXPECT_EQ(map->counts.body_words, 3u);
  EXPECT_EQ(map->counts.references, 2u);
  EXPECT_TRUE(map->headings.empty());
}

TEST(Docmap, TheDebugSwitchPrintsEachReadingAndThePageText) {
  const std::vector<pdf::PageImage> pages = {page(4, "Line \"one\"\nMethods")};
  test::ModelStandin s({{"models", {"gemma4:12b"}},
                        {"chat", {{{"json", {{"page_type", " manuscript "}, {"section_headings", {"Methods"}}}}}}}});
  // EnvVar sets VANTOREL_DEBUG only for this scope. Having the variable present is what turns on
  // the debug lines.
  test::EnvVar debug("VANTOREL_DEBUG", "");
  Recorder observer;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(build(pages, test::standin_config(s, 1), observer));
  // The page type is printed trimmed and quoted. The text is printed escaped along with its
  // length: 18 characters for Line "one", a newline and Methods.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[dbg] p4 pass1: type=\"manuscript\" headings=[\"Methods\"]\n"
            "[dbg] p4 text(18 chars): \"Line \\\"one\\\"\\nMethods\"\n");
}

TEST(Docmap, ComputeCountsFindsTheBodyBetweenAbstractAndReferences) {
  const std::string abstract = "We asked whether evening light improves sleep in older adults.";
  // The body is the span after the abstract and before the References heading. The list below it
  // uses four differently styled numbered lines.
  const std::string text = "Title\n" + abstract + "\nIntroduction\nBody words — here 3.\nReferences\n1. A\n2) B\n2. C\n[3] D";
  struct Case {
    const char* name;
    std::string text, abstract;
    uint32_t references;
    std::string body;
    uint32_t body_words, references_counted;
  };
  // In "between", the body has 5 words because the dash is not a word and "3." is. References
  // count 2, because the repeated "2." and the bracketed "[3]" add nothing. A non-zero model count
  // such as 7 replaces the counted value. An abstract missing from the text leaves the body
  // starting at the top, and "Bibliography" also ends it. An abstract after the list leaves an
  // empty body.
  const std::vector<Case> cases = {
      {"between", text, abstract, 0, "Introduction\nBody words — here 3.", 5, 2},
      {"the model's count stands", text, abstract, 7, "Introduction\nBody words — here 3.", 5, 7},
      {"abstract tail not printed", "Intro text\nBibliography\n+4. X", "Something else entirely", 0, "Intro text", 2, 1},
      {"no list", "Just body text", "", 0, "Just body text", 3, 0},
      {"abstract after the list", "References\n12. X\nSummary of it all", "Summary of it all", 0, "", 0, 1},
      {"the last references", "Body references earlier\nReferences\n1) X", "", 0, "Body references earlier", 3, 1},
  };
  for (const auto& c : cases) {
    // The two numbers after the reference count add up to the 3 display items expected in every
    // case.
    const auto got = compute_counts(c.text, c.abstract, c.references, 2, 1);
    EXPECT_EQ(got.body, c.body) << c.name;
    EXPECT_EQ(got.counts.body_words, c.body_words) << c.name;
    EXPECT_EQ(got.counts.references, c.references_counted) << c.name;
    // Abstract words are counted on the abstract passed in, whether or not it is found in the
    // text.
    EXPECT_EQ(got.counts.abstract_words, word_count(c.abstract)) << c.name;
    EXPECT_EQ(got.counts.display_items, 3u) << c.name;
  }
  // The digit counts as a word; the dash and the dots do not.
  EXPECT_EQ(word_count("a — b 3 ..."), 3u);
  // norm lowercases, accented capitals included, and collapses runs of spaces, tabs and newlines
  // to single spaces with the ends trimmed.
  EXPECT_EQ(norm("  Data\tAND \n Availability "), "data and availability");
  EXPECT_EQ(norm("ÉTUDE"), "étude");
}

}  // namespace
}  // namespace vantorel::docmap
