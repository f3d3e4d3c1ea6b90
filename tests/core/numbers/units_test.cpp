// The units the number checks read, built from a reading view, and the JSON of a finding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numbers/numbers.h"
#include "numbers/units.h"
#include "typeset_table.h"

namespace vantorel::numbers {
namespace {

TEST(NumberUnits, TextUnitsFollowTheReadingViewAndSkipAbstractAndReferences) {
  article::Article a;
  a.abstract_paragraphs = {"Mortality fell \u2212 a lot.", "Second."};
  a.sections = {{" Abstract ", "", {"repeated abstract"}},
                {"References and notes", "", {"1. Doe J."}},
                {"REFERENCES", "", {"2. Roe K."}},
                {"Referee comments", "", {"kept"}},
                {"  Methods ", "", {"m1", "m2"}},
                {"", "", {"untitled"}}};
  article::ArticleDisplayItem fig;
  fig.kind = "figure";
  fig.label = "Figure 1";
  fig.caption = "Weight \u2014 by week";
  a.display_items = {fig};

  const auto units = units_of(a);
  std::vector<std::string> labels, texts;
  for (const auto& u : units) {
    labels.push_back(u.label);
    texts.push_back(u.text);
    EXPECT_FALSE(u.table);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Abstract", "Abstract", "Referee comments", "Methods", "Methods", "Text",
                                              "Figure 1"}));
  EXPECT_EQ(texts.front(), "Mortality fell - a lot.");
  EXPECT_EQ(texts.back(), "Weight \u2013 by week");
  EXPECT_TRUE(units[0].abstract && units[1].abstract);
  EXPECT_FALSE(units[2].abstract || units[2].caption);
  EXPECT_TRUE(units.back().caption);
  EXPECT_TRUE(units_of(article::Article{}).empty());
}

TEST(NumberUnits, TableCellsCarryTheirRowAndColumnLabels) {
  table_llm::TypesetTable t;
  t.columns = 3;
  t.header_rows = 2;
  t.rows = {row({"", "Treatment", ""}), row({"", "n (%)", ""}), row({"Nausea", "12 (30)", " "}), row({"", "7 (18)", "9"}),
            row({"Only one cell"})};
  t.rows[3][2] = {{{"9", false}, {"a", true}}};  // a raised note mark is no part of the count
  article::Article a;
  a.display_items = {table_item("   ", t)};  // a blank caption gives no unit, the cells still do

  const auto units = units_of(a);
  ASSERT_EQ(units.size(), 3u);
  const auto& first = units[0];
  EXPECT_EQ(first.label, "Table 2");
  EXPECT_EQ(first.snippet, "12 (30)");
  ASSERT_TRUE(first.table);
  EXPECT_EQ(first.table->row_label, "Nausea");
  EXPECT_EQ(first.table->col_label, "Treatment n (%)");
  EXPECT_EQ(first.table->row, 2u);
  EXPECT_EQ(first.table->col, 1u);
  EXPECT_EQ(first.table->page, 3u);
  EXPECT_FLOAT_EQ(first.table->h, 0.25f);
  EXPECT_FALSE(first.interval_table);
  EXPECT_EQ(units[1].table->row_label, "");  // an empty first cell still gives units
  EXPECT_EQ(units[2].text, "9");
  EXPECT_EQ(units[2].table->col_label, "");  // the header cells of that index are empty

  t.header_rows = 5;  // headings only
  a.display_items = {table_item("Outcomes by arm", t)};
  ASSERT_EQ(units_of(a).size(), 1u);
  EXPECT_TRUE(units_of(a)[0].caption);
}

TEST(NumberUnits, ATableNamingAnIntervalMarksEveryCell) {
  table_llm::TypesetTable t;
  t.columns = 2;
  t.header_rows = 1;
  t.rows = {row({"", "OR (95% CI)"}), row({"Age", "1.4 (1.1\u20131.9)"})};
  article::Article a;
  a.display_items = {table_item("Odds of readmission", t)};
  EXPECT_TRUE(units_of(a).back().interval_table);  // named in a heading cell

  t.rows[0][1] = cell("OR");
  a.display_items = {table_item("Odds of readmission with their interquartile spread", t)};
  EXPECT_TRUE(units_of(a).back().interval_table);
  a.display_items = {table_item("Odds of readmission by arrangement", t)};  // "range" only as a word
  EXPECT_FALSE(units_of(a).back().interval_table);
}

TEST(NumberUnits, FindingJson) {
  const NumberFinding f{"H", "percent", "S", "C", {{"Results", "12/40 (33%)", std::nullopt}}};
  const Json j = to_json(f);
  ASSERT_EQ(j["places"].size(), 1u);
  EXPECT_EQ(j["places"][0], (Json{{"label", "Results"}, {"snippet", "12/40 (33%)"}}));
  EXPECT_EQ(j["check"], "percent");
  const Place cellp{"Table 2", "9", CellPlace{"Age", "OR", 1, 1, 3, 0.5f, 0, 0, 0}};
  EXPECT_EQ(to_json(cellp)["table"]["colLabel"], "OR");
  EXPECT_EQ(to_json(cellp)["table"]["l"], 0.5);
}

}  // namespace
}  // namespace vantorel::numbers
