// The model readings that steer the text path, with doubles standing in for the model: a
// disagreeing abstract check, and the vision reading of a near-empty first page.
#include <gtest/gtest.h>

#include "run_support.h"
#include "util/png.h"

namespace vantorel::analysis {
namespace {

struct Seen {
  size_t abstract_runs = 0;
  uint32_t cover_width = 0;
};

Readers doubles(Seen& seen) {
  Readers r;
  r.abstract_check = [&seen](const llm::VlmConfig&, const pages::Runs& runs,
                             std::string_view) -> std::optional<abstract_llm::Checked> {
    seen.abstract_runs = runs.size();
    return abstract_llm::Checked{crosscheck::AbstractCheck{0, 4, true, false, false}, "Lines of seventy-five."};
  };
  r.cover_page = [&seen](const llm::VlmConfig&, const pdf::Bytes& png) -> std::optional<em_cover::Reading> {
    auto image = util::png_decode_rgba(png);
    seen.cover_width = image ? image->width : 0;
    authors::AuthorUsage card;
    card.authors = {{"Ada Byron", {}, std::nullopt, true}, {"Carl Friedrich", {}, std::nullopt, false}};
    card.affiliations = {"Field Office, Northland"};
    card.available = true;
    return em_cover::Reading{"Seventy-five lines", card};
  };
  return r;
}

// 60 pages of one short line each: a text layer of 240 words and a first page of 23 bytes.
class analysis_run_readers : public test::RenderedSuite<analysis_run_readers> {
 public:
  static constexpr const char* kFixture = "intake-75pages.pdf";
};

TEST_F(analysis_run_readers, TheCoverPageIsReadFromARenderAtThreeTimesAndItsAuthorsTakeTheCard) {
  ASSERT_EQ(pages_->size(), 60u);
  Seen seen;
  auto run = test::analyse(*bytes_, *pages_, doubles(seen));
  ASSERT_TRUE(run.outcome) << run.outcome.error();

  auto cover = std::ranges::find_if(run.events, [](const host::Event& e) {
    return e.name == "status" && e.payload["text"] == "Reading the cover page…";
  });
  ASSERT_NE(cover, run.events.end());
  EXPECT_EQ((cover - 1)->payload["text"], "Reading the authors from the title page…");
  EXPECT_EQ((cover + 1)->name, "crosscheck");
  // Rendered at 3.0 for the model, not taken from the page images at 0.5.
  auto at_three = pdf::render_page_png(*bytes_, 1, 3.0f);
  ASSERT_TRUE(at_three) << at_three.error();
  EXPECT_EQ(seen.cover_width, util::png_decode_rgba(*at_three)->width);
  EXPECT_GT(seen.cover_width, pages_->front().width * 5);

  const Json& record = (cover + 1)->payload;
  ASSERT_EQ(record["authors"]["authors"].size(), 2u);
  // The one listed affiliation goes to every author.
  EXPECT_EQ(record["authors"]["authors"][1]["affiliations"], Json::array({"Field Office, Northland"}));
  EXPECT_FALSE(record.contains("affiliationsCheck"));
  const Json& counts = (cover + 2)->payload;
  EXPECT_EQ(counts["authors"], 2);
  EXPECT_EQ(counts["title"], "Line 1 of seventy-five.");  // the structure's own title stands over the cover's
}

TEST_F(analysis_run_readers, TheAbstractCheckSeesTheRunsAndRidesOnTheNextCrosscheck) {
  Seen seen;
  auto run = test::analyse(*bytes_, *pages_, doubles(seen));
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_EQ(seen.abstract_runs, 60u);
  auto checks = test::payloads(run.events, "crosscheck");
  ASSERT_GE(checks.size(), 2u);
  EXPECT_FALSE(checks[0].contains("abstractCheck"));
  EXPECT_EQ(checks[1]["abstractCheck"], Json::parse(R"({"nativeWords":0,"modelWords":4,"found":true,"agreed":false})"));
}

}  // namespace
}  // namespace vantorel::analysis
