// Count (percent) cells of typeset tables against their column's N, and total columns
// against the sum of their groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "numbers/numbers_grim.h"
#include "numbers/numbers_tables.h"
#include "pdf/intake.h"
#include "typeset_table.h"

namespace vantorel::numbers {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct Ran {
  std::vector<NumberFinding> findings;
  NumbersChecked checked;
};

Ran run(const table_llm::TypesetTable& t, std::string_view manuscript = "") {
  article::Article a;
  a.display_items = {table_item("Outcomes by arm", t)};
  Ran out;
  numbers_tables::table_arithmetic(a, Source(manuscript), out.findings, out.checked);
  return out;
}

std::vector<std::string> headlines(const std::vector<NumberFinding>& findings) {
  std::vector<std::string> out;
  for (const auto& f : findings) out.push_back(f.headline);
  return out;
}

TEST(TableArithmetic, CellsAndHeadingsAreRead) {
  struct Cp {
    std::string text;
    bool reads;
    double p = 0, half = 0;
    uint64_t k = 0;
    std::string printed = "";
  };
  const std::vector<Cp> cells{
      {"12 (40.0%)", true, 40, 0.05, 12, "40.0"}, {"7 ( 3 )", true, 3, 0.5, 7, "3"}, {"12 (40.0%) a", false},
      {"12/30 (40%)", false},  {"5 (100.5)", false}, {"\u0661\u0662 (40)", false},  // Arabic-Indic digits
      {"12.5 (40)", false},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(c.text);
    const auto r = numbers_tables::count_percent(c.text);
    ASSERT_EQ(r.has_value(), c.reads);
    if (!r) continue;
    EXPECT_DOUBLE_EQ(r->p, c.p);
    EXPECT_DOUBLE_EQ(r->half, c.half);
    EXPECT_EQ(r->k, c.k);
    EXPECT_EQ(r->printed, c.printed);
  }
  const std::vector<std::pair<std::string, std::optional<uint64_t>>> heads{
      {"Control, n = 1,204", 1204}, {"Total (N=38)", 38}, {"n = 0", std::nullopt},
      {"Intervention", std::nullopt}, {"n = 1234567", std::nullopt}, {"Arm (n = 20) (n = 30)", 20}};
  for (const auto& [text, n] : heads) EXPECT_EQ(numbers_tables::head_n(text), n) << text;
}

TEST(TableArithmetic, ASpanningCellStandsInItsFirstColumn) {
  table_llm::TypesetTable t;
  t.header_rows = 2;
  t.rows = {{cell(""), cell("Men (n = 10)", 2), cell("")},
            row({"", "Young", "Old (n = 40)", "Total"}),
            {cell(" Smokers "), cell("5 (50.0)"), {{{"8 (20.0)"}, {"a", true}}}}};
  const auto grid = numbers_tables::text_grid(t);
  EXPECT_EQ(grid, (numbers_tables::TextGrid{{"", "Men (n = 10)", "", ""}, {"", "Young", "Old (n = 40)", "Total"},
                                            {"Smokers", "5 (50.0)", "8 (20.0)"}}));
  EXPECT_EQ(numbers_tables::column_headings(grid, 2, numbers_tables::width(grid)),
            (std::vector<std::string>{"", "Men (n = 10) Young", "Old (n = 40)", "Total"}));
}

TEST(TableArithmetic, PercentagesAgainstTheColumnsN) {
  struct Case {
    std::string note;
    Rows rows;  // one heading row
    uint32_t counted;
    std::vector<std::string> reported;
  };
  const std::vector<Case> cases{
      {"trusted through another cell",
       {{"Outcome", "Intervention (n = 50)"}, {"Nausea", "10 (20.0)"}, {"Vomiting", "20 (30.0)"}},
       2,
       {"Table 2, Vomiting: 20 of 50 printed as 30.0%"}},
      {"no cell trusts the column", {{"Outcome", "Intervention (n = 50)"}, {"Vomiting", "20 (30.0)"}}, 0, {}},
      {"a percentage above the count's share is never reported",
       {{"Outcome", "n = 50"}, {"Nausea", "10 (20.0)"}, {"Vomiting", "20 (45.0)"}},
       2,
       {}},
      {"a cut-off print trusts the column and is still reported",
       {{"Outcome", "All (n = 500)"}, {"Falls", "169 (33)"}},
       1,
       {"Table 2, Falls: 169 of 500 printed as 33%"}},
      {"measures are no counts",
       {{"Outcome", "A (n = 40)"}, {"Men", "20 (50.0)"}, {"Age, years", "30 (50.0)"}, {"BMI", "30 (50.0)"}},
       1,
       {}},
      {"a count above N is skipped", {{"Outcome", "A (n = 40)"}, {"Men", "20 (50.0)"}, {"Visits", "60 (50.0)"}}, 1, {}},
      {"a row-percentage row is left out",
       {{"Outcome", "A (n = 40)", "B (n = 40)"}, {"Men", "20 (50.0)", "10 (25.0)"}, {"Smokers", "30 (60.0)", "20 (40.0)"}},
       2,
       {}},
      {"a row's share under one group column only is no row-percentage row",
       {{"Outcome", "A (n = 40)", "Total (n = 40)"}, {"Men", "20 (50.0)", "20 (50.0)"}, {"Smokers", "30 (100)", "30 (60.0)"}},
       4,
       {"Table 2, Smokers: 30 of 40 printed as 60.0%"}},
      {"columns in order, rows in order",
       {{"Outcome", "A (n = 10)", "B (n = 20)"},
        {"Men", "5 (10.0)", "10 (50.0)"},
        {"Women", "5 (50.0)", "10 (20.0)"}},
       4,
       {"Table 2, Men: 5 of 10 printed as 10.0%", "Table 2, Women: 10 of 20 printed as 20.0%"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    const auto [findings, checked] = run(typeset(1, c.rows));
    EXPECT_EQ(checked.tables, c.counted);
    EXPECT_EQ(headlines(findings), c.reported);
  }
}

TEST(TableArithmetic, APercentFindingNamesTheColumnAndIsConfirmedByItsRow) {
  auto t = typeset(1, {{"Outcome", "Intervention (n = 50)", "", "Control, n = 2,500"},
                       {"Nausea", "10 (20.0)", "", "500 (20.0)"},
                       {"Vomiting", "20 (30.0)", "", "999 (30.0)"}});
  t.rows[1][1] = {{{"10 (20.0)"}, {"b", true}}};  // a raised note mark after the count
  const auto [findings, checked] = run(t);
  EXPECT_EQ(checked.tables, 4u);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].summary,
            "Table 2 gives each group's count with its percentage. For \u201cVomiting\u201d in Intervention it prints "
            "20 (30.0%), but 20 of the 50 in Intervention is 40%. The column's other cells are their count out of 50, "
            "so either the count or the percentage is wrong.");
  EXPECT_EQ(findings[0].calc, "20 / 50 = 40%, not 30.0%");
  EXPECT_EQ(findings[1].calc, "999 / 2500 = 40%, not 30.0%");  // 39.96 to one decimal
  EXPECT_NE(findings[1].summary.find("in Control it prints"), std::string::npos);
  ASSERT_EQ(findings[1].places.size(), 1u);
  const auto& place = findings[1].places[0];
  EXPECT_EQ(place.label, "Table 2");
  EXPECT_EQ(place.snippet, "999 (30.0)");
  ASSERT_TRUE(place.table);
  EXPECT_EQ(place.table->row, 2u);
  EXPECT_EQ(place.table->col, 3u);
  EXPECT_EQ(place.table->row_label, "Vomiting");
  EXPECT_EQ(place.table->col_label, "Control, n = 2,500");
  EXPECT_EQ(place.table->page, 3u);

  // The row's texts joined with single spaces, the empty column leaving two.
  EXPECT_EQ(run(t, "Table 2\nVomiting 20 (30.0)  999 (30.0)\n").findings.size(), 2u);
  const auto unconfirmed = run(t, "Table 2\nVomiting 20 (30.0) 999 (30.0)\n");
  EXPECT_TRUE(unconfirmed.findings.empty());
  EXPECT_EQ(unconfirmed.checked.tables, 4u);
}

TEST(TableArithmetic, TheTotalColumnAgainstItsGroups) {
  struct Case {
    std::string note;
    Rows rows;
    uint32_t counted;
    std::vector<std::string> reported;
  };
  const std::vector<std::string> heads{"Outcome", "A (n = 40)", "B (n = 60)", "Total (n = 100)"};
  const std::vector<Case> cases{
      {"groups add up to 30", {heads, {"Falls", "10 (25.0)", "20 (33.3)", "31 (31.0)"}}, 4,
       {"Table 2, Falls: groups add up to 30, the total says 31"}},
      {"the Ns do not add up",
       {{"Outcome", "A (n = 40)", "B (n = 60)", "Total (n = 101)"}, {"Falls", "10 (25.0)", "20 (33.3)", "31 (31.0)"}},
       2,
       {}},
      {"measure rows and rows with a group cell missing are passed over",
       {heads, {"BMI", "10 (25.0)", "20 (33.3)", "31 (31.0)"}, {"Falls", "10 (25.0)", "\u2013", "31 (31.0)"}},
       2,
       {}},
      {"only the first total-like column is the total",
       {{"Outcome", "A (n = 40)", "B (n = 60)", "Total (n = 200)", "Overall (n = 100)"},
        {"Falls", "10 (25.0)", "20 (33.3)", "61 (30.5)", "30 (30.0)"}},
       5,
       {"Table 2, Falls: groups add up to 60, the total says 61"}},
      {"a total without N", {{"Outcome", "A (n = 40)", "B (n = 60)", "Total"}, {"Falls", "10 (25.0)", "20 (33.3)", "3"}},
       2,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    const auto [findings, checked] = run(typeset(1, c.rows));
    EXPECT_EQ(checked.tables, c.counted);
    EXPECT_EQ(headlines(findings), c.reported);
  }

  const auto [findings, checked] = run(typeset(1, cases[0].rows));
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].check, "table.total");
  EXPECT_EQ(findings[0].summary,
            "In Table 2 the total column is the sum of the groups (40 + 60 = 100). For \u201cFalls\u201d the groups give "
            "10 + 20 = 30, but the total column prints 31.");
  EXPECT_EQ(findings[0].calc, "10 + 20 = 30 \u2260 31");
  EXPECT_EQ(findings[0].places[0].table->col, 3u);
  EXPECT_EQ(findings[0].places[0].table->col_label, "Total (n = 100)");
}

// The reading view of numbers.pdf as a table reader would leave it, checked against the
// fixture's own text layer.
TEST(TableArithmetic, CheckCountedRunsTheTableChecksAfterSignificanceAndTwice) {
  const auto texts = pdf::extract_texts(test::fixture_bytes("numbers.pdf"), 10);
  ASSERT_TRUE(texts) << texts.error();
  std::string manuscript;
  for (const auto& t : *texts) manuscript += (manuscript.empty() ? "" : "\n\n") + t;
  article::Article a;
  a.abstract_paragraphs = {"HR 0.72 (95% CI 0.61 to 0.85) for mortality in treated patients."};
  a.sections = {{"Results", "",
                 {"For mortality in treated patients, the HR was 0.72 (95% CI 0.61 to 0.88). Mean PHQ-9 scores were "
                  "12.34 (SD 4.10; n = 20).",
                  "The difference was significant (p = 0.08)."}}};
  a.display_items = {table_item(
      "Outcomes by arm",
      typeset(1, {{"Outcome", "Intervention (n = 20)", "Control (n = 18)", "Total (n = 38)"},
                  {"Nausea", "10 (50.0)", "6 (33.3)", "16 (42.1)"},
                  {"Vomiting", "8 (30.0)", "4 (22.2)", "12 (31.6)"},
                  {"Headache", "5 (25.0)", "3 (16.7)", "9 (23.7)"},
                  {"PHQ-9 total score, mean (SD)", "12.34 (4.10)", "11.50 (3.90)", "11.94 (4.00)"}}))};
  const auto [findings, checked] = check_counted(a, manuscript);
  std::vector<std::string> order;
  for (const auto& f : findings) order.push_back(f.check);
  EXPECT_EQ(order, (std::vector<std::string>{"sig.claim", "twice.interval", "table.percent", "table.total", "grim"}));
  EXPECT_EQ(headlines(findings)[2], "Table 2, Vomiting: 8 of 20 printed as 30.0%");
  EXPECT_EQ(headlines(findings)[3], "Table 2, Headache: groups add up to 8, the total says 9");
  EXPECT_EQ(headlines(findings)[4],
            "Table 2, PHQ-9 total score, mean (SD): mean 12.34 impossible for 16\u201320 people");
  EXPECT_EQ(checked.twice, 1u);
  EXPECT_EQ(checked.tables, 12u);  // nine cells under their column's N, three total rows
  EXPECT_EQ(checked.grim, 3u);     // the mean in the text is never tested
}

// Both table checks read only tables with heading rows and body rows below them.
TEST(TableArithmetic, TablesWithoutBodyRowsGiveNothing) {
  const Rows rows{{"Outcome", "A (n = 10)"}, {"Men", "5 (10.0)"}};
  table_llm::TypesetTable empty_rows;
  empty_rows.header_rows = 1;
  empty_rows.rows = {{}, {}, {}};  // no column at all
  for (const auto& t : {typeset(0, rows), typeset(2, rows), empty_rows}) {
    article::Article a;
    a.display_items = {table_item("", t)};
    std::vector<NumberFinding> findings;
    NumbersChecked checked;
    numbers_tables::table_arithmetic(a, Source(""), findings, checked);
    numbers_grim::grim(a, Source(""), findings, checked);
    EXPECT_TRUE(findings.empty());
    EXPECT_EQ(checked.tables + checked.grim, 0u);
  }
}

}  // namespace
}  // namespace vantorel::numbers
