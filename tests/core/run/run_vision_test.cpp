// The vision path: a manuscript without a text layer is read page by page by the page
// map; only counts and a figure and table cross-check come of it.
#include <gtest/gtest.h>

#include "run_support.h"

namespace vantorel::analysis {
namespace {

using namespace std::chrono_literals;

// The status line expected once the pipeline finds no readable text layer; the first test matches
// it as event 7.
const char* kNoTextLayer = "No readable text layer — using the vision model…";

// Runs the whole call through a host on the fixture without a text layer. It checks the full event
// order, the status lines of the two page passes, and that counts and crosscheck each come once,
// in that order, before done.
TEST(analysis_run_vision, ThePipelineSendsOneCountsAndOneCrosscheck) {
  host::Host host;
  Json args{{"pdf", test::fixture_bytes("no-text.pdf")}, {"name", "no-text.pdf"}, {"scale", 0.5}, {"toc", true}};
  ASSERT_TRUE(host.call("analyze_manuscript", args));
  // An empty result means no terminal event came within 60 seconds. The assertion on the next line
  // stops the test before that result is dereferenced.
  auto events = host.wait_terminal(60s);
  ASSERT_TRUE(events);
  EXPECT_EQ(test::names(*events), (std::vector<std::string>{"stage", "status", "doctext", "page", "doctext", "stage",
                                                            "status", "status", "status", "status", "counts",
                                                            "crosscheck", "done"}));
  // Index 5 is the second "stage" event of the list above, and indices 6 to 9 are the four
  // statuses that follow it.
  EXPECT_EQ((*events)[5].payload["id"], "structure");
  EXPECT_EQ((*events)[6].payload["text"], "Reading the manuscript structure…");
  EXPECT_EQ((*events)[7].payload["text"], kNoTextLayer);
  EXPECT_EQ((*events)[8].payload["text"], "Reading page 1 of 1 (pass 1/2)…") << "no model here: both passes fail";
  EXPECT_EQ((*events)[9].payload["text"], "Reading page 1 of 1 (pass 2/2)…");

  // With no pass read, counts has no keywords and a single tile, keywords, marked unavailable with
  // its reason and note.
  const Json& counts = (*events)[10].payload;
  EXPECT_EQ(counts["authorsPending"], false);
  EXPECT_EQ(counts["keywords"], Json::array());
  EXPECT_EQ(counts["tiles"], Json::parse(R"({"keywords":{"state":"unavailable","reason":"keywords.not-read",
                                            "note":"The keywords were not read, so whether a keyword list is printed is not known."}})"));
  // Every part of the crosscheck is reported unread. The affiliations and abstract checks are left
  // out as keys altogether, not written as null.
  const Json& check = (*events)[11].payload;
  EXPECT_EQ(check["references"]["available"], false);
  EXPECT_EQ(check["references"]["total"], 0);
  EXPECT_EQ(check["authors"], Json::parse(R"({"available":false,"authors":[],"affiliations":[],"verified":false})"));
  EXPECT_TRUE(check["numbersChecked"].is_null());
  EXPECT_FALSE(check.contains("affiliationsCheck"));
  EXPECT_FALSE(check.contains("abstractCheck"));
}

// A page map standing in for the vision model: it reports as the real one does.
Readers mapping(std::function<Result<docmap::DocMap>(Observer&)> answer) {
  // Only page_map is set, so the test drives the vision path through a scripted reader.
  Readers r;
  // The lambda ignores the rendered pages and the model config and passes the observer on, so the
  // script decides what is reported and returned. answer is captured by value so it outlives the
  // call to mapping.
  r.page_map = [answer](const std::vector<pdf::PageImage>&, const llm::VlmConfig&, Observer& o) { return answer(o); };
  return r;
}

TEST(analysis_run_vision, TheMapGivesTitleCountsAndHeadings) {
  const auto bytes = test::fixture_bytes("no-text.pdf");
  const auto pages = test::rendered(bytes);
  // The script below reports page 1 of 1, which holds only for this one-page fixture.
  ASSERT_EQ(pages.size(), 1u);
  auto readers = mapping([](Observer& o) -> Result<docmap::DocMap> {
    o.status("Reading page 1 of 1 (pass 1/2)…");
    // Only the label of this section is checked below.
    types::Section methods{"Methods", 1, {}, {}, 0.5f, 0, "", ""};
    // Reporting the section through the observer yields the "section" event at index 4, ahead of
    // counts.
    o.section(methods);
    // Of these Counts, the checks below read 12 back as references and 4 as authors.
    return docmap::DocMap{"A scanned trial", {methods}, "We scanned it.", "Body words here.",
                          structure::Counts{3, 3, 12, 2, 1, 1, 4}};
  });
  auto run = test::analyse(bytes, pages, readers, RunOptions{.outline = true, .tables = true});
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  // Three statuses come before the section, and the last of them is the one the script sends.
  EXPECT_EQ(test::names(run.events),
            (std::vector<std::string>{"stage", "status", "status", "status", "section", "counts", "crosscheck"}));

  const Json& counts = run.events[5].payload;
  EXPECT_EQ(counts["title"], "A scanned trial");
  EXPECT_EQ(counts["references"], 12);
  EXPECT_EQ(counts["authors"], 4);
  EXPECT_EQ(counts["authorsPending"], false);
  EXPECT_EQ(counts["abstractText"], "We scanned it.");
  EXPECT_EQ(counts["tiles"].size(), 1u);

  const RunOutcome& out = *run.outcome;
  EXPECT_EQ(out.title, "A scanned trial");
  ASSERT_EQ(out.sections.size(), 1u);
  EXPECT_EQ(out.sections[0].label, "Methods");
  // The stamp records that the structure came from the vision path.
  EXPECT_EQ(out.stamp.structure, "vision");
  EXPECT_TRUE(out.ledger.empty());
  EXPECT_FALSE(out.article);
}

TEST(analysis_run_vision, AMapErrorEndsTheRunWithError) {
  const auto bytes = test::fixture_bytes("no-text.pdf");
  const auto pages = test::rendered(bytes);
  // The map fails outright, and its message must reach the error event word for word.
  auto readers = mapping([](Observer&) -> Result<docmap::DocMap> { return fail("page map: the model is gone"); });

  host::Host host;
  // guarded runs the body and turns a failed Status into the final error event checked below.
  pipeline::guarded(host.app(), [&]() -> Status {
    pipeline::Window window(host.app());
    auto outcome = run(bytes, pages, 1, 1, llm::VlmConfig{}, RunOptions{}, window, readers);
    // The error is passed on unchanged so guarded sees the map's own message.
    if (!outcome) return fail(outcome.error());
    return {};
  });
  auto events = host.events();
  // After the map fails, no counts or crosscheck are sent; the error follows the two statuses.
  EXPECT_EQ(test::names(events), (std::vector<std::string>{"stage", "status", "status", "error"}));
  EXPECT_EQ(events.back().payload, (Json{{"message", "page map: the model is gone"}}));
}

}  // namespace
}  // namespace vantorel::analysis
