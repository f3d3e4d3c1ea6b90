// The text model's layout answer read over phrases built in code, and the grid checks.
#include <gtest/gtest.h>

#include "tables/table_llm.h"

namespace vantorel::table_llm {
namespace {

using nlohmann::json;

// A line of pieces (text, start, end on the 0-1000 scale), 0.02 of the page apart, 0.01 tall.
struct Piece {
  std::string text;
  int x0, x1;
};

std::vector<Phrase> table(const std::vector<std::vector<Piece>>& lines) {
  std::vector<Phrase> out;
  for (size_t n = 0; n < lines.size(); ++n) {
    const float top = 0.1f + 0.02f * static_cast<float>(n);
    for (const auto& p : lines[n])
      out.push_back({{{p.text, false}}, n, static_cast<float>(p.x0) / 1000, static_cast<float>(p.x1) / 1000, top,
                     top + 0.01f});
  }
  return out;
}

// Adverse events: a heading line, three rows, a note.
std::vector<Phrase> events() {
  return table({{{"Event", 100, 150}, {"Placebo", 300, 360}, {"Active", 500, 550}},
                {{"Headache", 100, 170}, {"12 (40.0)", 300, 360}, {"14 (46.7)", 500, 560}},
                {{"Nausea", 100, 160}, {"5 (16.7)", 305, 360}, {"9 (30.0)", 505, 560}},
                {{"Data are n (%).", 100, 220}}});
}

const json kEvents = {{"column_starts", {100, 300, 500}}, {"header_lines", 1}, {"notes_from", 4}};

// The answer as the model client reads it from the reply's text: 1 is an unsigned integer.
Result<Grid> read(const std::vector<Phrase>& p, const json& answer) { return parse(p, json::parse(answer.dump())); }

std::string message(const std::vector<Phrase>& p, const json& answer) {
  auto grid = read(p, answer);
  if (!grid) return grid.error();
  return check(p, *grid).value_or("");
}

// Each row as its cells: fragment numbers from 1 joined by "+", "*N" for a span.
std::vector<std::string> rows_of(const Grid& g) {
  std::vector<std::string> out;
  for (const auto& row : g.rows) {
    std::string r;
    for (const auto& c : row) {
      if (!r.empty()) r += " | ";
      std::string cell;
      for (size_t i : c.fragments) cell += (cell.empty() ? "" : "+") + std::to_string(i + 1);
      r += cell.empty() ? "." : cell;
      if (c.span != 1) r += "*" + std::to_string(c.span);
    }
    out.push_back(r);
  }
  return out;
}

TEST(LayoutAnswer, AValidAnswerPlacesEveryFragment) {
  const auto p = events();
  const auto grid = read(p, kEvents);
  ASSERT_TRUE(grid) << grid.error();
  EXPECT_EQ(grid->columns, 3u);
  EXPECT_EQ(grid->header_rows, 1u);
  EXPECT_EQ(rows_of(*grid), (std::vector<std::string>{"1 | 2 | 3", "4 | 5 | 6", "7 | 8 | 9"}));
  EXPECT_EQ(grid->notes, (std::vector<size_t>{9}));
  EXPECT_EQ(check(p, *grid), std::nullopt);
}

TEST(LayoutAnswer, EveryRejectionOfTheAnswerInItsOwnWords) {
  auto with = [](json answer, const char* key, json value) {
    answer[key] = std::move(value);
    return answer;
  };
  json forty_one = json::array();
  for (int i = 0; i < 41; ++i) forty_one.push_back(10 * i);
  struct Case {
    const char* name;
    std::vector<Phrase> phrases;
    json answer;
    std::string want;
  };
  const std::vector<Case> cases{
      {"not an object", events(), json::array({100, 300}), "no column_starts"},
      {"no starts", events(), {{"header_lines", 1}}, "no column_starts"},
      {"starts not a list", events(), with(kEvents, "column_starts", "100, 300"), "no column_starts"},
      {"a start not a number", events(), with(kEvents, "column_starts", {100, "x"}), "column_starts are not positions"},
      {"no start", events(), with(kEvents, "column_starts", json::array()),
       "column_starts [] are not increasing positions"},
      {"forty-one starts", events(), with(kEvents, "column_starts", forty_one),
       "column_starts [0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, "
       "210, 220, 230, 240, 250, 260, 270, 280, 290, 300, 310, 320, 330, 340, 350, 360, 370, 380, 390, 400] are not "
       "increasing positions"},
      {"a repeated start", events(), with(kEvents, "column_starts", {100, 100}),
       "column_starts [100, 100] are not increasing positions"},
      {"a start going back", events(), with(kEvents, "column_starts", {80, 350, 330}),
       "column_starts [80, 350, 330] are not increasing positions"},
      {"halves away from zero, huge values saturated", events(),
       with(kEvents, "column_starts", {1e300, 2.5, -2.5, 0.49}),
       "column_starts [9223372036854775807, 3, -3, 0] are not increasing positions"},
      {"overlapping columns",
       table({{{"Age", 100, 150}, {"52.1 (9)", 300, 360}, {"60", 345, 400}},
              {{"Sex", 100, 150}, {"18", 300, 320}, {"17", 345, 365}}}),
       {{"column_starts", {100, 300, 340}}},
       "columns 2 and 3 overlap on the page"},
      {"the first line continued", events(), with(kEvents, "continued", {1}),
       "line 1 continues a row, but no row is above it"},
      {"a row of its own continued", events(), with(kEvents, "continued", {3}),
       "line 3 has its own label and values, so it starts a new row"},
      {"a footnote mark alone",
       table({{{"Age", 100, 150}, {"52", 300, 320}}, {{"a", 100, 105}}, {{"Sex", 100, 150}, {"18", 300, 320}}}),
       {{"column_starts", {100, 300}}},
       "line 2 is a footnote mark alone: list it in continued"},
      {"most rows unlabelled",
       table({{{"Age", 100, 150}, {"52", 300, 320}}, {{"18", 300, 320}}, {{"60", 300, 320}}}),
       {{"column_starts", {100, 300}}},
       "most rows have no label of their own: a table of merged cells keeps its picture"},
      {"a row without a label",
       table({{{"Age", 100, 150}, {"52", 300, 320}}, {{"Sex", 100, 150}, {"18", 300, 320}}, {{"60", 300, 320}}}),
       {{"column_starts", {100, 300}}},
       "line 3 has no row label: if it continues the row above, list it in continued"},
      {"an interval over a number",
       table({{{"Age", 100, 150}, {"(12, 15)", 300, 360}}, {{"45", 300, 320}}}),
       {{"column_starts", {100, 300}}, {"continued", {2}}},
       "a cell of row 1 holds \"(12, 15) / 45\", two entries: a line was given to the wrong row"},
      {"a dash in a shared cell",
       table({{{"Age", 100, 150}, {"52", 300, 320}}, {{"\u2013", 300, 310}}}),
       {{"column_starts", {100, 300}}, {"continued", {2}}},
       "a cell of row 1 holds \"52 / \u2013\", two entries: a line was given to the wrong row"},
      {"two columns in one",
       table({{{"Age", 100, 150}, {"52", 300, 320}, {"60", 370, 390}}, {{"Sex", 100, 150}, {"18", 300, 320}}}),
       {{"column_starts", {100, 300}}},
       "\"52\" and \"60\" stand a column apart but were given one column"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(message(c.phrases, c.answer), c.want);
  }
}

TEST(LayoutAnswer, MembersOfAnotherTypeCountAsMissing) {
  // Only JSON unsigned integers count: 1.0 and -1 do not, whatever their value.
  const auto p = events();
  for (const json& odd : {json(1.0), json(-1), json("1"), json(nullptr)}) {
    SCOPED_TRACE(odd.dump());
    json answer = kEvents;
    answer["header_lines"] = odd;
    answer["notes_from"] = odd;
    answer["continued"] = {odd, 3.0};
    const auto grid = read(p, answer);
    ASSERT_TRUE(grid) << grid.error();
    EXPECT_EQ(grid->header_rows, 0u);
    EXPECT_EQ(grid->rows.size(), 4u) << "the note line is a row of its own";
    EXPECT_TRUE(grid->notes.empty());
  }
  json not_a_list = kEvents;
  not_a_list["continued"] = 3;
  EXPECT_EQ(message(p, not_a_list), "");
}

TEST(LayoutAnswer, ColumnsWithoutBodyFragmentsAreDropped) {
  // Nothing starts near 360: every value is nearer 350.
  const auto p = table({{{"Age", 80, 120}, {"52", 350, 370}}, {{"Sex", 80, 120}, {"18", 352, 372}}});
  const auto grid = read(p, {{"column_starts", {80, 350, 360}}});
  ASSERT_TRUE(grid) << grid.error();
  EXPECT_EQ(grid->columns, 2u);
  EXPECT_EQ(rows_of(*grid), (std::vector<std::string>{"1 | 2", "3 | 4"}));

  // Without body lines no start is dropped: one header row, the rest notes.
  const auto headed = read(events(), {{"column_starts", {100, 300, 500}}, {"header_lines", 2}, {"notes_from", 2}});
  ASSERT_TRUE(headed) << headed.error();
  EXPECT_EQ(headed->columns, 3u);
  EXPECT_EQ(headed->header_rows, 1u);
  EXPECT_EQ(rows_of(*headed), (std::vector<std::string>{"1 | 2 | 3"}));
  EXPECT_EQ(headed->notes, (std::vector<size_t>{3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(check(events(), *headed), std::nullopt);
}

TEST(LayoutAnswer, WideFragmentsAndHeadingsSpanTheirColumns) {
  struct Case {
    const char* name;
    std::vector<Phrase> phrases;
    json answer;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases{
      {"a group label alone on its line",
       table({{{"Cardiovascular disease", 100, 400}},
              {{"Stroke", 110, 150}, {"3", 300, 310}, {"4", 500, 510}},
              {{"Angina", 110, 150}, {"5", 300, 310}, {"6", 500, 510}}}),
       {{"column_starts", {110, 300, 500}}},
       {"1*2 | .", "2 | 3 | 4", "5 | 6 | 7"}},
      {"a heading covering both columns",
       table({{{"Treatment arm", 300, 550}},
              {{"Placebo", 300, 360}, {"Active", 500, 560}},
              {{"Age", 100, 150}, {"52", 300, 360}, {"51", 500, 560}}}),
       {{"column_starts", {100, 300, 500}}, {"header_lines", 2}},
       {". | 1*2", ". | 2 | 3", "4 | 5 | 6"}},
      {"a short heading over two sub-headings",
       table({{{"Arm", 300, 320}},
              {{"Placebo", 300, 360}, {"Active", 500, 560}},
              {{"Age", 100, 150}, {"52", 300, 360}, {"51", 500, 560}}}),
       {{"column_starts", {100, 300, 500}}, {"header_lines", 2}},
       {". | 1*2", ". | 2 | 3", "4 | 5 | 6"}},
      {"a short heading with nothing under its neighbour",
       table({{{"Arm", 300, 320}}, {{"Placebo", 300, 360}}, {{"Age", 100, 150}, {"52", 300, 360}, {"51", 500, 560}}}),
       {{"column_starts", {100, 300, 500}}, {"header_lines", 2}},
       {". | 1 | .", ". | 2 | .", "3 | 4 | 5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto grid = read(c.phrases, c.answer);
    ASSERT_TRUE(grid) << grid.error();
    EXPECT_EQ(rows_of(*grid), c.rows);
    EXPECT_EQ(check(c.phrases, *grid), std::nullopt);
  }
}

TEST(LayoutAnswer, ContinuedLinesJoinTheRowAbove) {
  struct Case {
    const char* name;
    std::vector<std::vector<Piece>> lines;
    json starts;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases{
      {"the rest of a label",
       {{{"Chronic pyelonephritis,", 100, 250}, {"12", 300, 320}}, {{"interstitial", 100, 180}}},
       {100, 300},
       {"1+3 | 2"}},
      {"the rest of a value", {{{"Age", 100, 150}, {"692 (498\u2013", 300, 360}}, {{"841)", 300, 330}}}, {100, 300},
       {"1 | 2+3"}},
      {"a label with values under empty cells",
       {{{"Age", 100, 150}, {"52", 300, 320}}, {{"years", 100, 150}, {"60", 500, 520}}},
       {100, 300, 500},
       {"1+3 | 2 | 4"}},
      {"a number under an interval in two words",
       {{{"Age", 100, 150}, {"(12, 15)", 300, 360}}, {{"45 (p)", 300, 340}}},
       {100, 300},
       {"1 | 2+3"}},
      {"an interval under an interval",
       {{{"Age", 100, 150}, {"(12, 15)", 300, 360}}, {{"(13, 16)", 300, 360}}},
       {100, 300},
       {"1 | 2+3"}},
      {"a mark under a value", {{{"Age", 100, 150}, {"52", 300, 320}}, {{"b", 300, 305}}}, {100, 300}, {"1 | 2+3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = table(c.lines);
    const auto grid = read(p, {{"column_starts", c.starts}, {"continued", {2}}});
    ASSERT_TRUE(grid) << grid.error();
    EXPECT_EQ(rows_of(*grid), c.rows);
  }
  // A label of its own with a lone number is no footnote mark.
  const auto twelve = table({{{"Age", 100, 150}, {"52", 300, 320}}, {{"12", 100, 110}}});
  EXPECT_EQ(message(twelve, {{"column_starts", {100, 300}}}), "");
}

TEST(LayoutAnswer, EveryRejectionOfTheGridInOrder) {
  const auto p = events();
  const auto good = *read(p, kEvents);
  auto changed = [&](auto&& edit) {
    Grid g = good;
    edit(g);
    return check(p, g).value_or("");
  };
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  };
  const std::vector<Case> cases{
      {"empty", check(p, Grid{}).value_or(""), "0 columns, 0 rows, 0 header rows"},
      {"41 columns", changed([](Grid& g) { g.columns = 41; }), "41 columns, 3 rows, 1 header rows"},
      {"more header rows than rows", changed([](Grid& g) { g.header_rows = 4; }), "3 columns, 3 rows, 4 header rows"},
      {"a fragment beyond the list", changed([](Grid& g) { g.notes.push_back(11); }), "fragment 12 does not exist"},
      {"unused before twice",
       changed([](Grid& g) {
         g.rows[2][0].fragments = {0};
         g.notes.clear();
       }),
       "fragments not used: 7 10"},
      {"twice", changed([](Grid& g) { g.notes.push_back(4); }), "fragments used twice: 5"},
      {"spans short of the columns", changed([](Grid& g) { g.rows[1].pop_back(); g.notes.push_back(5); }),
       "row 2 has 2 cells, not 3"},
      {"cells out of order", changed([](Grid& g) { std::swap(g.rows[1][1], g.rows[1][2]); }),
       "the cells of row 2 do not run left to right"},
      {"rows running upward", changed([](Grid& g) { std::swap(g.rows[1], g.rows[2]); }),
       "two rows share a line or run upward"},
      {"a value under another column's value",
       changed([](Grid& g) {
         g.rows[2][0].fragments = {7};
         g.rows[2][1].fragments = {};
         g.notes.push_back(6);
       }),
       "cells in columns 2 and 1 stand one above the other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
}

}  // namespace
}  // namespace vantorel::table_llm
