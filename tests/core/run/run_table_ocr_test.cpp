// The OCR reading in whole runs on tables.pdf: one request to the OCR model for each table
// with a box, for all its pieces at once; none without that model on the server; replies
// written for Tables 1, 2 and 4 accepted and typeset from the PDF words, or refused.
#include <gtest/gtest.h>

#include <map>

#include "fixtures.h"
#include "loopback.h"
#include "run_support.h"
#include "util/base64.h"
#include "util/png.h"
#include "util/unicode.h"

namespace vantorel::analysis {
namespace {

using nlohmann::json;

constexpr const char* kOcrModel = "glm-ocr:q8_0";
// An A4 page at 25/9 pixels per point.
constexpr float kPageWidth = 1654, kPageHeight = 2339;

class TableOcrRun : public test::RenderedSuite<TableOcrRun> {
 public:
  static constexpr const char* kFixture = "tables.pdf";

 protected:
  // Tables 1, 2 and 4 placed by the vision model, Table 4 followed onto page 4.
  static json rules(json models) {
    const json ocr = {
        {"model", kOcrModel},
        {"image", true},
        {"reply", "<table><tr><th>Clinic</th><th>Total</th></tr><tr><td>Eastmoor</td><td>21</td></tr></table>"}};
    return {{"models", std::move(models)},
            {"chat",
             {ocr,
              test::locate_rule(1, {265, 290, 375, 640}),
              test::locate_rule(2, {150, 370, 232, 570}),
              test::locate_rule(4, {150, 340, 910, 660}),
              {{"contains", "split by a grey bar"}, {"image", true}, {"json", {{"same_table", true}}}}}},
            {"default", {{"json", json::object()}}}};
  }

  static test::Analysed analysed(const test::ModelStandin& s) {
    return test::analyse(*bytes_, *pages_, {}, {.tables = true, .locate_tables = true, .read_tables = true},
                         test::standin_config(s));
  }

  static std::vector<json> ocr_requests(const test::ModelStandin& s) {
    std::vector<json> out;
    for (const auto& r : s.requests())
      if (r["path"] == "/api/chat" && r["body"]["model"] == kOcrModel) out.push_back(r);
    return out;
  }

  static std::vector<json> show_requests(const test::ModelStandin& s) {
    std::vector<json> out;
    for (const auto& r : s.requests())
      if (r["path"] == "/api/show") out.push_back(r);
    return out;
  }
};

// Pixel rows or columns of a crop from page fractions a to b of n pixels.
int pixels(float a, float b, float n) {
  return static_cast<int>(std::min(b * n, n)) - static_cast<int>(std::max(a * n, 0.0f));
}

TEST_F(TableOcrRun, EachTableIsSentOnceWithAllItsPieces) {
  test::ModelStandin s(rules({"gemma4:12b", kOcrModel}));
  const auto run = analysed(s);
  ASSERT_TRUE(run.outcome) << run.outcome.error();

  const auto seats = test::payloads(run.events, "tableSeat");
  const auto four = std::ranges::find_if(seats, [](const Json& seat) { return seat["number"] == 4; });
  ASSERT_NE(four, seats.end());
  ASSERT_EQ((*four)["continued"].size(), 1u) << "Table 4 runs on to page 4";

  ASSERT_EQ(show_requests(s).size(), 1u);
  EXPECT_EQ(show_requests(s)[0]["body"]["model"], kOcrModel);
  const auto asked = ocr_requests(s);
  ASSERT_EQ(asked.size(), 7u) << "one request for each of Tables 1 to 7, in order";
  for (const auto& r : asked) {
    const auto& body = r["body"];
    EXPECT_FALSE(body.contains("format"));
    EXPECT_EQ(body["options"], (json{{"num_ctx", 16384}, {"num_predict", 8192}, {"temperature", 0.0}}));
    EXPECT_EQ(body["messages"][0]["content"], "Table Recognition:");
  }

  // Table 4: its crop on page 3 over its crop on page 4, 16 pixels between them.
  const auto png = util::base64_decode(asked[3]["body"]["messages"][0]["images"][0].get<std::string>());
  ASSERT_TRUE(png);
  const auto image = util::png_decode_rgba(*png);
  ASSERT_TRUE(image);
  const auto crop = [](const Json& b) {
    const float l = b["l"].get<float>(), t = b["t"].get<float>();
    return std::pair{pixels(l, l + b["w"].get<float>(), kPageWidth), pixels(t, t + b["h"].get<float>(), kPageHeight)};
  };
  const auto [w0, h0] = crop(*four);
  const auto [w1, h1] = crop((*four)["continued"][0]);
  EXPECT_NEAR(static_cast<int>(image->width), std::max(w0, w1), 1);
  EXPECT_NEAR(static_cast<int>(image->height), h0 + h1 + 16, 1);

  for (const auto& t : test::payloads(run.events, "table"))
    EXPECT_TRUE(t["typeset"].is_null()) << "a reply of two rows is no table";
}

TEST_F(TableOcrRun, NoOcrModelNoRequest) {
  test::ModelStandin s(rules({"gemma4:12b"}));
  const auto run = analysed(s);
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  ASSERT_FALSE(test::payloads(run.events, "tableSeat").empty()) << "the tables were located";
  const auto shows = show_requests(s);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0]["body"]["model"], kOcrModel);
  EXPECT_TRUE(ocr_requests(s).empty());
  for (const auto& t : test::payloads(run.events, "table")) EXPECT_TRUE(t["typeset"].is_null());
}


// Table 2 with "40.0" read without its decimal point.
constexpr const char* kTable2 =
    "<table><tr><td>Event</td><td>Placebo</td><td>Active</td></tr>"
    "<tr><td>Headache</td><td>12 (400)</td><td>14 (46.7)</td></tr>"
    "<tr><td>Nausea</td><td>5 (16.7)</td><td>9 (30.0)</td></tr>"
    "<tr><td>Dizziness</td><td>3 (10.0)</td><td>4 (13.3)</td></tr>"
    "<tr><td>Fatigue</td><td>8 (26.7)</td><td>7 (23.3)</td></tr>"
    "<tr><td>Rash</td><td>1 (3.3)</td><td>2 (6.7)</td></tr></table>";

// Table 4 as read from both pieces: its rows from the fixture's source, the page-3 foot line
// and the headings printed again on page 4 read as rows too.
std::string table4_html() {
  const std::string tex = test::fixture_text("src/tables.tex");
  const size_t from = tex.find("\\endlastfoot") + 12, to = tex.find("\\end{longtable}");
  std::string html = "<table><tr><td>Clinic</td><td>Placebo</td><td>Active</td><td>Total</td></tr>";
  for (const auto line : util::lines(std::string_view(tex).substr(from, to - from))) {
    const auto row = util::trim(line);
    if (row.empty()) continue;
    html += "<tr>";
    for (const auto cell : util::split_any(row.substr(0, row.find("\\\\")), "&"))
      html += "<td>" + std::string(util::trim(cell)) + "</td>";
    html += "</tr>";
    if (row.starts_with("Kirkby 4 "))
      html += "<tr><td colspan=\"4\">(continued on next page)</td></tr>"
              "<tr><td>Clinic</td><td>Placebo</td><td>Active</td><td>Total</td></tr>";
  }
  return html + "</table>";
}

// The plain text of each cell, rows joined by " | ".
std::vector<std::string> cell_texts(const Json& typeset) {
  std::vector<std::string> out;
  for (const auto& row : typeset["rows"]) {
    std::string r;
    for (const auto& cell : row) {
      if (&cell != &row.front()) r += " | ";
      for (const auto& seg : cell.value("segs", Json::array())) r += seg["text"].get<std::string>();
    }
    out.push_back(r);
  }
  return out;
}

using OcrTypesetRun = TableOcrRun;

TEST_F(OcrTypesetRun, OcrReadsTablesFixture) {
  auto r = rules({"gemma4:12b", kOcrModel});
  auto& chat = r["chat"];
  const auto reply = [](const std::string& html) {
    return json{{"model", kOcrModel}, {"image", true}, {"times", 1}, {"reply", html}};
  };
  // The tables are read in order; Table 3 gets the rules' own two-row reply.
  chat.insert(chat.begin(), {reply(test::kTable1Ocr), reply(kTable2), reply("<table><tr><td>x</td></tr></table>"), reply(table4_html())});
  test::ModelStandin s(r);
  const auto run = analysed(s);
  ASSERT_TRUE(run.outcome) << run.outcome.error();

  std::map<uint32_t, Json> read;
  for (const auto& t : test::payloads(run.events, "table"))
    if (!t["typeset"].is_null()) read[t["number"].get<uint32_t>()] = t["typeset"];
  ASSERT_TRUE(read.contains(1));
  const auto& one = read[1];
  EXPECT_EQ(one["columns"], 4);
  EXPECT_EQ(one["headerRows"], 2);
  EXPECT_EQ(cell_texts(one), (std::vector<std::string>{
                                 " | Treatment arm | ",
                                 "Characteristic | Placebo | Active | P value",
                                 "Age, years | 52.1 \u00B1 9.3 | 51.4 \u00B1 10.2 | 0.41",
                                 "Female sexa | 18 (60.0) | 17 (56.7) | 0.79",
                                 "BMI, kg/m2 | 27.3 \u00B1 4.1 | 26.9 \u00B1 3.8 | 0.66",
                                 "Obese | 9 (30.0) | 8 (26.7) | 0.77",
                                 "Current smoker | 6 (20.0) | 7 (23.3) | 0.75",
                             }));
  EXPECT_EQ(one["rows"][3][0]["segs"], (json{{{"text", "Female sex"}}, {{"text", "a"}, {"sup", true}}}));
  std::vector<int> indents;
  for (const auto& row : one["rows"]) indents.push_back(row[0].value("indent", 0));
  EXPECT_EQ(indents, (std::vector<int>{0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(one["notes"], (json{{{{"text", "a"}, {"sup", true}}, {{"text", " Adjusted for age and sex."}}},
                                {{{"text", "Abbreviations: BMI, body mass index."}}}}));

  EXPECT_FALSE(read.contains(2)) << "a cell read as 400 where the PDF has 40.0";

  ASSERT_TRUE(read.contains(4));
  const auto four = cell_texts(read[4]);
  EXPECT_EQ(std::ranges::count(four, "Clinic | Placebo | Active | Total"), 1) << "the headings once";
  EXPECT_EQ(four.front(), "Clinic | Placebo | Active | Total");
  EXPECT_EQ(four.back(), "Lowfield 5 | 32 | 21 | 53");

  // The accepted readings are kept in their items, the refused one leaves its item alone.
  ASSERT_TRUE(run.outcome->article);
  std::map<uint32_t, Json> kept;
  for (const auto& d : run.outcome->article->display_items)
    if (d.kind == "table" && d.typeset) kept[d.number] = table_llm::to_json(*d.typeset);
  EXPECT_EQ(kept[1], one);
  EXPECT_FALSE(kept.contains(2));
  EXPECT_EQ(kept[4], read[4]);
}

}  // namespace
}  // namespace vantorel::analysis
