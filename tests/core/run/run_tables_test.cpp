// The tables stage of whole runs on tables.pdf: the vision model's boxes for Tables 1 and 2
// fitted to the page text and sent as "tableSeat"; without a model the reading view's
// boxes stay and the run still ends with "done".
#include <gtest/gtest.h>

#include <map>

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
  ASSERT_EQ(asked.size(), 7u) << "one request per numbered table";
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

// The layout reading, the stand-in holding the text model but not the OCR model.
class TableLayoutRun : public analysis_run_tables {
 protected:
  static constexpr const char* kAsk = "Below are the lines of ONE table";

  static test::Analysed run(const test::ModelStandin& s) {
    return test::analyse(*bytes_, *pages_, {}, {.tables = true, .locate_tables = true, .read_tables = true},
                         test::standin_config(s));
  }

  // The layout prompts sent, in order.
  static std::vector<std::string> asked(const test::ModelStandin& s) {
    std::vector<std::string> out;
    for (const auto& r : s.requests()) {
      if (r["path"] != "/api/chat") continue;
      const std::string text = r["body"]["messages"][0]["content"];
      if (text.starts_with(kAsk)) out.push_back(text);
    }
    return out;
  }

  // Each table's reading by number; one event per table.
  static std::map<uint32_t, Json> readings(const std::vector<host::Event>& events) {
    std::map<uint32_t, Json> out;
    for (const auto& t : test::payloads(events, "table")) {
      const auto n = t["number"].get<uint32_t>();
      EXPECT_FALSE(out.contains(n)) << "a second event for Table " << n;
      out[n] = t["typeset"];
    }
    return out;
  }
};

// The cell texts of a reading, rows joined by " | ".
std::vector<std::string> cell_texts(const Json& typeset) {
  std::vector<std::string> out;
  for (const auto& row : typeset["rows"]) {
    std::string r;
    for (const auto& cell : row) {
      if (!r.empty()) r += " | ";
      for (const auto& seg : cell.value("segs", Json::array())) r += seg["text"].get<std::string>();
    }
    out.push_back(r);
  }
  return out;
}

TEST_F(TableLayoutRun, TablesAreLaidOutFromThePdfPhrasesWithOneRetry) {
  const json same_table = {{"contains", "split by a grey bar"}, {"image", true}, {"json", {{"same_table", true}}}};
  const json table1 = {{"column_starts", {303, 437, 536, 665}}, {"header_lines", 2}, {"notes_from", 8}};
  const json table2 = {{"column_starts", {377, 469, 556}}, {"header_lines", 1}};
  const json table3 = {{"column_starts", {396, 527, 595}}, {"header_lines", 1}};
  test::ModelStandin s(
      {{"models", {"gemma4:12b"}},
       {"chat",
        {test::locate_rule(1, {265, 290, 375, 640}), test::locate_rule(2, {150, 370, 232, 570}), test::locate_rule(3, {352, 390, 436, 610}),
         test::locate_rule(4, {150, 340, 910, 660}), same_table,
         {{"contains", "\"Female sexa\""}, {"json", table1}},
         {{"contains", "\"Headache\""}, {"times", 1}, {"json", {{"header_lines", 1}}}},
         {{"contains", "\"Headache\""}, {"json", table2}},
         {{"contains", "\"Spring\""}, {"json", table3}}}},
       {"default", {{"json", json::object()}}}});
  auto got = run(s);
  ASSERT_TRUE(got.outcome) << got.outcome.error();
  const auto read = readings(got.events);
  EXPECT_EQ(std::ranges::count_if(read, [](const auto& r) { return r.first == 4; }), 0)
      << "Table 4 runs overleaf";
  ASSERT_EQ(read.size(), 6u);

  // Table 1, ruled: a heading over the two arms, a raised mark, an indented sub-row, two notes.
  const Json& one = read.at(1);
  ASSERT_FALSE(one.is_null());
  EXPECT_EQ(one["columns"], 4);
  EXPECT_EQ(one["headerRows"], 2);
  EXPECT_EQ(one["rows"][0], Json::parse(R"([{}, {"segs": [{"text": "Treatment arm"}], "span": 2}, {}])"));
  EXPECT_EQ(one["rows"][3][0], Json::parse(R"({"segs": [{"text": "Female sex"}, {"sup": true, "text": "a"}]})"));
  EXPECT_EQ(one["rows"][5][0], Json::parse(R"({"indent": 2, "segs": [{"text": "Obese"}]})"));
  EXPECT_EQ(one["notes"], Json::parse(R"([[{"sup": true, "text": "a"}, {"text": "Adjusted for age and sex."}],
                                          [{"text": "Abbreviations: BMI, body mass index."}]])"));
  EXPECT_EQ(cell_texts(one)[2], "Age, years | 52.1 ± 9.3 | 51.4 ± 10.2 | 0.41");

  // Table 2, unruled, read on the second attempt.
  const Json& two = read.at(2);
  ASSERT_FALSE(two.is_null());
  EXPECT_EQ(two["headerRows"], 1);
  EXPECT_EQ(cell_texts(two), (std::vector<std::string>{
                                 "Event | Placebo | Active", "Headache | 12 (40.0) | 14 (46.7)",
                                 "Nausea | 5 (16.7) | 9 (30.0)", "Dizziness | 3 (10.0) | 4 (13.3)",
                                 "Fatigue | 8 (26.7) | 7 (23.3)", "Rash | 1 (3.3) | 2 (6.7)"}));

  // Table 3 is fully gridded: its rules are no glyph-sized marks, so it reaches the model.
  ASSERT_FALSE(read.at(3).is_null());
  EXPECT_EQ(cell_texts(read.at(3)).back(), "Winter | 9 | 8");
  // Tables 5 and 6 get answers without starts; Table 7's drawn ticks keep it from the model.
  EXPECT_TRUE(read.at(5).is_null());
  EXPECT_TRUE(read.at(6).is_null());
  EXPECT_TRUE(read.at(7).is_null());

  const auto prompts = asked(s);
  const std::string again = "\n\nYour previous answer was rejected: no column_starts. Answer again.";
  auto count = [&](const std::string& piece) {
    return std::ranges::count_if(prompts, [&](const std::string& p) { return p.find(piece) != std::string::npos; });
  };
  EXPECT_EQ(prompts.size(), 8u);
  EXPECT_EQ(count("\"Female sexa\""), 1);
  EXPECT_EQ(count("\"Spring\""), 1);
  ASSERT_EQ(count("\"Headache\""), 2);
  const auto first = std::ranges::find_if(prompts, [](const std::string& p) { return p.find("\"Headache\"") != p.npos; });
  EXPECT_EQ(*(first + 1), *first + again);
  EXPECT_EQ(count("\"Blood pressure\" @"), 0) << "Table 7";
  EXPECT_EQ(count("\"Harrowgate\""), 0) << "Table 4";
}

TEST_F(TableLayoutRun, ATableReadByTheOcrModelIsNotLaidOutAgain) {
  test::ModelStandin s(
      {{"models", {"gemma4:12b", "glm-ocr:q8_0"}},
       {"chat",
        {{{"model", "glm-ocr:q8_0"}, {"image", true}, {"times", 1}, {"reply", test::kTable1Ocr}},
         test::locate_rule(1, {265, 290, 375, 640}),
         {{"contains", "\"Female sexa\""},
          {"json", {{"column_starts", {303, 437, 536, 665}}, {"header_lines", 2}, {"notes_from", 8}}}}}},
       {"default", {{"json", json::object()}}}});
  auto got = run(s);
  ASSERT_TRUE(got.outcome) << got.outcome.error();
  const auto read = readings(got.events);  // one event per table
  ASSERT_TRUE(read.contains(1));
  ASSERT_FALSE(read.at(1).is_null());
  EXPECT_EQ(read.at(1)["rows"][5][0], Json::parse(R"({"indent": 1, "segs": [{"text": "Obese"}]})"))
      << "the OCR reading's single indent level";
  const auto prompts = asked(s);
  EXPECT_EQ(std::ranges::count_if(prompts, [](const std::string& p) { return p.find("\"Female sexa\"") != p.npos; }), 0);
  EXPECT_FALSE(prompts.empty()) << "the other tables are still laid out";
}

TEST_F(TableLayoutRun, AFailingModelGivesTwoRequestsPerTableSentAndNoReading) {
  test::ModelStandin s({{"models", {"gemma4:12b"}}, {"default", {{"status", 500}}}});
  auto got = run(s);
  ASSERT_TRUE(got.outcome) << got.outcome.error();
  const auto read = readings(got.events);
  EXPECT_EQ(read.size(), 7u) << "nothing was located, so no table runs overleaf";
  for (const auto& [n, typeset] : read) EXPECT_TRUE(typeset.is_null()) << "Table " << n;

  const auto prompts = asked(s);
  ASSERT_FALSE(prompts.empty());
  ASSERT_EQ(prompts.size() % 2, 0u);
  for (size_t i = 0; i < prompts.size(); i += 2)
    EXPECT_EQ(prompts[i + 1],
              prompts[i] + "\n\nYour previous answer was rejected: it was not in the JSON shape asked for. Answer again.");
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
    EXPECT_EQ(tables, 7u);
    const auto read = test::payloads(events, "table");
    EXPECT_EQ(read.size(), 7u) << "every table is considered by the layout reading";
    for (const auto& t : read) EXPECT_TRUE(t["typeset"].is_null()) << t.dump();
  }
  EXPECT_FALSE(empty.requests().empty()) << "the second run asked the stand-in";
}

}  // namespace
}  // namespace vantorel::analysis
