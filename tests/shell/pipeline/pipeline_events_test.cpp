// The pipeline's events through the in-process host: what each run sends and that
// every run ends with exactly one "done" or "error".
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "fixtures.h"
#include "host.h"
#include "mini_pdf.h"
#include "library.h"
#include "loopback.h"
#include "pagestore.h"
#include "pdf/binding.h"
#include "pipeline.h"

namespace vantorel::pipeline {
namespace {

using host::Event;
using namespace std::chrono_literals;

std::vector<std::string> names(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.name);
  return out;
}

size_t terminals(const std::vector<Event>& events) {
  return std::count_if(events.begin(), events.end(), host::is_terminal);
}

// Waits for the run's end, and a moment more to catch anything sent after it.
std::vector<Event> finished(const host::Host& host, size_t runs = 1) {
  auto events = host.wait_terminal(30s, runs);
  EXPECT_TRUE(events) << "no terminal event";
  std::this_thread::sleep_for(50ms);
  return host.events();
}

TEST(pipeline_events, AFileThatIsNotAPdfEndsWithErrorAfterTwoEvents) {
  host::Host host;
  auto a = host.call("analyze_manuscript",
                     Json{{"pdf", Json::array({110, 111, 116})}, {"name", "notes.txt"}, {"scale", 1.5}, {"toc", true}});
  ASSERT_TRUE(a) << a.error();
  EXPECT_TRUE(a->is_null());
  auto events = finished(host);
  ASSERT_EQ(names(events), (std::vector<std::string>{"stage", "status", "error"}));
  EXPECT_EQ(events[0].payload, (Json{{"id", "render"}}));
  EXPECT_EQ(events[1].payload, (Json{{"text", "Rendering pages…"}}));
  EXPECT_FALSE(events[2].payload["message"].get<std::string>().empty());
}

TEST(pipeline_events, ReanalysingAKeyWhosePdfIsGoneSendsOnlyTheError) {
  host::Host host;
  ASSERT_TRUE(host.call("reanalyze", Json{{"pdfKey", "gone.pdf:1"}, {"scale", 2}}));
  auto events = finished(host);
  ASSERT_EQ(names(events), std::vector<std::string>{"error"});
  EXPECT_EQ(events[0].payload, (Json{{"message", library::kNotStored}}));
}

Json analyze_args(const std::string& fixture, bool toc = true) {
  return Json{{"pdf", test::fixture_bytes(fixture)}, {"name", fixture}, {"scale", 0.5}, {"toc", toc}};
}

TEST(pipeline_events, AnArticleSendsItsTextsAndPagesInOrderThenDone) {
  host::Host host;
  ASSERT_TRUE(host.call("analyze_manuscript", analyze_args("intake-article.pdf")));
  auto events = finished(host);
  // The analysis's own events come between the settled texts and "done".
  auto sent = names(events);
  ASSERT_GT(sent.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 6),
            (std::vector<std::string>{"stage", "status", "doctext", "page", "page", "doctext"}));
  EXPECT_EQ(sent.back(), "done");
  const std::string url = "vtpage://localhost/" + std::to_string(pagestore::generation()) + "/";
  for (uint32_t page = 1; page <= 2; ++page) {
    const Json& p = events[2 + page].payload;
    EXPECT_EQ(p["page"], page);
    EXPECT_EQ(p["total"], 2);
    EXPECT_EQ(p["url"], url + std::to_string(page) + ".png");
    EXPECT_GT(p["width"].get<uint32_t>(), 0u);
    EXPECT_FALSE(p["runs"].empty());
  }
  EXPECT_NE(events[5].payload["text"].get<std::string>().find("\n\n"), std::string::npos);
}

// The early texts, the page count, the pages and every stage's reading come from one load
// of the PDF in this process (the render workers load their own copies): an article, one
// with tables (the word runs), one past the page limit (its own ligature model for the
// signals) and one without a text layer. Each page's text layer is loaded once for all the
// text services.
TEST(pipeline_events, AnAnalysisLoadsItsPdfOnce) {
  for (auto [fixture, pages] : {std::pair{"intake-article.pdf", 2u}, {"display-items.pdf", 5u},
                                {"intake-75pages.pdf", 75u}, {"no-text.pdf", 1u}}) {
    host::Host host;
    const uint64_t before = pdf::Document::loads(), text_before = pdf::TextPage::loads();
    ASSERT_TRUE(host.call("analyze_manuscript", analyze_args(fixture)));
    const auto events = finished(host);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(pdf::Document::loads() - before, 1u) << fixture << " ended with " << events.back().name;
    EXPECT_EQ(pdf::TextPage::loads() - text_before, pages) << fixture;
  }
}

TEST(pipeline_events, AtMostSixtyPagesAreSent) {
  host::Host host;
  ASSERT_TRUE(host.call("analyze_manuscript", analyze_args("intake-75pages.pdf")));
  std::vector<uint32_t> pages;
  for (const auto& e : finished(host)) {
    if (e.name != "page") continue;
    pages.push_back(e.payload["page"].get<uint32_t>());
    EXPECT_EQ(e.payload["total"], 60);
  }
  ASSERT_EQ(pages.size(), 60u);
  EXPECT_EQ(pages.front(), 1u);
  EXPECT_EQ(pages.back(), 60u);
}

// A page that cannot be read is left out; the run goes on and its counts name that page.
TEST(pipeline_events, AnUnreadablePageIsLeftOutAndNamedInTheCounts) {
  host::Host host;
  const auto pdf = test::text_pages_pdf(
      {{"0 0 612 792", "Sleep in nurses"}, {"0 0 0.00001 792", "Flat"}, {"0 0 612 792", "Shift work and sleep"}});
  ASSERT_TRUE(host.call("analyze_manuscript", Json{{"pdf", pdf}, {"name", "gap.pdf"}, {"scale", 0.5}, {"toc", false}}));
  const auto events = finished(host);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "done");
  std::vector<uint32_t> pages;
  size_t counts = 0;
  for (const auto& e : events) {
    if (e.name == "page") pages.push_back(e.payload["page"].get<uint32_t>());
    if (e.name != "counts") continue;
    ++counts;
    EXPECT_EQ(e.payload["pagesRead"], 3);
    EXPECT_EQ(e.payload["pagesTotal"], 3);
    EXPECT_EQ(e.payload["pagesUnread"], Json::array({2}));
  }
  EXPECT_EQ(pages, (std::vector<uint32_t>{1, 3}));
  EXPECT_GT(counts, 0u);
}

TEST(pipeline_events, ReopeningShowsThePagesWithoutAnalysing) {
  test::DataHome data;
  host::Host host;
  const std::string key = manuscript_key("intake-article.pdf", test::fixture_bytes("intake-article.pdf").size());
  library::store_pdf(key, test::fixture_bytes("intake-article.pdf"));
  ASSERT_TRUE(host.call("library_open", Json{{"pdfKey", key}, {"scale", 0.5}}));
  auto events = finished(host);
  ASSERT_EQ(names(events), (std::vector<std::string>{"status", "doctext", "page", "page", "doctext", "done"}));
  EXPECT_EQ(events[0].payload, (Json{{"text", "Re-opening from your library…"}}));
}

TEST(pipeline_events, ReanalysingAStoredManuscriptRunsTheAnalysisAgain) {
  test::DataHome data;
  host::Host host;
  ASSERT_TRUE(host.call("analyze_manuscript", analyze_args("intake-article.pdf", false)));
  finished(host);
  const std::string key = manuscript_key("intake-article.pdf", test::fixture_bytes("intake-article.pdf").size());
  ASSERT_TRUE(host.call("library_save", Json{{"pdfKey", key}, {"data", "{}"}}));  // the PDF enters with it
  ASSERT_TRUE(host.call("reanalyze", Json{{"pdfKey", key}, {"scale", 0.5}}));
  auto events = finished(host, 2);
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Event& e) { return e.name == "done"; }), 2);
  auto stages = [&](const char* id) {
    return std::count_if(events.begin(), events.end(),
                         [&](const Event& e) { return e.name == "stage" && e.payload["id"] == id; });
  };
  EXPECT_EQ(stages("render"), 2);
  EXPECT_EQ(stages("sections"), 1);  // the outline stage always runs on re-analysis
}

TEST(pipeline_events, OverlappingRunsEachEndOnce) {
  host::Host host;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(host.call("analyze_manuscript",
                          Json{{"pdf", Json::array({1, 2, 3})}, {"name", "x.pdf"}, {"scale", 1}, {"toc", false}}));
  auto events = finished(host, 3);
  EXPECT_EQ(terminals(events), 3u);
}

TEST(pipeline_events, TheKeyIsTheNameAndTheByteLength) {
  EXPECT_EQ(manuscript_key("paper.pdf", 1234567), "paper.pdf:1234567");
  EXPECT_EQ(manuscript_key("a:b.pdf", 0), "a:b.pdf:0");
}

struct Panic {
  const char* name;
  std::function<Status()> work;
  const char* message;
};

void PrintTo(const Panic& p, std::ostream* os) { *os << p.name; }

class pipeline_guard : public testing::TestWithParam<Panic> {};

TEST_P(pipeline_guard, TurnsAnEscapedExceptionIntoOneErrorEvent) {
  host::Host host;
  testing::internal::CaptureStderr();
  guarded(host.app(), GetParam().work);
  std::string err = testing::internal::GetCapturedStderr();
  std::string message = GetParam().message;
  EXPECT_NE(err.find("[pipeline] panic while analysing: " + message + "\n"), std::string::npos) << err;
  auto events = host.events();
  ASSERT_EQ(names(events), std::vector<std::string>{"error"});
  EXPECT_EQ(events[0].payload, (Json{{"message", kPanicMessage}}));
}

INSTANTIATE_TEST_SUITE_P(
    cases, pipeline_guard,
    testing::Values(Panic{"exception", []() -> Status { throw std::runtime_error("index out of range"); },
                          "index out of range"},
                    Panic{"literal", []() -> Status { throw "bad page tree"; }, "bad page tree"},
                    Panic{"formatted", []() -> Status { throw std::string("page 3 of 2"); }, "page 3 of 2"},
                    Panic{"no_text", []() -> Status { throw 42; }, "internal error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(pipeline_guard, SendsDoneOrTheErrorTextOtherwise) {
  host::Host host;
  guarded(host.app(), []() -> Status { return {}; });
  guarded(host.app(), []() -> Status { return fail("render page 0: broken"); });
  auto events = host.events();
  ASSERT_EQ(names(events), (std::vector<std::string>{"done", "error"}));
  EXPECT_EQ(events[0].payload, Json::object());
  EXPECT_EQ(events[1].payload, (Json{{"message", "render page 0: broken"}}));
}

TEST(pipeline_events, APageIsStoredUnderItsGenerationAndSentWithItsUrl) {
  host::Host host;
  uint64_t generation = pagestore::begin({}, 1.5f);
  pdf::PageImage page{{0x89, 'P', 'N', 'G'}, "text", {{"Abstract", 0.1f, 0.2f, 0.3f, 0.05f}}, 3, 918, 1188};
  emit_page(host.app(), generation, page, 60);
  auto events = host.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "page");
  const Json& p = events[0].payload;
  EXPECT_EQ(p["url"], "vtpage://localhost/" + std::to_string(generation) + "/3.png");
  EXPECT_EQ(p["page"], 3);
  EXPECT_EQ(p["total"], 60);
  EXPECT_EQ(p["width"], 918);
  EXPECT_EQ(p["height"], 1188);
  EXPECT_EQ(p["runs"], Json::parse(R"([{"l":0.1,"t":0.2,"w":0.3,"h":0.05,"text":"Abstract"}])"));
}

TEST(pipeline_events, DoctextJoinsThePageTextsByABlankLine) {
  host::Host host;
  std::vector<pdf::PageImage> pages(3);
  pages[0].text = "one";
  pages[2].text = "three";
  emit_doctext(host.app(), pages);
  ASSERT_EQ(host.events().size(), 1u);
  EXPECT_EQ(host.events()[0].payload, (Json{{"text", "one\n\n\n\nthree"}}));
}

}  // namespace
}  // namespace vantorel::pipeline
