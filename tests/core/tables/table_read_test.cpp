// The OCR reading: a table's pieces stitched into one image with their words, the request to
// the OCR model, heading rows printed again, and the step over the display items.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "host.h"
#include "loopback.h"
#include "pdf/intake.h"
#include "pipeline.h"
#include "table_runs.h"
#include "tables/table_read.h"
#include "util/base64.h"

namespace vantorel::table_read {
namespace {

using nlohmann::json;
using table_locate::Box;

std::array<int, 3> pixel(const util::RgbaImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = image.pixels.data() + (size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2]};
}

TEST(TableStitch, PiecesStackLeftAlignedOnWhiteSixteenPixelsApart) {
  // 300 rows of a red page over 200 rows of a blue one: the second piece at y = 316.
  const std::vector<Piece> pieces{
      {test::solid_png(600, 1000, 200, 0, 0), {{"Age", 0.1f, 0.1f, 0.2f, 0.02f}}, Box{0.0f, 0.1f, 0.5f, 0.4f}},
      {test::solid_png(800, 1000, 0, 0, 200), {{"Rash", 0.5f, 0.2f, 0.1f, 0.02f}}, Box{0.25f, 0.2f, 1.0f, 0.4f}}};
  const auto stitched = stitch(pieces);
  ASSERT_TRUE(stitched);
  ASSERT_GT(stitched->png.size(), 25u);
  EXPECT_EQ(stitched->png[24], 8) << "8 bits per channel";
  EXPECT_EQ(stitched->png[25], 2) << "RGB";
  const auto image = util::png_decode_rgba(stitched->png);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 600u);
  ASSERT_EQ(image->height, 516u);
  using C = std::array<int, 3>;
  EXPECT_EQ(pixel(*image, 0, 0), (C{200, 0, 0}));
  EXPECT_EQ(pixel(*image, 299, 299), (C{200, 0, 0}));
  EXPECT_EQ(pixel(*image, 300, 0), (C{255, 255, 255})) << "right of the narrower piece";
  EXPECT_EQ(pixel(*image, 10, 300), (C{255, 255, 255}));
  EXPECT_EQ(pixel(*image, 10, 315), (C{255, 255, 255}));
  EXPECT_EQ(pixel(*image, 10, 316), (C{0, 0, 200}));
  EXPECT_EQ(pixel(*image, 599, 515), (C{0, 0, 200}));

  // Both axes in units of the stitched width, the words of the first piece first.
  ASSERT_EQ(stitched->words.size(), 2u);
  const auto& age = stitched->words[0];
  EXPECT_EQ(age.text, "Age");
  EXPECT_FLOAT_EQ(age.x0, 60.0f / 600);
  EXPECT_FLOAT_EQ(age.x1, 180.0f / 600);
  EXPECT_FLOAT_EQ(age.y0, 0.0f);
  EXPECT_FLOAT_EQ(age.y1, 20.0f / 600);
  const auto& rash = stitched->words[1];
  EXPECT_EQ(rash.text, "Rash");
  EXPECT_FLOAT_EQ(rash.x0, 200.0f / 600);
  EXPECT_FLOAT_EQ(rash.x1, 280.0f / 600);
  EXPECT_FLOAT_EQ(rash.y0, 316.0f / 600) << "the top edge of the second crop";
  EXPECT_FLOAT_EQ(rash.y1, 336.0f / 600);
}

TEST(TableStitch, AWordIsOneWhoseCentreLiesInTheBoxEdgesIncluded) {
  const std::vector<pdf::TextRun> runs{
      {"on the corner", 0.625f, 0.125f, 0.25f, 0.25f},  // centre (0.75, 0.25)
      {"left edge", 0.125f, 0.5f, 0.25f, 0.25f},        // centre (0.25, 0.625)
      {"overlaps", 0.6875f, 0.5f, 0.25f, 0.01f},        // centre 0.8125: outside
      {"below", 0.3f, 0.7f, 0.1f, 0.2f},                // centre 0.8: outside
      {"  padded ", 0.3f, 0.3f, 0.1f, 0.01f},
      {"   ", 0.3f, 0.3f, 0.1f, 0.01f},
      {"flat", 0.3f, 0.3f, 0.1f, 0.0f},
      {"thin", 0.3f, 0.3f, 0.0f, 0.01f},
  };
  const auto stitched = stitch({{test::solid_png(1024, 1024, 0, 0, 0), runs, Box{0.25f, 0.25f, 0.75f, 0.75f}}});
  ASSERT_TRUE(stitched);
  std::vector<std::string> texts;
  for (const auto& w : stitched->words) texts.push_back(w.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"on the corner", "left edge", "padded"}));
}

TEST(TableStitch, EveryCropMustBeNinePixelsEitherWayAndDecodable) {
  const auto page = test::solid_png(1024, 1024, 0, 0, 0);
  const float px = 1.0f / 1024;
  const auto width_of = [&](const std::vector<Box>& boxes) -> std::optional<uint32_t> {
    std::vector<Piece> pieces;
    for (const auto& b : boxes) pieces.push_back({page, {}, b});
    const auto stitched = stitch(pieces);
    if (!stitched) return std::nullopt;
    return util::png_decode_rgba(stitched->png)->width;
  };
  const Box good{0.25f, 0.25f, 0.5f, 0.5f};
  EXPECT_EQ(width_of({{0.25f, 0.25f, 0.5f, 0.25f + 9 * px}}), 256u);
  EXPECT_EQ(width_of({{0.25f, 0.25f, 0.5f, 0.25f + 8 * px}}), std::nullopt);
  EXPECT_EQ(width_of({{0.25f, 0.25f, 0.25f + 9 * px, 0.5f}}), 9u);
  EXPECT_EQ(width_of({{0.25f, 0.25f, 0.25f + 8 * px, 0.5f}}), std::nullopt);
  EXPECT_EQ(width_of({good, {0.25f, 0.25f, 0.5f, 0.25f + 8 * px}}), std::nullopt) << "one piece fails them all";
  EXPECT_EQ(width_of({{-0.5f, 0.25f, 0.25f, 0.5f}}), 256u) << "a negative edge is the page's";
  EXPECT_EQ(width_of({{0.5f, 0.25f, 2.0f, 0.5f}}), 512u) << "beyond the page is the page's edge";
  EXPECT_EQ(width_of({{NAN, 0.25f, NAN, 0.5f}}), std::nullopt);
  EXPECT_EQ(width_of({}), std::nullopt);
  EXPECT_FALSE(stitch({{pdf::Bytes{1, 2, 3}, {}, good}}));
}

table_llm::TypesetTable table_of(uint16_t header_rows, const std::vector<std::vector<std::string>>& rows) {
  table_llm::TypesetTable t;
  t.columns = 2;
  t.header_rows = header_rows;
  for (const auto& r : rows) {
    auto& row = t.rows.emplace_back();
    for (const auto& text : r) row.push_back({{{text, false}}, 1, 0});
  }
  return t;
}

// The first segment of each row's first cell.
std::vector<std::string> firsts(const table_llm::TypesetTable& t) {
  std::vector<std::string> out;
  for (const auto& r : t.rows) out.push_back(r.empty() || r[0].segs.empty() ? "" : r[0].segs[0].text);
  return out;
}

TEST(TableOcr, EveryRepeatOfTheWholeHeadingBlockIsRemoved) {
  using Rows = std::vector<std::vector<std::string>>;
  using Firsts = std::vector<std::string>;
  struct Case {
    const char* name;
    uint16_t header_rows;
    Rows rows;
    Firsts kept;
  };
  const std::vector<Case> cases{
      {"at a page break and further down",
       1,
       {{"Clinic", "Total"}, {"Eastmoor", "21"}, {"Clinic", "Total"}, {"Kirkby", "45"}, {"CLINIC", "TOTAL"}},
       {"Clinic", "Eastmoor", "Kirkby"}},
      {"one after another", 1, {{"Clinic", "Total"}, {"Clinic", "Total"}, {"Clinic", "Total"}, {"a", "1"}},
       {"Clinic", "a"}},
      {"folded and lower-cased", 1, {{"BMI, kg/m\u00B2", "\uFB01t"}, {"a", "1"}, {"bmi, KG/M2", "FIT"}},
       {"BMI, kg/m\u00B2", "a"}},
      {"other cell counts differ", 1, {{"Clinic", "Total"}, {"Clinic", "Total", ""}}, {"Clinic", "Clinic"}},
      {"a block of two goes only whole", 2,
       {{"Arm", "n"}, {"Clinic", "Total"}, {"a", "1"}, {"Arm", "n"}, {"b", "2"}, {"Arm", "n"}, {"Clinic", "Total"}},
       {"Arm", "Clinic", "a", "Arm", "b"}},
      {"no heading rows", 0, {{"a", "1"}, {"a", "1"}}, {"a", "a"}},
      {"headings only", 2, {{"a", "1"}, {"a", "1"}}, {"a", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = table_of(c.header_rows, c.rows);
    drop_repeated_heading(t);
    EXPECT_EQ(firsts(t), c.kept);
    EXPECT_EQ(t.header_rows, c.header_rows);
  }

  // Superscript flags, spans and indents do not count; a split between segments does not either.
  auto t = table_of(1, {{"Age", "P"}, {"1", "2"}});
  t.rows.push_back({{{{"A", true}, {"ge", false}}, 2, 1}, {{{"p", false}}, 1, 0}});
  drop_repeated_heading(t);
  EXPECT_EQ(t.rows.size(), 2u);
}

// The stand-in with the OCR model answering every image with this reply.
json ocr_rules(const json& reply) {
  json rule = reply;
  rule["model"] = "glm-ocr:q8_0";
  rule["image"] = true;
  return {{"models", {"gemma4:12b", "glm-ocr:q8_0"}}, {"chat", {rule}}};
}

std::vector<json> ocr_requests(const test::ModelStandin& s) {
  std::vector<json> out;
  for (const auto& r : s.requests())
    if (r["path"] == "/api/chat" && r["body"]["model"] == "glm-ocr:q8_0") out.push_back(r);
  return out;
}

const char* const kHtml = "Sure:\n<table><thead><tr><th>Event</th><th>n</th></tr></thead><tr><td>Rash</td><td>1</td></tr></table>";

TEST(TableOcr, TheOcrModelIsAskedForTheTableWithItsOwnSettings) {
  test::ModelStandin s(ocr_rules({{"reply", kHtml}}));
  auto cfg = test::standin_config(s);
  cfg.keep_alive = "5m";
  cfg.temperature = 0.45f;
  const auto png = test::solid_png(40, 30, 255, 255, 255);
  for (const uint32_t ctx : {8192u, 32768u}) {
    cfg.num_ctx = ctx;
    const auto grid = read(cfg, png);
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->cells.size(), 4u);
    EXPECT_EQ(grid->cells[2].text, "Rash");
    EXPECT_EQ(grid->header_rows, 1u);
  }
  const auto asked = ocr_requests(s);
  ASSERT_EQ(asked.size(), 2u);
  for (size_t i = 0; i < asked.size(); ++i) {
    const auto& body = asked[i]["body"];
    EXPECT_FALSE(body.contains("format"));
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["keep_alive"], "5m");
    EXPECT_EQ(body["options"], (json{{"num_ctx", i == 0 ? 16384 : 32768}, {"num_predict", 8192}, {"temperature", 0.0}}));
    ASSERT_EQ(body["messages"].size(), 1u);
    const auto& message = body["messages"][0];
    EXPECT_EQ(message["role"], "user");
    EXPECT_EQ(message["content"], "Table Recognition:");
    ASSERT_EQ(message["images"].size(), 1u);
    EXPECT_EQ(util::base64_decode(message["images"][0].get<std::string>()), png);
  }
}

TEST(TableOcr, ProblemsOfAReadingThatCannotBeRead) {
  const Piece piece{test::solid_png(200, 200, 255, 255, 255), {{"Rash", 0.3f, 0.3f, 0.1f, 0.05f}},
                    Box{0.1f, 0.1f, 0.9f, 0.9f}};
  const std::vector<std::pair<const char*, json>> replies{
      {"status 500", {{"status", 500}}},
      {"empty content", {{"reply", ""}}},
      {"prose", {{"reply", "I cannot read this table."}}},
      {"a table without cells", {{"reply", "<table><tr></tr></table>"}}},
  };
  for (const auto& [name, reply] : replies) {
    SCOPED_TRACE(name);
    test::ModelStandin s(ocr_rules(reply));
    const auto reading = read_parts(test::standin_config(s), {piece});
    ASSERT_FALSE(reading);
    EXPECT_EQ(reading.error(), Problems{"no reading"});
    EXPECT_EQ(ocr_requests(s).size(), 1u);
  }

  test::ModelStandin s(ocr_rules({{"reply", kHtml}}));
  const auto cfg = test::standin_config(s);
  Piece flat = piece;
  flat.box.y1 = 0.1f + 8.0f / 200;
  EXPECT_EQ(read_parts(cfg, {piece, flat}).error(), Problems{"no crop"});
  EXPECT_EQ(read_parts(cfg, {}).error(), Problems{"no crop"});
  EXPECT_TRUE(ocr_requests(s).empty()) << "nothing to ask about";

  const auto read_grid = read_parts(cfg, {piece});
  ASSERT_FALSE(read_grid) << "two rows make no table";
  EXPECT_NE(read_grid.error(), Problems{"no reading"});
  EXPECT_EQ(ocr_requests(s).size(), 1u);

  llm::VlmConfig gone;
  gone.url = "http://127.0.0.1:" + std::to_string(test::free_loopback_port());
  gone.timeout_secs = 5;
  EXPECT_EQ(read_parts(gone, {piece}).error(), Problems{"no reading"});
}

article::ArticleDisplayItem table_item(uint32_t number, uint32_t page, Box b) {
  article::ArticleDisplayItem d;
  d.kind = "table";
  d.number = number;
  d.page = page;
  d.l = b.x0;
  d.t = b.y0;
  d.w = b.x1 - b.x0;
  d.h = b.y1 - b.y0;
  d.aspect = 1;
  return d;
}

TEST(TableOcr, OnlyUprightPresentUnreadTablesAreReadAndOnlyWhole) {
  const auto bytes = test::fixture_bytes("tables.pdf");
  const auto render = [&bytes](uint32_t page, float scale) { return pdf::render_page_png(bytes, page, scale); };
  // Page 5 has no runs here; page 9 does not exist.
  const table_llm::PageWordRuns words = [&bytes](const pages::Runs&, uint32_t page) -> std::optional<std::vector<pdf::TextRun>> {
    if (page == 5) return std::nullopt;
    auto runs = pdf::word_runs(bytes, page);
    if (!runs) return std::nullopt;
    return std::move(*runs);
  };
  const auto one = table_item(1, 1, {0.1154f, 0.2578f, 0.8847f, 0.4317f});
  auto figure = one;
  figure.kind = "figure";
  auto unnumbered = one;
  unnumbered.number = 0;
  auto rotated = one;
  rotated.rotate = 90;
  auto absent = one;
  absent.absent = true;
  auto read_before = one;
  read_before.typeset = table_llm::TypesetTable{};
  auto flat = one;
  flat.h = 0;
  auto narrow = one;
  narrow.w = 0;
  auto beyond = table_item(4, 3, {0.15f, 0.15f, 0.85f, 0.9f});
  beyond.continued = {{4, 0.15f, 0.1f, 0.7f, 0.26f, 1}, {9, 0.15f, 0.1f, 0.7f, 0.26f, 1}};
  auto unworded = beyond;
  unworded.continued = {{4, 0.15f, 0.1f, 0.7f, 0.26f, 1}, {5, 0.15f, 0.1f, 0.7f, 0.26f, 1}};
  std::vector<article::ArticleDisplayItem> items{figure, unnumbered, rotated, absent, read_before,
                                                 flat,   narrow,     beyond,  unworded, one};

  test::ModelStandin s(ocr_rules({{"reply", kHtml}}));
  host::Host host;
  pipeline::Window window(host.app());
  apply(test::standin_config(s), items, render, words, {}, window);

  const auto asked = ocr_requests(s);
  ASSERT_EQ(asked.size(), 1u) << "Table 1 alone";
  const auto png = util::base64_decode(asked[0]["body"]["messages"][0]["images"][0].get<std::string>());
  ASSERT_TRUE(png);
  const auto image = util::png_decode_rgba(*png);
  ASSERT_TRUE(image);
  // A4 at 25/9 pixels per point is 1654 x 2339 pixels.
  EXPECT_EQ(image->width, static_cast<uint32_t>(0.8847f * 1654) - static_cast<uint32_t>(0.1154f * 1654));
  EXPECT_EQ(image->height, static_cast<uint32_t>(0.4317f * 2339) - static_cast<uint32_t>(0.2578f * 2339));
  size_t shows = 0;
  for (const auto& r : s.requests()) shows += r["path"] == "/api/show" ? 1 : 0;
  EXPECT_EQ(shows, 1u);
  for (const auto& e : host.events()) EXPECT_NE(e.name, "table") << "two rows make no table";
  EXPECT_FALSE(items.back().typeset);
}

}  // namespace
}  // namespace vantorel::table_read
