// Locating tables: reading the model's answer, settling it into a display item, and the
// whole step on tables.pdf with the model stand-in answering.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "host.h"
#include "loopback.h"
#include "pdf/intake.h"
#include "pipeline.h"
#include "table_runs.h"
#include "tables/table_locate.h"
#include "util/base64.h"
#include "util/png.h"

namespace vantorel::table_locate {
namespace {

using nlohmann::json;
using Kind = ModelAnswer::Kind;

TEST(TableLocate, ReadsTheModelAnswer) {
  struct Case {
    const char* answer;
    Kind kind;
    Box box;
  };
  const std::vector<Case> cases{
      {R"({"box_2d": [100, 50, 900, 950]})", Kind::Box, {0.05f, 0.1f, 0.95f, 0.9f}},
      {R"({"present": true, "box_2d": [100, "x", 50, null, 900, 950]})", Kind::Box, {0.05f, 0.1f, 0.95f, 0.9f}},
      {R"({"present": "false", "box_2d": [-20, 50, 1200, 950]})", Kind::Box, {0.05f, 0.0f, 0.95f, 1.0f}},
      {R"({"present": false, "box_2d": [100, 50, 900, 950]})", Kind::NotPresent, {}},
      {R"({"present": false})", Kind::NotPresent, {}},
      {R"({"present": true})", Kind::Unreadable, {}},
      {R"({"box_2d": [100, 50, 900, 950, 960]})", Kind::Unreadable, {}},
      {R"({"box_2d": [100, 50, 100, 950]})", Kind::Unreadable, {}},
      {R"({"box_2d": [100, 950, 900, 50]})", Kind::Unreadable, {}},
      {R"({"box_2d": "100, 50, 900, 950"})", Kind::Unreadable, {}},
      {R"([100, 50, 900, 950])", Kind::Unreadable, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const auto got = read(Json::parse(c.answer));
    ASSERT_EQ(got.kind, c.kind);
    EXPECT_FLOAT_EQ(got.box.x0, c.box.x0);
    EXPECT_FLOAT_EQ(got.box.y0, c.box.y0);
    EXPECT_FLOAT_EQ(got.box.x1, c.box.x1);
    EXPECT_FLOAT_EQ(got.box.y1, c.box.y1);
  }
}

// Four rows of a table at 0.3 to 0.37 (0.1 to about 0.6 across), prose below.
std::vector<pdf::TextRun> table_page() {
  std::vector<pdf::TextRun> runs;
  for (int i = 0; i < 4; ++i)
    test::row(runs, 0.3f + 0.02f * static_cast<float>(i), {{0.1f, "Age"}, {0.3f, "52 (9)"}, {0.5f, "0.41"}});
  test::cell(runs, "the records of the clinic were checked against the book at the end of every week", 0.1f, 0.6f);
  return runs;
}

article::ArticleDisplayItem item_at(float l, float t, float w, float h) {
  article::ArticleDisplayItem d;
  d.kind = "table";
  d.number = 1;
  d.page = 1;
  d.l = l;
  d.t = t;
  d.w = w;
  d.h = h;
  d.aspect = 0.5f * w / h;  // a page half as wide as high
  return d;
}

TEST(TableLocate, SettleWritesTheSnappedBoxOnlyBeyondTheTolerance) {
  const auto runs = table_page();
  const ModelAnswer answer{Kind::Box, {0.05f, 0.29f, 0.9f, 0.36f}};
  auto d = item_at(0.2f, 0.2f, 0.3f, 0.3f);
  ASSERT_TRUE(settle(d, answer, runs));
  EXPECT_FLOAT_EQ(d.l, 0.096f);
  EXPECT_FLOAT_EQ(d.t, 0.296f);
  EXPECT_NEAR(d.t + d.h, 0.374f, 1e-6);
  EXPECT_FLOAT_EQ(d.aspect, 0.5f * d.w / d.h);
  EXPECT_FALSE(d.absent);

  const auto snapped = d;
  auto shifted = [&](float dl, float dt, float dw, float dh) {
    auto e = snapped;
    e.l += dl;
    e.t += dt;
    e.w += dw;
    e.h += dh;
    return e;
  };
  auto near = shifted(0.0029f, 0.0029f, 0, 0);  // every edge 0.0029 off
  EXPECT_FALSE(settle(near, answer, runs));
  EXPECT_EQ(near.l, snapped.l + 0.0029f);

  // 0.003 off on one edge, as the float comparison sees it.
  float off = 0.003f;
  while (std::fabs((snapped.w + off) - snapped.w) < 0.003f) off = std::nextafter(off, 1.0f);
  auto far = shifted(0, 0, off, 0);
  EXPECT_TRUE(settle(far, answer, runs));
  EXPECT_FLOAT_EQ(far.w, snapped.w);
}

TEST(TableLocate, SettleMarksAbsentOnlyWithoutATableInTheStoredBox) {
  const auto runs = table_page();
  const ModelAnswer not_present{Kind::NotPresent, {}};
  auto on_prose = item_at(0.05f, 0.58f, 0.9f, 0.05f);
  EXPECT_TRUE(settle(on_prose, not_present, runs));
  EXPECT_TRUE(on_prose.absent);

  auto on_table = item_at(0.05f, 0.29f, 0.9f, 0.1f);
  const auto before = on_table;
  EXPECT_FALSE(settle(on_table, not_present, runs));
  EXPECT_FALSE(on_table.absent);
  EXPECT_EQ(on_table.l, before.l);
  EXPECT_EQ(on_table.h, before.h);
}

// tables.pdf with the reading view's boxes: Table 1 on page 1 (booktabs), Table 2 on page 2
// (unruled), each box as the article assembly gives it.
class TableLocateOnFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { bytes_ = new pdf::Bytes(test::fixture_bytes("tables.pdf")); }
  static void TearDownTestSuite() {
    delete bytes_;
    bytes_ = nullptr;
  }

  static std::vector<article::ArticleDisplayItem> items() {
    auto one = item_at(0.1154f, 0.2578f, 0.7693f, 0.1739f);
    auto two = item_at(0.3728f, 0.1277f, 0.2537f, 0.1272f);
    two.number = 2;
    two.page = 2;
    return {one, two};
  }

  static table_llm::PageWordRuns words(const pdf::Bytes& bytes) {
    return [&bytes](const pages::Runs&, uint32_t page) -> std::optional<std::vector<pdf::TextRun>> {
      auto runs = pdf::word_runs(bytes, page);
      if (!runs) return std::nullopt;
      return std::move(*runs);
    };
  }

  struct Located {
    std::vector<article::ArticleDisplayItem> items;
    std::vector<host::Event> events;
  };

  static Located locate(const llm::VlmConfig& cfg, std::vector<article::ArticleDisplayItem> items,
                        const pdf::Bytes* bytes = nullptr) {
    if (!bytes) bytes = bytes_;
    host::Host host;
    pipeline::Window window(host.app());
    const auto render = [bytes](uint32_t page, float scale) { return pdf::render_page_png(*bytes, page, scale); };
    apply(cfg, items, render, words(*bytes), {}, window);
    return {std::move(items), host.events()};
  }

  // The locate prompt of one table answered with this JSON.
  static json answer(uint32_t number, const json& reply) {
    return {{"contains", "Where is the body of Table " + std::to_string(number) + " on this page"},
            {"image", true},
            {"json", reply}};
  }

  static inline pdf::Bytes* bytes_ = nullptr;
};

std::vector<Json> seats_of(const std::vector<host::Event>& events) {
  std::vector<Json> out;
  for (const auto& e : events)
    if (e.name == "tableSeat") out.push_back(e.payload);
  return out;
}

struct PageWords {
  std::vector<pdf::TextRun> runs;
  // The runs whose top lies in [top, bottom).
  std::vector<pdf::TextRun> between(float top, float bottom) const {
    std::vector<pdf::TextRun> out;
    for (const auto& r : runs)
      if (r.t >= top && r.t < bottom) out.push_back(r);
    return out;
  }
};

void expect_holds(const Json& seat, const std::vector<pdf::TextRun>& words) {
  const float l = seat["l"].get<float>(), t = seat["t"].get<float>();
  const float r = l + seat["w"].get<float>(), b = t + seat["h"].get<float>();
  ASSERT_FALSE(words.empty());
  for (const auto& w : words) {
    SCOPED_TRACE(w.text);
    EXPECT_GE(w.l, l);
    EXPECT_LE(w.l + w.w, r);
    EXPECT_GE(w.t, t);
    EXPECT_LE(w.t + w.h, b);
  }
}

TEST_F(TableLocateOnFixture, BoxesThatCutOffTheLastColumnAndRowAreWidenedToTheTable) {
  // Both boxes stay below the caption and end inside the last column and above the last row.
  test::ModelStandin s({{"models", {"gemma4:12b"}},
                        {"chat", {answer(1, {{"present", true}, {"box_2d", {265, 290, 375, 640}}}),
                                  answer(2, {{"present", true}, {"box_2d", {150, 370, 232, 570}}})}}});
  const auto got = locate(test::standin_config(s), items());
  const auto seats = seats_of(got.events);
  ASSERT_EQ(seats.size(), 2u);
  EXPECT_EQ(seats[0]["number"], 1);
  EXPECT_EQ(seats[1]["number"], 2);
  for (const auto& seat : seats) {
    EXPECT_EQ(seat["absent"], false);
    EXPECT_EQ(seat["continued"], Json::array());
  }

  // Page 1: the caption ends at 0.2564, the spanning heading starts at 0.2727, the last row
  // ends at 0.3935, the notes at 0.4267 and the next paragraph starts at 0.448.
  const PageWords p1{*pdf::word_runs(*bytes_, 1)};
  expect_holds(seats[0], p1.between(0.27f, 0.394f));
  EXPECT_GT(seats[0]["t"].get<float>(), 0.2564f);
  EXPECT_LT(seats[0]["t"].get<float>() + seats[0]["h"].get<float>(), 0.448f);
  // Page 2: caption to 0.1444, headings from 0.1559, the last row "Rash" to 0.2504.
  const PageWords p2{*pdf::word_runs(*bytes_, 2)};
  expect_holds(seats[1], p2.between(0.155f, 0.251f));
  EXPECT_GT(seats[1]["t"].get<float>(), 0.1444f);
  EXPECT_LT(seats[1]["t"].get<float>() + seats[1]["h"].get<float>(), 0.2711f);

  for (size_t i = 0; i < 2; ++i) {
    const auto& before = items()[i];
    const auto& d = got.items[i];
    EXPECT_FLOAT_EQ(d.aspect, before.h * before.aspect / before.w * d.w / d.h) << "the page shape of the old box";
  }

  const auto requests = s.requests();
  ASSERT_EQ(requests.size(), 2u) << "one vision request per table";
  for (const auto& r : requests) {
    EXPECT_EQ(r["path"], "/api/chat");
    EXPECT_EQ(r["body"]["options"]["temperature"], 0.0);
    const auto& images = r["body"]["messages"][0]["images"];
    ASSERT_EQ(images.size(), 1u);
    const auto png = util::base64_decode(images[0].get<std::string>());
    ASSERT_TRUE(png);
    const auto image = util::png_decode_rgba(*png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 992u) << "A4 at 5/3 pixels per point";
    EXPECT_EQ(image->height, 1403u);
  }
}

TEST_F(TableLocateOnFixture, ItemsThatAreNotUprightNumberedTablesAreNeverSent) {
  test::ModelStandin s({{"models", {"gemma4:12b"}}, {"default", {{"json", {{"box_2d", {265, 290, 375, 640}}}}}}});
  auto figure = items()[0];
  figure.kind = "figure";
  auto unnumbered = items()[0];
  unnumbered.number = 0;
  auto rotated = items()[0];
  rotated.rotate = 90;
  auto flat = items()[0];
  flat.h = 0;
  auto beyond = items()[0];
  beyond.page = 9;  // no such page: nothing to render
  const std::vector<article::ArticleDisplayItem> all{figure, unnumbered, rotated, flat, beyond};
  const auto got = locate(test::standin_config(s), all);
  EXPECT_TRUE(seats_of(got.events).empty());
  EXPECT_TRUE(s.requests().empty());
  EXPECT_EQ(got.items[0].l, all[0].l);
}

TEST_F(TableLocateOnFixture, AFailingOrNonsenseModelLeavesTheItems) {
  const std::vector<std::pair<const char*, json>> models{
      {"no model", {{"models", json::array()}}},
      {"status 500", {{"models", {"gemma4:12b"}}, {"default", {{"status", 500}}}}},
      {"no JSON", {{"models", {"gemma4:12b"}}, {"default", {{"reply", "The table is in the middle."}}}}},
      {"no box", {{"models", {"gemma4:12b"}}, {"default", {{"json", {{"present", true}}}}}}},
      {"a box on nothing", {{"models", {"gemma4:12b"}}, {"default", {{"json", {{"box_2d", {960, 10, 990, 40}}}}}}}},
  };
  for (const auto& [name, rules] : models) {
    SCOPED_TRACE(name);
    test::ModelStandin s(rules);
    const auto got = locate(test::standin_config(s), items());
    EXPECT_TRUE(seats_of(got.events).empty());
    EXPECT_EQ(got.items[0].l, items()[0].l);
    EXPECT_EQ(got.items[1].h, items()[1].h);
    EXPECT_FALSE(got.items[0].absent);
  }

  // With no server to ask, no page is drawn for a question.
  const test::RefusingPort refusing;
  llm::VlmConfig gone;
  gone.url = refusing.url();
  gone.timeout_secs = 5;
  host::Host host;
  pipeline::Window window(host.app());
  size_t drawn = 0;
  auto all = items();
  const auto render = [&](uint32_t page, float scale) {
    ++drawn;
    return pdf::render_page_png(*bytes_, page, scale);
  };
  apply(gone, all, render, words(*bytes_), {}, window);
  EXPECT_TRUE(seats_of(host.events()).empty());
  EXPECT_EQ(drawn, 0u);
}

TEST_F(TableLocateOnFixture, NotPresentMarksATableAbsentOnlyWhenItsBoxHoldsNoTable) {
  test::ModelStandin s({{"models", {"gemma4:12b"}}, {"default", {{"json", {{"present", false}}}}}});
  auto items_now = items();
  items_now[1].t = 0.275f;  // page 2: the box over the prose under Table 2
  items_now[1].h = 0.035f;
  const auto got = locate(test::standin_config(s), items_now);
  const auto seats = seats_of(got.events);
  ASSERT_EQ(seats.size(), 1u);
  EXPECT_EQ(seats[0]["number"], 2);
  EXPECT_EQ(seats[0]["absent"], true);
  EXPECT_FALSE(got.items[0].absent) << "Table 1's box holds its rows";
  EXPECT_EQ(s.requests().size(), 2u) << "an absent table is not followed overleaf";
}

TEST_F(TableLocateOnFixture, ALongTableIsFollowedOverAtMostThreePagesAndNotPastTheLast) {
  // long-table.pdf: one table running to the foot of each of its five pages.
  const auto bytes = test::fixture_bytes("long-table.pdf");
  test::ModelStandin s({{"models", {"gemma4:12b"}},
                        {"chat",
                         {{{"contains", "split by a grey bar"}, {"image", true}, {"json", {{"same_table", true}}}},
                          answer(1, {{"box_2d", {100, 360, 925, 640}}})}}});
  auto first = item_at(0.3f, 0.1f, 0.4f, 0.8f);
  auto third = first;
  third.page = 3;
  const auto got = locate(test::standin_config(s), {first, third}, &bytes);
  const auto seats = seats_of(got.events);
  ASSERT_EQ(seats.size(), 2u) << "each item reported once";
  std::vector<uint32_t> pages;
  for (const auto& p : got.items[0].continued) pages.push_back(p.page);
  EXPECT_EQ(pages, (std::vector<uint32_t>{2, 3, 4})) << "three pieces, not four";
  pages.clear();
  for (const auto& p : got.items[1].continued) pages.push_back(p.page);
  EXPECT_EQ(pages, (std::vector<uint32_t>{4, 5})) << "page 6 cannot be rendered";
  for (const auto& p : got.items[0].continued) {
    EXPECT_GT(p.t, 0.0982f) << "below the continued caption";
    EXPECT_GT(p.t + p.h, 0.90f) << "down to the foot of the page";
    EXPECT_GT(p.aspect, 0.0f);
  }
  EXPECT_EQ(seats[0]["continued"].size(), 3u);
}

}  // namespace
}  // namespace vantorel::table_locate
