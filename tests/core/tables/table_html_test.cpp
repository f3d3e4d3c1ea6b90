// The OCR model's HTML answer read into a grid, and its inline LaTeX turned into text.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tables/table_html.h"

namespace vantorel::table_read {
namespace {

// "row,col rowspan x colspan text" per cell, then the heading-row count.
std::vector<std::string> described(std::string_view reply) {
  const auto grid = parse_html(reply);
  if (!grid) return {"none"};
  std::vector<std::string> out;
  for (const auto& c : grid->cells) out.push_back(fmt::format("{},{} {}x{} {}", c.row, c.col, c.rowspan, c.colspan, c.text));
  out.push_back(fmt::format("heading {}", grid->header_rows));
  return out;
}

using Lines = std::vector<std::string>;

struct Case {
  const char* name;
  const char* reply;
  Lines grid;
};

void expect_grids(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(described(c.reply), c.grid) << c.name;
}

TEST(OcrHtml, OnlyTheFirstTableIsRead) {
  expect_grids({
      {"prose around two tables",
       "Here is the table:\n<p>Table 1</p><table><tr><td>A</td><td>B</td></tr></table>\nand <table><tr><td>X</td></tr></table>",
       {"0,0 1x1 A", "0,1 1x1 B", "heading 1"}},
      {"the first never closed", "<table><tr><td>A</td></tr><table><tr><td>B</td></tr></table>",
       {"0,0 1x1 A", "1,0 1x1 B", "heading 1"}},
      {"tags in any case", "<TABLE><Tr><TD>a</td></TR></TABLE><td>b</td>", {"0,0 1x1 a", "heading 1"}},
      {"no table tag at all", "<tr><td>a</td></tr>", {"0,0 1x1 a", "heading 1"}},
      {"nothing", "", {"none"}},
      {"prose only", "The image shows no table.", {"none"}},
      {"a table without cells", "<table><tr></tr></table>", {"none"}},
      {"cells only after the table", "<table></table><tr><td>a</td></tr>", {"none"}},
  });
}

TEST(OcrHtml, CellsAreReadForgivingly) {
  expect_grids({
      {"an unescaped <0.05 swallows its closing tag", "<tr><td>P</td><td><0.05</td><td>x</td></tr>",
       {"0,0 1x1 P", "0,1 1x1 x", "heading 1"}},
      {"p, br and div add a space; other tags go", "<tr><td>a<br>b<div>c</div><sup>2</sup><b>d</b></td><td><p>e</p></td></tr>",
       {"0,0 1x1 a b c 2d", "0,1 1x1 e", "heading 1"}},
      {"either closing tag closes either cell", "<tr><th>a</td><td>b</th></tr>", {"0,0 1x1 a", "0,1 1x1 b", "heading 1"}},
      {"a cell before any row opens one", "<td>a</td><tr><td>b</td></tr>", {"0,0 1x1 a", "1,0 1x1 b", "heading 1"}},
      {"a new cell drops one still open", "<tr><td>a<td>b</td></tr>", {"0,0 1x1 b", "heading 1"}},
      {"a cell open at the end is lost", "<tr><td>a</td><td>b", {"0,0 1x1 a", "heading 1"}},
      {"text outside cells is dropped", "<tr>x<td>a</td>y</tr>z", {"0,0 1x1 a", "heading 1"}},
      {"an empty cell stays", "<tr><td></td><td> </td></tr>", {"0,0 1x1 ", "0,1 1x1 ", "heading 1"}},
      {"multi-line tags", "<tr\n><td\nclass=\"x\">a</TD\n></tr>", {"0,0 1x1 a", "heading 1"}},
  });
}

TEST(OcrHtml, SpansPlaceCellsAfterCoveredPositions) {
  expect_grids({
      {"a row span pushes the next row's first cell",
       "<tr><td rowspan=2>A</td><td>B</td></tr><tr><td>C</td></tr>", {"0,0 2x1 A", "0,1 1x1 B", "1,1 1x1 C", "heading 1"}},
      {"a column span overlaps a row span from above",
       "<tr><td>a</td><td>b</td><td rowspan=\"2\">c</td></tr><tr><td colspan='3'>d</td><td>e</td></tr>",
       {"0,0 1x1 a", "0,1 1x1 b", "0,2 2x1 c", "1,0 1x3 d", "1,3 1x1 e", "heading 1"}},
      {"span values",
       "<tr><td colspan=0>a</td><td colspan=999>b</td><td ROWSPAN = '3'>c</td><td colspan=x>d</td>"
       "<td rowspan=2 colspan=3 rowspan=4>e</td><td colspan=99999999999>f</td></tr>",
       {"0,0 1x1 a", "0,1 1x60 b", "0,61 3x1 c", "0,62 1x1 d", "0,63 4x3 e", "0,66 1x1 f", "heading 1"}},
      {"empty rows count", "<tr></tr><tr><td>a</td></tr>", {"1,0 1x1 a", "heading 1"}},
  });
}

TEST(OcrHtml, HeadingRows) {
  const std::vector<std::pair<const char*, uint32_t>> cases{
      {"<thead><tr><td>a</td></tr><tr><td>b</td></tr></thead><tr><td>c</td></tr>", 2},
      {"<thead><tr><th>a</th></tr></thead><tr><th>b</th></tr>", 1},
      {"<tr><th>a</th><th>b</th></tr><tr><th>c</th><td>d</td></tr>", 1},
      {"<tr><th>a</th></tr><tr><th>b</th></tr><tr><td>c</td></tr>", 2},
      {"<tr><td>a</td></tr><tr><td>b</td></tr>", 1},
      {"<tr></tr><tr><th>a</th></tr>", 1},
      {"<tr><th>a</th></tr>", 1},
  };
  for (const auto& [reply, rows] : cases) {
    const auto grid = parse_html(reply);
    ASSERT_TRUE(grid) << reply;
    EXPECT_EQ(grid->header_rows, rows) << reply;
  }
}

std::string cell_text(const std::string& raw) {
  const auto grid = parse_html("<tr><td>" + raw + "</td></tr>");
  return grid ? grid->cells.at(0).text : "(none)";
}

TEST(OcrHtml, CellTextsAreDecodedCollapsedAndUntexed) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"&amp;#946;", "&#946;"},
      {"&#x3b2; &#946;", "\u03B2 \u03B2"},
      {"a&#xD800;b&#x110000;c&#99999999999;d&#X41;", "abcd&#X41;"},
      {"&amp;lt; &lt;0.05 &gt; &quot;x&#39; &eacute;", "&lt; <0.05 > \"x' &eacute;"},
      {"&nbsp;a&nbsp;&nbsp;b ", "a b"},
      {"a\u00A0\u2003b\n\t c", "a b c"},
      {"$\\beta$ (95% CI)", "\u03B2 (95% CI)"},
      {"&#36;\\pm&#36;", "\u00B1"},
  };
  for (const auto& [raw, text] : cases) EXPECT_EQ(cell_text(raw), text) << raw;
}

TEST(Untex, InlineMathBecomesText) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"$\\beta$ (95% CI)", "\u03B2 (95% CI)"},
      {"$5\\%$", "5%"},
      {"$\\mathrm{kg}/\\mathrm{m}^{2}$", "kg/m2"},
      {"$10^{-3}$", "10-3"},
      {"$x_2$", "x2"},
      {"$\\text{mean}_{adj}$", "meanadj"},
      {"$\\textcircled{1}$", "1"},
      {"costs $5", "costs $5"},
      {"$$x$$", "x"},
      {"a $ b $ c", "a b c"},
      {"\\beta and $\\beta$", "\\beta and \u03B2"},
      {"no maths \\% {x}", "no maths \\% {x}"},
      {"$\\Delta\\varepsilon\\varPhi\\Sigma\\sigma\\rho\\omega\\Omega\\Alpha$",
       "\u0394\u03B5\u03A6\u03A3\u03C3\u03C1\u03C9\u03A9\u0391"},
      {"$\\left( x \\right)$", "left( x right)"},
      {"$\\log \\var \\varx \\Var$", "log var varx Var"},
      {"$\\pm\\geq\\ge\\leq\\le\\times\\cdot\\circ\\bullet\\square\\checkmark\\dagger\\ddagger\\P\\S$",
       "\u00B1\u2265\u2265\u2264\u2264\u00D7\u00B7\u2218\u2022\u25A1\u2713\u2020\u2021\u00B6\u00A7"},
      {"$\\PM$", "PM"},
  };
  for (const auto& [text, plain] : cases) EXPECT_EQ(untex(text), plain) << text;
}

}  // namespace
}  // namespace vantorel::table_read
