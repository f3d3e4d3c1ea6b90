// The layout reading step: which tables it sends to the text model (the stand-in), the
// prompts it sends, the retry with the reason, and the "table" reports.
#include <gtest/gtest.h>

#include "article/article.h"
#include "fixtures.h"
#include "loopback.h"
#include "quiet_observer.h"
#include "tables/table_llm.h"

namespace vantorel::table_llm {
namespace {

using nlohmann::json;

constexpr const char* kAsk = "Below are the lines of ONE table";

// Keeps each "table" report with whether the item already held the reading when it came.
class Reports final : public test::QuietObserver {
 public:
  struct Report {
    uint32_t number;
    std::optional<Json> typeset;
    bool stored_before;
  };
  explicit Reports(const std::vector<article::ArticleDisplayItem>& items) : items_(items) {}
  std::vector<Report> reports;

  void table(uint32_t number, const TypesetTable* t) override {
    bool stored = false;
    for (const auto& d : items_)
      if (d.number == number) stored = d.typeset.has_value();
    reports.push_back({number, t ? std::optional(to_json(*t)) : std::nullopt, stored});
  }

 private:
  const std::vector<article::ArticleDisplayItem>& items_;
};

article::ArticleDisplayItem item(uint32_t number, uint32_t page) {
  article::ArticleDisplayItem d;
  d.kind = "table";
  d.number = number;
  d.page = page;
  d.l = 0.05f;
  d.t = 0.05f;
  d.w = 0.9f;
  d.h = 0.9f;
  d.aspect = 0.75f;  // a square page
  return d;
}

// n phrases, ten to a line, each one word well apart from the next.
std::vector<pdf::TextRun> grid_of(size_t n, const std::string& word = "12") {
  std::vector<pdf::TextRun> out;
  for (size_t i = 0; i < n; ++i)
    out.push_back({i % 10 == 0 ? "Row" + std::to_string(i / 10) : word, 0.1f + 0.08f * static_cast<float>(i % 10),
                   0.1f + 0.015f * static_cast<float>(i / 10), 0.03f, 0.01f});
  return out;
}

// The word runs of each page; a page missing from the map has none.
PageWordRuns pages_of(std::map<uint32_t, std::vector<pdf::TextRun>> pages) {
  return [pages = std::move(pages)](const pages::Runs&, uint32_t page) -> std::optional<std::vector<pdf::TextRun>> {
    const auto it = pages.find(page);
    if (it == pages.end()) return std::nullopt;
    return it->second;
  };
}

// Adverse events: a heading line and three rows of two arms.
std::vector<pdf::TextRun> events_page() {
  std::vector<pdf::TextRun> out;
  const std::vector<std::vector<std::string>> rows{
      {"Event", "Placebo", "Active"}, {"Headache", "12", "14"}, {"Nausea", "5", "9"}, {"Rash", "1", "2"}};
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < 3; ++c)
      out.push_back({rows[r][c], 0.1f + 0.2f * static_cast<float>(c), 0.2f + 0.02f * static_cast<float>(r), 0.06f,
                     0.01f});
  return out;
}

const json kEventsLayout = {{"column_starts", {100, 300, 500}}, {"header_lines", 1}};

struct Read {
  std::vector<article::ArticleDisplayItem> items;
  std::vector<Reports::Report> reports;
};

Read read(const llm::VlmConfig& cfg, std::vector<article::ArticleDisplayItem> items, const PageWordRuns& words,
          const ArtworkBoxes& boxes = {}) {
  Reports observer(items);
  apply(cfg, items, words, {}, boxes, observer);
  return {std::move(items), std::move(observer.reports)};
}

std::vector<std::string> prompts(const test::ModelStandin& s) {
  std::vector<std::string> out;
  for (const auto& r : s.requests())
    if (r["path"] == "/api/chat") out.push_back(r["body"]["messages"][0]["content"]);
  return out;
}

json standin(json chat, json fallback = {{"json", json::object()}}) {
  return {{"models", {"gemma4:12b"}}, {"chat", std::move(chat)}, {"default", std::move(fallback)}};
}

TEST(TableLayout, LayoutPrompt) {
  const std::vector<Phrase> p{
      {{{"Event", false}}, 0, 0.0625f, 0.1875f, 0.1f, 0.11f},
      {{{"Placebo \"a\"", false}}, 0, 0.3f, 0.36f, 0.1f, 0.11f},
      {{{"pyelo\x02nephritis", false}}, 1, 0.1f, 0.2f, 0.12f, 0.13f},
      {{{"12.3", false}, {"a", true}}, 1, 0.3f, 0.34f, 0.12f, 0.13f},
      {{{"x\\y\tz", false}}, 3, 0.5f, 0.5625f, 0.16f, 0.17f},
  };
  EXPECT_EQ(prompt(p), test::fixture_text("golden/layout-prompt.txt"));
}

TEST(TableLayout, OnlyNumberedUnreadPresentSinglePageTablesAreConsidered) {
  test::ModelStandin s(standin({{{"contains", kAsk}, {"json", kEventsLayout}}}));
  auto figure = item(1, 1);
  figure.kind = "figure";
  auto unnumbered = item(0, 1);
  auto read_before = item(2, 1);
  read_before.typeset = TypesetTable{1, 0, {{Cell{}}}, {}};
  auto absent = item(3, 1);
  absent.absent = true;
  auto continued = item(4, 1);
  continued.continued.push_back({2, 0.1f, 0.1f, 0.5f, 0.5f, 1.0f});
  const auto got = read(test::standin_config(s), {figure, unnumbered, read_before, absent, continued, item(5, 1)},
                        pages_of({{1, events_page()}}));

  ASSERT_EQ(got.reports.size(), 1u);
  EXPECT_EQ(got.reports[0].number, 5u);
  ASSERT_TRUE(got.reports[0].typeset);
  EXPECT_FALSE(got.reports[0].stored_before) << "reported before it is stored";
  EXPECT_EQ(prompts(s).size(), 1u) << "a valid first answer is the only request";
  EXPECT_EQ(got.items[2].typeset->columns, 1u) << "a reading already there stays";
  ASSERT_TRUE(got.items[5].typeset);
  EXPECT_EQ(to_json(*got.items[5].typeset), *got.reports[0].typeset);
  EXPECT_EQ((*got.reports[0].typeset)["rows"][1][0], Json::parse(R"({"segs": [{"text": "Headache"}]})"));
  EXPECT_EQ((*got.reports[0].typeset)["headerRows"], 1);
}

TEST(TableLayout, TablesThatCannotBeSentAreReportedUnreadWithoutAModelCall) {
  // Every answer lacks column_starts: a table that is sent costs two requests.
  test::ModelStandin s(standin(json::array()));
  auto rotated = item(5, 5);
  rotated.rotate = 90;
  auto undecodable = grid_of(8);
  undecodable[5].text = "1\uFFFD2";
  const std::vector<pdf::Box> tick{{0.52f, 0.1f, 0.525f, 0.106f}};
  const auto got = read(test::standin_config(s),
                        {item(1, 1), item(2, 2), item(3, 3), item(4, 4), rotated, item(6, 6), item(7, 7), item(8, 8)},
                        pages_of({{1, grid_of(3)},
                                  {2, grid_of(4)},
                                  {3, grid_of(420)},
                                  {4, grid_of(421)},
                                  {5, grid_of(8)},
                                  {7, grid_of(8)},
                                  {8, undecodable}}),
                        {{6, tick}, {7, tick}, {7, {}}});
  ASSERT_EQ(got.reports.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got.reports[i].number, i + 1);
    EXPECT_FALSE(got.reports[i].typeset);
    EXPECT_FALSE(got.items[i].typeset);
  }
  const auto sent = prompts(s);
  ASSERT_EQ(sent.size(), 4u) << "tables of 4 and of 420 phrases";
  EXPECT_NE(sent[0].find("L1: \"Row0\" @100-130  \"12\" @180-210  \"12\" @260-290  \"12\" @340-370\n\n"),
            std::string::npos);
  EXPECT_NE(sent[2].find("\nL42: \"Row41\""), std::string::npos);
  EXPECT_EQ(sent[2].find("\nL43: "), std::string::npos);
}

TEST(TableLayout, ARejectedAnswerIsAskedForOnceMoreWithItsReason) {
  struct Case {
    const char* name;
    json rules;
    std::string reason;  // of the second prompt
    bool read;
  };
  const std::vector<Case> cases{
      {"no column_starts, then a valid layout",
       standin({{{"contains", kAsk}, {"times", 1}, {"json", {{"header_lines", 1}}}},
                {{"contains", kAsk}, {"json", kEventsLayout}}}),
       "no column_starts", true},
      {"two answers rejected", standin({{{"contains", kAsk}, {"json", {{"column_starts", {300, 100}}}}}}),
       "column_starts [300, 100] are not increasing positions", false},
      {"a grid the check refuses, then no JSON",
       standin({{{"contains", kAsk}, {"times", 1}, {"json", {{"column_starts", {100, 300, 500}}, {"continued", {3}}}}},
                {{"contains", kAsk}, {"reply", "The table has three columns."}}}),
       "line 3 has its own label and values, so it starts a new row", false},
      {"status 500", standin(json::array(), {{"status", 500}}), "it was not in the JSON shape asked for", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ModelStandin s(c.rules);
    const auto got = read(test::standin_config(s), {item(2, 1)}, pages_of({{1, events_page()}}));
    const auto sent = prompts(s);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], sent[0] + "\n\nYour previous answer was rejected: " + c.reason + ". Answer again.");
    ASSERT_EQ(got.reports.size(), 1u);
    EXPECT_EQ(got.reports[0].typeset.has_value(), c.read);
    EXPECT_EQ(got.items[0].typeset.has_value(), c.read);
  }
}

TEST(TableLayout, NoModelServerLeavesEveryTableUnread) {
  llm::VlmConfig gone;
  gone.url = "http://127.0.0.1:" + std::to_string(test::free_loopback_port());
  gone.model = "gemma4:12b";
  gone.timeout_secs = 5;
  const auto got = read(gone, {item(1, 1), item(2, 1)}, pages_of({{1, events_page()}}));
  ASSERT_EQ(got.reports.size(), 2u);
  EXPECT_FALSE(got.reports[0].typeset);
  EXPECT_FALSE(got.reports[1].typeset);
}

TEST(TableLayout, ThePageAspectComesFromTheItemElseUsLetter) {
  auto d = item(1, 1);
  d.w = 0.5f;
  d.h = 0.25f;
  d.aspect = 1.5f;
  EXPECT_FLOAT_EQ(page_aspect(d), 0.75f);
  d.w = 0;
  EXPECT_EQ(page_aspect(d), 0.77272725f);
  d.w = 0.5f;
  d.h = 0;
  EXPECT_EQ(page_aspect(d), 0.77272725f);
}

}  // namespace
}  // namespace vantorel::table_llm
