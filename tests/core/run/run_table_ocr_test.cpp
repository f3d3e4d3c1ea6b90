// The OCR reading in whole runs on tables.pdf: one request to the OCR model for each table
// with a box, for all its pieces at once; none without that model on the server.
#include <gtest/gtest.h>

#include "loopback.h"
#include "run_support.h"
#include "util/base64.h"
#include "util/png.h"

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
    EXPECT_TRUE(t["typeset"].is_null()) << "no reading is typeset yet";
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

}  // namespace
}  // namespace vantorel::analysis
