// The tables stage of whole runs on tables.pdf: the vision model's boxes for Tables 1 and 2
// fitted to the page text and sent as "tableSeat"; without a model the reading view's
// boxes stay and the run still ends with "done".
#include <gtest/gtest.h>

#include "loopback.h"
#include "run_support.h"
#include "util/base64.h"
#include "util/png.h"

namespace vantorel::analysis {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class analysis_run_tables : public test::RenderedSuite<analysis_run_tables> {
 public:
  static constexpr const char* kFixture = "tables.pdf";

 protected:
  static json locate(uint32_t number, const json& box) {
    return {{"contains", "Where is the body of Table " + std::to_string(number) + " on this page"},
            {"image", true},
            {"json", {{"present", true}, {"box_2d", box}}}};
  }

  // Every word whose top lies in [top, bottom) inside the seat's box.
  static void expect_holds(const Json& seat, uint32_t page, float top, float bottom) {
    const float l = seat["l"].get<float>(), t = seat["t"].get<float>();
    const float r = l + seat["w"].get<float>(), b = t + seat["h"].get<float>();
    const auto runs = pdf::word_runs(*bytes_, page);
    ASSERT_TRUE(runs);
    size_t n = 0;
    for (const auto& w : *runs) {
      if (!(w.t >= top && w.t < bottom)) continue;
      ++n;
      SCOPED_TRACE(w.text);
      EXPECT_TRUE(w.l >= l && w.l + w.w <= r && w.t >= t && w.t + w.h <= b);
    }
    EXPECT_GT(n, 20u);
  }
};

TEST_F(analysis_run_tables, BoxesCuttingTheLastColumnAndRowAreFittedToEachTable) {
  // Each box stays below the caption and ends inside the last column, above the last row.
  test::ModelStandin s({{"models", {"gemma4:12b"}},
                        {"chat", {locate(1, {250, 290, 360, 640}), locate(2, {150, 370, 232, 570})}},
                        {"default", {{"json", json::object()}}}});
  auto run = test::analyse(*bytes_, *pages_, {}, {.tables = true, .locate_tables = true}, test::standin_config(s));
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_TRUE(test::has_status(run.events, "Finding the tables on their pages…"));

  const auto seats = test::payloads(run.events, "tableSeat");
  ASSERT_EQ(seats.size(), 2u) << "Table 3's answer has no box";
  EXPECT_EQ(seats[0]["number"], 1);
  EXPECT_EQ(seats[1]["number"], 2);
  // Page 1: caption to 0.2403, rows from 0.2566 to 0.3775, notes to 0.4106, then a paragraph at 0.4319.
  expect_holds(seats[0], 1, 0.25f, 0.38f);
  EXPECT_GT(seats[0]["t"].get<float>(), 0.2403f);
  EXPECT_LT(seats[0]["t"].get<float>() + seats[0]["h"].get<float>(), 0.4319f);
  // Page 2: caption to 0.1444, rows from 0.1559 to 0.2504, then a paragraph at 0.2711.
  expect_holds(seats[1], 2, 0.155f, 0.251f);
  EXPECT_GT(seats[1]["t"].get<float>(), 0.1444f);
  EXPECT_LT(seats[1]["t"].get<float>() + seats[1]["h"].get<float>(), 0.2711f);
  for (const auto& seat : seats) {
    EXPECT_EQ(seat["absent"], false);
    EXPECT_EQ(seat["continued"], Json::array());
  }

  std::vector<json> asked;
  for (const auto& r : s.requests()) {
    const auto& message = r["body"]["messages"][0];
    if (message["content"].get<std::string>().find("Where is the body of Table") != std::string::npos)
      asked.push_back(r);
  }
  ASSERT_EQ(asked.size(), 3u) << "one request per numbered table";
  for (const auto& r : asked) {
    EXPECT_EQ(r["body"]["options"]["temperature"], 0.0);
    const auto png = util::base64_decode(r["body"]["messages"][0]["images"][0].get<std::string>());
    ASSERT_TRUE(png);
    const auto image = util::png_decode_rgba(*png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 992u) << "an A4 page at 5/3 pixels per point";
    EXPECT_EQ(image->height, 1403u);
  }
}

// The pipeline's run, the model server at `url` (empty: none).
std::vector<host::Event> pipeline_run(const std::string& url) {
  llm::set_server_url(url);
  host::Host host;
  Json args{{"pdf", test::fixture_bytes("tables.pdf")}, {"name", "tables.pdf"}, {"scale", 0.5}, {"toc", false}};
  EXPECT_TRUE(host.call("analyze_manuscript", args));
  auto events = host.wait_terminal(60s);
  llm::set_server_url("");
  EXPECT_TRUE(events) << "no terminal event";
  return events.value_or(std::vector<host::Event>{});
}

TEST(analysis_run_tables_without_model, TheTablesKeepTheirBoxesAndTheRunIsDone) {
  test::ModelStandin empty(json{{"models", json::array()}});
  for (const std::string& url : {std::string(), empty.url()}) {
    SCOPED_TRACE(url.empty() ? "no server" : "no model");
    const auto events = pipeline_run(url);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "done");
    EXPECT_TRUE(test::payloads(events, "tableSeat").empty());
    EXPECT_TRUE(test::has_status(events, "Finding the tables on their pages…"));
    const auto articles = test::payloads(events, "article");
    ASSERT_FALSE(articles.empty());
    size_t tables = 0;
    for (const auto& d : articles.back()["displayItems"]) {
      if (d["kind"] != "table") continue;
      ++tables;
      EXPECT_EQ(d.value("absent", false), false);
    }
    EXPECT_EQ(tables, 3u);
  }
  EXPECT_FALSE(empty.requests().empty()) << "the second run asked the stand-in";
}

}  // namespace
}  // namespace vantorel::analysis
