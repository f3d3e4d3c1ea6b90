// The vision re-reading of suspect pages against a scripted loopback model server:
// which pages go out, what is sent, which headings come back, and when it gives up.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>

#include "scripted_model.h"
#include "structure/toc_vision.h"
#include "util/base64.h"

namespace vantorel::toc_vision {
namespace {

using namespace std::chrono_literals;
using test::failure;
using test::reply;

types::Section section(std::string label, uint32_t page) {
  types::Section s;
  s.label = std::move(label);
  s.page = page;
  return s;
}

// A page record whose stored image is a few bytes naming its page; with no PDF to
// render from, that image is what goes to the model.
pdf::PageImage page(uint32_t n, std::string text) {
  pdf::PageImage p;
  p.page = n;
  p.text = std::move(text);
  p.png = {0x89, 'P', 'N', 'G', static_cast<uint8_t>(n)};
  return p;
}

std::string image_sent(const Json& request) { return request["messages"][0]["images"][0].get<std::string>(); }
std::string stored_image(uint32_t n) {
  const auto p = page(n, "");
  return util::base64_encode(p.png.data(), p.png.size());
}

std::string checking(size_t k, size_t n) { return fmt::format("Double-checking section headings ({} of {})…", k, n); }

struct Run {
  std::vector<types::Section> found;
  std::vector<std::string> statuses;
  std::vector<Json> requests;
};

Run run(std::vector<test::Answer> script, const std::vector<types::Section>& sections,
        const std::vector<pdf::PageImage>& pages, const Clock& now = std::chrono::steady_clock::now) {
  test::ScriptedModel model(std::move(script));
  test::StatusLog log;
  auto found = recover(model.config(), {}, sections, pages, log, now);
  return {std::move(found), std::move(log.lines), model.requests()};
}

TEST(TocVisionPrompt, VisionPrompt) {
  const std::string_view golden =
      R"(This is one page of an academic manuscript. List ONLY the section and subsection HEADINGS typeset as headings on this page — a heading is a short standalone line, usually bold or larger, that begins a numbered or named section of the article, e.g. "III. METHODS", "A. Data collection", "Discussion and conclusion", "ACKNOWLEDGMENTS".
Copy each heading EXACTLY as printed.
Do NOT include: figure or table CAPTIONS; anything inside a TABLE (column headers, row labels like "Characteristic" or "Comorbidities", or cell values); running headers or footers; page or line numbers; the paper title; author names; equations; or body sentences.
Only list headings actually printed on THIS page — never repeat the examples above.
Return JSON ONLY: {"headings": ["..."]}. If the page has no headings: {"headings": []})";
  EXPECT_EQ(kPrompt, golden);
}

// Sections numbered "2." then "4." make pages 2 and 3 suspect, so two requests go out in page
// order. From the first reply, " 3. Results " is trimmed and kept, and "Study population" is kept
// because it is printed across the lines "Study" and "population". The entries dropped are a
// figure label, words not printed on page 2, the number 7, a second spelling of "3. Results", and
// "x". On page 3, "Study population" is already found, so only "Limitations" is added.
TEST(TocVisionRecover, KeepsTheNewHeadingsPrintedOnThePage) {
  // "2." then "4." leaves pages 2 and 3 suspect.
  const std::vector<types::Section> sections = {section("1. Introduction", 1), section("2. Methods", 2),
                                                section("4. Discussion", 3)};
  const std::vector<pdf::PageImage> pages = {
      page(1, "1. Introduction\nSome opening text."),
      page(2, "2. Methods\nthe body text goes on here.\n3. Results\nmore text\nStudy\npopulation\n"),
      page(3, "4. Discussion\nStudy population\nwe found things.\nLimitations"),
  };
  const Json first = {{"headings",
                       {"2. Methods", " 3. Results ", "Figure 2", "Aim", "Not on this page", 7, "3 RESULTS",
                        "Study population", "x"}}};
  const Json second = {{"headings", {"Limitations", "Study population"}}};
  const auto r = run({reply(first), reply(second)}, sections, pages);

  ASSERT_EQ(r.found.size(), 3u);
  EXPECT_EQ(r.found[0].label, "3. Results");
  EXPECT_EQ(r.found[0].page, 2u);
  // Every recovered heading has confidence 0.7, level 0 and `at` empty; the later levels pass is
  // what sets levels.
  EXPECT_FLOAT_EQ(r.found[0].confidence, 0.7f);
  EXPECT_EQ(r.found[0].level, 0);
  EXPECT_FALSE(r.found[0].at);
  EXPECT_EQ(r.found[1].label, "Study population");
  EXPECT_EQ(r.found[1].page, 2u);
  EXPECT_EQ(r.found[2].label, "Limitations");
  EXPECT_EQ(r.found[2].page, 3u);

  EXPECT_EQ(r.statuses, (std::vector<std::string>{checking(1, 2), checking(2, 2)}));
  ASSERT_EQ(r.requests.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const Json& body = r.requests[i];
    ASSERT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(body["messages"][0]["content"], std::string(kPrompt));
    EXPECT_EQ(body["messages"][0]["role"], "user");
    // Request i carries page i+2's stored bytes, since with no PDF the stored image is what is
    // sent.
    EXPECT_EQ(image_sent(body), stored_image(static_cast<uint32_t>(i + 2)));
    EXPECT_EQ(body["options"]["temperature"], 0.0);
    EXPECT_EQ(body["model"], "vision-test");
  }
}

// References sit on page 2, so any recovered heading on a later page must be back matter. Here
// page 4 is the only page with a candidate line, so it is the only page sent. "More results" is
// then rejected, while "Appendix B" survives.
TEST(TocVisionRecover, AfterTheReferencesOnlyBackMatterIsKept) {
  // Pages 1-2 are suspect before the references, 3-5 by the gap up to the glossary;
  // only page 4 holds a line that could be a new heading.
  const std::vector<types::Section> sections = {section("Introduction", 1), section("References", 2),
                                                section("Glossary", 5)};
  std::vector<pdf::PageImage> pages;
  for (uint32_t n = 1; n <= 5; ++n) pages.push_back(page(n, "only body text here."));
  pages[3].text = "Appendix B\nMore results\nbody text.";
  const auto r = run({reply({{"headings", {"More results", "Appendix B"}}})}, sections, pages);
  ASSERT_EQ(r.requests.size(), 1u);
  EXPECT_EQ(image_sent(r.requests[0]), stored_image(4));
  ASSERT_EQ(r.found.size(), 1u);
  EXPECT_EQ(r.found[0].label, "Appendix B");
}

// Sections on pages 1 and 7 leave pages 2 to 7 suspect; every page has a candidate.
std::vector<pdf::PageImage> six_suspects(std::vector<types::Section>& sections) {
  // Intermediate pages each print "Heading n", which counts as a candidate line, so pages 2 to 7
  // are all eligible to be sent.
  sections = {section("Introduction", 1), section("Discussion", 7)};
  std::vector<pdf::PageImage> pages;
  for (uint32_t n = 1; n <= 7; ++n) pages.push_back(page(n, fmt::format("Heading {}\nbody text.", n)));
  return pages;
}

// The answers go to pages 2, 3, 4 and 5, and then two failures in a row stop the run. The fifth
// scripted answer is never requested, and no status is logged for pages 6 and 7.
TEST(TocVisionRecover, GiveUpAfterTwoFailures) {
  std::vector<types::Section> sections;
  const auto pages = six_suspects(sections);
  // A failure, a success (which clears it), then two failures in a row: a server error
  // and a reply holding no JSON object.
  const auto r = run({failure(), reply({{"headings", {"Heading 3"}}}), failure(), {200, "no object here"},
                      reply({{"headings", {"Heading 6"}}})},
                     sections, pages);
  EXPECT_EQ(r.requests.size(), 4u);
  EXPECT_EQ(r.statuses, (std::vector<std::string>{checking(1, 6), checking(2, 6), checking(3, 6), checking(4, 6)}));
  ASSERT_EQ(r.found.size(), 1u);
  EXPECT_EQ(r.found[0].label, "Heading 3");
  EXPECT_EQ(r.found[0].page, 3u);
}

// A reply whose "headings" is a string, an array of non-strings, or missing is still treated as an
// answer. Each such reply resets the failure count, so the alternating failures never stop the
// run. All six pages are sent, and nothing is recovered from any of them.
TEST(TocVisionRecover, RepliesWithoutAHeadingsArrayCountAsAnswered) {
  std::vector<types::Section> sections;
  const auto pages = six_suspects(sections);
  const Json not_strings = {{"headings", Json::array({Json{{"text", "Heading 5"}}, nullptr})}};
  const auto r = run({failure(), reply({{"headings", "Heading 3"}}), failure(), reply(not_strings), failure(),
                      reply({{"other", 1}})},
                     sections, pages);
  EXPECT_EQ(r.requests.size(), 6u);
  EXPECT_TRUE(r.found.empty());
}

// Pages 2 to 12 are suspect, but page 5 has no candidate: one line is known, one starts
// lower-case, and the others end in a stop or a comma. It is skipped without using up the limit.
// The eight sent pages are therefore 2, 3, 4 and 6 to 10, and every status reports the total as 8,
// not as the 11 suspects.
TEST(TocVisionRecover, ReadsAtMostEightPagesWithACandidate) {
  // Pages 2 to 12 are suspect; page 5 has no line that could be a heading.
  const std::vector<types::Section> sections = {section("Introduction", 1), section("Discussion", 12)};
  std::vector<pdf::PageImage> pages;
  for (uint32_t n = 1; n <= 12; ++n) pages.push_back(page(n, fmt::format("Heading {}\nbody text.", n)));
  pages[4].text = "Introduction\nlower-case start\nEnds in a stop.\nEnds in a comma,";
  const auto r = run({}, sections, pages);

  ASSERT_EQ(r.requests.size(), 8u);
  const std::vector<uint32_t> sent = {2, 3, 4, 6, 7, 8, 9, 10};
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(image_sent(r.requests[i]), stored_image(sent[i])) << i;
    EXPECT_EQ(r.statuses[i], checking(i + 1, 8));
  }
}

// In the first call, sections on pages 1 and 2 leave no gap. In the second, the References on page
// 3 make pages 2 and 3 suspect. However, "Results" is already known and the other lines end in a
// stop, so no page is sent.
TEST(TocVisionRecover, NothingIsSentWithoutSuspectsOrCandidates) {
  const std::vector<pdf::PageImage> pages = {page(1, "Methods\nbody."), page(2, "Results\nbody."),
                                             page(3, "all body.")};
  EXPECT_TRUE(run({}, {section("Methods", 1), section("Results", 2)}, pages).requests.empty());
  // Pages 2 and 3 are suspect before the references, but no line there is a new heading.
  EXPECT_TRUE(run({}, {section("Methods", 1), section("Results", 2), section("References", 3)}, pages).requests.empty());
}

// The clock is read once at the start and then once before each page. Pages 1 and 2 start at 0 ms
// and 119,999 ms. At exactly 120,000 ms nothing more starts, so the limit excludes the two-minute
// mark itself. The index is clamped, so any extra reads repeat the last time.
TEST(TocVisionRecover, NoPageStartsAfterTheTimeIsUp) {
  std::vector<types::Section> sections;
  const auto pages = six_suspects(sections);
  // The start, then the check before each page.
  const std::vector<std::chrono::milliseconds> times = {0ms, 0ms, 119'999ms, 120'000ms, 120'001ms};
  size_t calls = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const Clock clock = [&] { return t0 + times[std::min(calls++, times.size() - 1)]; };
  const auto r = run({}, sections, pages, clock);
  EXPECT_EQ(r.requests.size(), 2u);
  EXPECT_EQ(r.statuses, (std::vector<std::string>{checking(1, 6), checking(2, 6)}));
}

}  // namespace
}  // namespace vantorel::toc_vision
