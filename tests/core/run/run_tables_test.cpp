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
    EXPECT_GE(n, 12u);
  }
};

TEST_F(analysis_run_tables, BoxesCuttingTheLastColumnAndRowAreFittedToEachTable) {
  // Each box stays below the caption and ends inside the last column, above the last row.
  test::ModelStandin s({{"models", {"gemma4:12b"}},
                        {"chat", {test::locate_rule(1, {265, 290, 375, 640}), test::locate_rule(2, {150, 370, 232, 570})}},
                        {"default", {{"json", json::object()}}}});
  auto run = test::analyse(*bytes_, *pages_, {}, {.tables = true, .locate_tables = true}, test::standin_config(s));
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_TRUE(test::has_status(run.events, "Finding the tables on their pages…"));

  const auto seats = test::payloads(run.events, "tableSeat");
  ASSERT_EQ(seats.size(), 2u) << "the other tables' answers have no box";
  EXPECT_EQ(seats[0]["number"], 1);
  EXPECT_EQ(seats[1]["number"], 2);
  // Page 1: caption to 0.2564, rows from 0.2727 to 0.3935, notes to 0.4267, then a paragraph at 0.448.
  expect_holds(seats[0], 1, 0.27f, 0.394f);
  EXPECT_GT(seats[0]["t"].get<float>(), 0.2564f);
  EXPECT_LT(seats[0]["t"].get<float>() + seats[0]["h"].get<float>(), 0.448f);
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
  ASSERT_EQ(asked.size(), 6u) << "one request per numbered table";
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

// Pixel rows or columns of a band cut from page fractions a to b of n pixels.
int pixels(float a, float b, float n) {
  return static_cast<int>(std::min(b * n, n)) - static_cast<int>(std::max(a * n, 0.0f));
}

TEST_F(analysis_run_tables, CaptionsStayOutAndALongTableIsFollowedOverleaf) {
  const json grey_bar = {{"contains", "split by a grey bar"}, {"image", true}};
  for (const json& same : {json(true), json(false), json("true")}) {
    SCOPED_TRACE(same.dump());
    json stitched = grey_bar;
    stitched["json"] = {{"same_table", same}};
    // Table 1's box takes in its two-line caption and the paragraph's last line above it;
    // Table 5's is the box of Table 6, under Table 5's rows.
    test::ModelStandin s({{"models", {"gemma4:12b"}},
                          {"chat",
                           {test::locate_rule(1, {200, 110, 395, 890}), test::locate_rule(4, {150, 340, 910, 660}),
                            test::locate_rule(5, {265, 355, 330, 645}), stitched}},
                          {"default", {{"json", json::object()}}}});
    auto run = test::analyse(*bytes_, *pages_, {}, {.tables = true, .locate_tables = true}, test::standin_config(s));
    ASSERT_TRUE(run.outcome) << run.outcome.error();
    const auto seats = test::payloads(run.events, "tableSeat");
    ASSERT_EQ(seats.size(), 3u);
    EXPECT_EQ(seats[0]["number"], 1);
    EXPECT_EQ(seats[1]["number"], 4);
    EXPECT_EQ(seats[2]["number"], 5);

    expect_holds(seats[0], 1, 0.27f, 0.394f);
    EXPECT_GT(seats[0]["t"].get<float>(), 0.2564f) << "below the caption's second line";

    // Table 4: rows to the foot of page 3, then under "Table 4 (continued)" (to 0.0982) on page 4.
    const Json& four = seats[1];
    expect_holds(four, 3, 0.155f, 0.90f);
    const auto& pieces = four["continued"];
    if (same != json(true)) {
      EXPECT_EQ(pieces, Json::array());
    } else {
      ASSERT_EQ(pieces.size(), 1u);
      EXPECT_EQ(pieces[0]["page"], 4);
      expect_holds(pieces[0], 4, 0.1027f, 0.3557f);
      EXPECT_GT(pieces[0]["t"].get<float>(), 0.0982f);
      EXPECT_LT(pieces[0]["t"].get<float>() + pieces[0]["h"].get<float>(), 0.3791f);
    }

    // Table 5's own rows (0.156 to 0.2158), above Table 6's caption at 0.2439.
    expect_holds(seats[2], 5, 0.156f, 0.216f);
    EXPECT_LT(seats[2]["t"].get<float>() + seats[2]["h"].get<float>(), 0.2439f);

    std::vector<json> asked;
    for (const auto& r : s.requests())
      if (r["body"]["messages"][0]["content"].get<std::string>().find("split by a grey bar") != std::string::npos)
        asked.push_back(r);
    ASSERT_EQ(asked.size(), 1u) << "one same-table question, for Table 4";
    EXPECT_EQ(asked[0]["body"]["options"]["temperature"], 0.0);
    const auto png = util::base64_decode(asked[0]["body"]["messages"][0]["images"][0].get<std::string>());
    ASSERT_TRUE(png);
    const auto image = util::png_decode_rgba(*png);
    ASSERT_TRUE(image);
    if (pieces.empty()) continue;
    // The bottom 0.22 of the page of the table at most, over the top 0.3 of the rows overleaf.
    const float l = four["l"].get<float>(), t = four["t"].get<float>();
    const float r = l + four["w"].get<float>(), b = t + four["h"].get<float>();
    const Json& p = pieces[0];
    const float pl = p["l"].get<float>(), pt = p["t"].get<float>();
    const float pb = pt + p["h"].get<float>();
    const int upper_h = pixels(std::max(t, b - 0.22f), b, 1403);
    const int lower_h = pixels(pt, std::min(pb, pt + 0.3f), 1403);
    const int width = std::max(pixels(l, r, 992), pixels(pl, pl + p["w"].get<float>(), 992));
    EXPECT_NEAR(static_cast<int>(image->width), width, 1);
    EXPECT_NEAR(static_cast<int>(image->height), upper_h + lower_h + 24, 1);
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
    EXPECT_EQ(tables, 6u);
  }
  EXPECT_FALSE(empty.requests().empty()) << "the second run asked the stand-in";
}

}  // namespace
}  // namespace vantorel::analysis
