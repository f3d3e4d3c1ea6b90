// The whole analysis with the outline option on a two-column article whose "3." heading
// the text-layer reader misses: the vision model, answering from our stand-in server,
// gets it back from the page image.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../run/run_support.h"
#include "loopback.h"
#include "structure/toc_vision.h"
#include "util/base64.h"
#include "util/png.h"

namespace vantorel::toc_vision {
namespace {

constexpr const char* kModel = "gemma4:12b";
constexpr const char* kMissed = "3. Results of the trial";

TEST(TocVisionRun, TheMissedNumberedHeadingIsRecoveredFromItsPage) {
  // Every page gets the same answer; only the page that prints the heading keeps it.
  const nlohmann::json rules = {
      {"models", {kModel}},
      {"chat",
       {{{"contains", "List ONLY the section and subsection HEADINGS"},
         {"image", true},
         {"json", {{"headings", {kMissed, "Discussion and conclusion"}}}}}}},
      {"default", {{"status", 500}}}};
  test::ModelStandin standin(rules);
  llm::VlmConfig cfg;
  cfg.url = standin.url();
  cfg.model = kModel;

  const auto bytes = test::fixture_bytes("article-2col-gap.pdf");
  const auto pages = test::rendered(bytes);
  ASSERT_FALSE(pages.empty());
  host::Host host;
  pipeline::Window window(host.app());
  const auto n = static_cast<uint16_t>(pages.size());
  auto outcome = analysis::run(bytes, pages, n, n, cfg, analysis::RunOptions{.outline = true}, window);
  ASSERT_TRUE(outcome) << outcome.error();
  const auto events = host.events();

  // Pages 2 and 3 lie in the gap from "2." to "4.", page 4 just before the references.
  for (size_t k = 1; k <= 3; ++k)
    EXPECT_TRUE(test::has_status(events, fmt::format("Double-checking section headings ({} of 3)…", k))) << k;
  EXPECT_TRUE(test::has_status(events, "Recovered 1 missed heading(s) from the page images…"));

  // Each page goes out rendered afresh at 1.5, three times the stored half-scale image.
  std::vector<nlohmann::json> vision;
  for (const auto& r : standin.requests())
    if (r["path"] == "/api/chat" && r["body"]["messages"][0].contains("images")) vision.push_back(r["body"]);
  ASSERT_EQ(vision.size(), 3u);
  const auto png = util::base64_decode(vision[0]["messages"][0]["images"][0].get<std::string>());
  ASSERT_TRUE(png);
  const auto image = util::png_decode_rgba(*png);
  ASSERT_TRUE(image);
  EXPECT_NEAR(image->width, pages[1].width * 3.0, 3.0);
  EXPECT_EQ(vision[0]["options"]["temperature"], 0.0);

  // The final list holds it among the sections of its page, the first column of page 3.
  const auto lists = test::payloads(events, "sections");
  ASSERT_EQ(lists.size(), 1u);
  const auto& sections = lists[0]["sections"];
  std::vector<std::string> labels;
  for (const auto& s : sections) labels.push_back(strip_enumerator(s["label"].get<std::string>()));
  const auto at = static_cast<size_t>(std::ranges::find(labels, "Results of the trial") - labels.begin());
  ASSERT_LT(at, labels.size());
  EXPECT_EQ(sections[at]["page"], 3);
  EXPECT_FLOAT_EQ(sections[at]["confidence"].get<float>(), 0.7f);
  for (size_t i = 0; i < sections.size(); ++i)
    EXPECT_TRUE(i < at ? sections[i]["page"] <= 3 : sections[i]["page"] >= 3) << labels[i];
  EXPECT_EQ(std::ranges::count(labels, "Discussion and conclusion"), 0);
}

}  // namespace
}  // namespace vantorel::toc_vision
