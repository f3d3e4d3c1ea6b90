// An OCR reading grounded in the crop's PDF words, the text each grounded cell shows, and the
// table typeset from an accepted reading; grids and words built here.
#include <gtest/gtest.h>

#include "tables/table_ground.h"
#include "tables/table_read.h"

namespace vantorel::table_read {
namespace {

using table_locate::Word;
using Texts = std::vector<std::string>;

constexpr float kLine = 0.04f, kHeight = 0.02f;

// A word on line `line` (0 at the top), 0.01 wide per character.
Word word(const std::string& text, float x0, size_t line) {
  const float y0 = 0.1f + kLine * static_cast<float>(line);
  return {text, x0, x0 + 0.01f * static_cast<float>(text.size()), y0, y0 + kHeight};
}

// A raised, smaller word on line `line`.
Word raised_word(const std::string& text, float x0, size_t line) {
  Word w = word(text, x0, line);
  w.y1 = w.y0 + 0.012f;
  return w;
}

// One cell per text, each spanning one row and column.
Grid grid_of(const std::vector<Texts>& rows, uint32_t header_rows) {
  Grid g;
  g.header_rows = header_rows;
  for (uint32_t r = 0; r < rows.size(); ++r)
    for (uint32_t c = 0; c < rows[r].size(); ++c) g.cells.push_back({rows[r][c], r, c, 1, 1});
  return g;
}

constexpr float kCols[] = {0.05f, 0.40f, 0.70f};

// The PDF words of a table printed as the texts say, one word per cell, from line `first` on.
std::vector<Word> printed(const std::vector<Texts>& rows, size_t first = 0) {
  std::vector<Word> out;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].empty()) out.push_back(word(rows[r][c], kCols[c], first + r));
  return out;
}

const std::vector<Texts> kRows{{"Arm", "n", "Mean"}, {"A", "12", "3.5"}, {"B", "15", "4.1"}, {"C", "9", "2.2"}};

Texts texts_of(const Grounded& cell, const std::vector<Word>& words) {
  Texts out;
  for (size_t i : cell.words) out.push_back(words[i].text);
  return out;
}

Texts starting(const Texts& problems, std::string_view prefix) {
  Texts out;
  for (const auto& p : problems)
    if (p.starts_with(prefix)) out.push_back(p);
  return out;
}

TEST(TableGround, CellsTakeTheWordsOfTheirLinesAboveIsFreeAndBelowAreNotes) {
  auto words = printed(kRows, 1);
  words.insert(words.begin(), word("Table 1 Outcomes by arm", 0.05f, 0));
  words.push_back(word("a", 0.05f, 5));
  words.push_back(word("Adjusted.", 0.07f, 5));
  words.push_back(word("D", 0.05f, 6));  // a row the model missed is a note too
  const auto g = ground(grid_of(kRows, 1), words);
  EXPECT_EQ(g.problems, Texts{});
  EXPECT_EQ(g.header_rows, 1u);
  ASSERT_EQ(g.cells.size(), 12u);
  for (size_t i = 0; i < g.cells.size(); ++i) EXPECT_EQ(texts_of(g.cells[i], words), Texts{g.cells[i].text}) << i;
  ASSERT_EQ(g.notes.size(), 2u);
  EXPECT_EQ(seg_text(words, g.notes[0]), "a Adjusted.");
  EXPECT_EQ(seg_text(words, g.notes[1]), "D");

  // No cells: every line is a note and the shape is the only problem.
  const auto empty = ground(Grid{}, words);
  EXPECT_EQ(empty.problems, Texts{"not a table: fewer than two filled columns or three filled rows"});
  EXPECT_EQ(empty.notes.size(), 7u);
}

TEST(TableGround, ASpanningFirstOrLastRowIsDroppedUnlessTheGridHasOneColumn) {
  struct Case {
    const char* name;
    Grid grid;
    uint32_t cells, header_rows;
  };
  auto footnote = grid_of(kRows, 1);
  footnote.cells.push_back({"a Adjusted", 4, 0, 1, 3});
  auto title = grid_of(kRows, 0);
  for (auto& c : title.cells) ++c.row;
  title.cells.insert(title.cells.begin(), {"Table 1", 0, 0, 1, 3});
  auto both = title;
  both.header_rows = 2;
  both.cells.push_back({"a Adjusted", 5, 0, 1, 3});
  Grid one_column;
  for (uint32_t r = 0; r < 4; ++r) one_column.cells.push_back({r == 0 ? "Arm" : "x", r, 0, 1, 1});
  const std::vector<Case> cases{
      {"a footnote row", footnote, 12, 1},
      {"a title row: 0 heading rows become 1", title, 12, 1},
      {"both, a heading row less", both, 12, 1},
      {"one column keeps its rows", one_column, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto g = ground(c.grid, {});
    EXPECT_EQ(g.cells.size(), c.cells);
    EXPECT_EQ(g.header_rows, c.header_rows);
    EXPECT_EQ(g.cells[0].text, "Arm");
    EXPECT_EQ(g.cells[0].row, 0u);
  }
}

TEST(TableGround, CellTextsAgreeByEqualityGreekLettersLostGlyphsOrTokens) {
  struct Case {
    const char* ocr;
    const char* pdf;
    bool agrees;
  };
  const std::vector<Case> cases{
      {"12.5", "12\u00B75", true},  {"12.5", "12,5", true},     {"12.5", "125", false},
      {"125", "12.5", false},       {"\u22120.3", "-0.3", true}, {"\u03B2", "b", true},
      {"\u03B2", "2", false},       {"efficacy", "ef\uFFFDcacy", true}, {"Efficacy", "E\uFFFDcacy", true},
      {"effcacy", "e\uFFFDcacy", true}, {"efficacy", "ef\uFFFDcacz", false}, {"y Age", "Age, y", true},
      {"Age", "Ages", false},       {"\uFB01t", "FIT", true},    {"[a]", "(a)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ocr) + " / " + c.pdf);
    auto ocr = kRows, pdf = kRows;
    ocr[1][0] = c.ocr;
    pdf[1][0] = c.pdf;
    const auto g = ground(grid_of(ocr, 1), printed(pdf));
    const Texts expected = c.agrees ? Texts{} : Texts{"r1c0: reads \"" + std::string(c.ocr) + "\", the PDF has \"" + c.pdf + "\""};
    EXPECT_EQ(g.problems, expected);
  }
}

TEST(TableGround, WordsWhollyInTheNextColumnAreReported) {
  // Row 2's "15" printed under Mean, where the model read it in the n column (band 0.40 to 0.42).
  for (const auto& [x0, reported] : std::vector<std::pair<float, bool>>{{0.70f, true}, {0.415f, false}}) {
    SCOPED_TRACE(x0);
    auto ocr = kRows;
    ocr[2][2] = "";
    auto words = printed(kRows);
    std::erase_if(words, [](const Word& w) { return w.text == "4.1"; });
    for (auto& w : words)
      if (w.text == "15") w.x0 = x0, w.x1 = x0 + 0.02f;
    const auto g = ground(grid_of(ocr, 1), words);
    EXPECT_EQ(starting(g.problems, "r2"), reported ? Texts{"r2c1: its words sit in a neighbouring column"} : Texts{});
  }
}

TEST(TableGround, ColumnHeadingsAndValuesFitTogether) {
  struct Case {
    const char* name;
    std::vector<Texts> rows;
    uint32_t header_rows;
    Texts problems;
  };
  const std::vector<Case> cases{
      {"one headed column is not enough to complain",
       {{"Arm", "", "", "Total"}, {"A", "1", "2", "3"}, {"B", "4", "5", "9"}},
       1,
       {}},
      {"two are",
       {{"Arm", "", "Drug", "Total"}, {"A", "1", "2", "3"}, {"B", "4", "5", "9"}},
       1,
       {"column 1: values under no heading"}},
      {"a heading over no values",
       {{"Arm", "n", "Drug", "Total"}, {"A", "1", "", "3"}, {"B", "4", "", "9"}},
       1,
       {"column 2: a heading over no values"}},
      {"a row of words under the heading rows heads too",
       {{"Arm", "n", "Drug", ""}, {"", "", "", ""}, {"", "Low", "High", "Mid"}, {"A", "1", "2", "3"}, {"B", "4", "5", "9"}},
       2,
       {}},
      {"but never the last row",
       {{"Arm", "n", "Drug", ""}, {"A", "1", "2", "3"}, {"", "Low", "High", "Mid"}},
       1,
       {"column 3: values under no heading"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto g = ground(grid_of(c.rows, c.header_rows), {});
    EXPECT_EQ(starting(g.problems, "column"), c.problems);
    EXPECT_EQ(g.header_rows, c.header_rows);
  }
}

TEST(TableGround, TokensAndGrams) {
  EXPECT_EQ(toks("Mean (SD)"), (Texts{"mean", "sd"}));
  EXPECT_EQ(toks("\u2265 18 y"), (Texts{"18", "y"}));
  EXPECT_EQ(toks("\u03B2-Blocker caf\u00E9"), (Texts{"blocker", "caf"}));
  EXPECT_EQ(grams("abab"), (Grams{{"a", 2}, {"b", 2}, {"ab", 2}, {"ba", 1}}));
  EXPECT_EQ(grams("\u03B1\u00B1"), (Grams{{"\u03B1", 1}, {"\u00B1", 1}, {"\u03B1\u00B1", 1}}));
  EXPECT_TRUE(grams("").empty());
  EXPECT_EQ(folded("\u03A3\uFB01"), "\u03C3fi");
}

TEST(CellShown, ThePdfTextWithOnlySymbolsGreekAndLigaturesRestored) {
  struct Case {
    Texts pdf;
    const char* ocr;
    const char* shown;
  };
  const std::vector<Case> cases{
      {{"e", "ffi", "cacy"}, "Efficacy", "efficacy"},
      {{"E\uFFFDcacy"}, "Efficacy", "Efficacy"},
      {{"0.5", "1.2"}, "0.5\u22121.2", "0.5\u22121.2"},
      {{"5", "10"}, "5-10", "5\u221210"},
      {{"TNF-"}, "TNF-\u03B1", "TNF-\u03B1"},
      {{"TNF-a"}, "TNF-\u03B1", "TNF-a"},
      {{"12", "3"}, "12 \u00B1 3", "12 \u00B13"},
      {{"n", "(%)"}, "n %", "n (%)"},
      {{}, "\u2014", "\u2014"},
      {{}, "\uFB01t  x", "fit  x"},
      {{"<0.05"}, "&lt;0.05", "<0.05"},
      {{"\u00B1", "12", "3"}, "12 \u00B1 3", "\u00B1 12 3"},
      {{"\u22125"}, "-5", "\u22125"},
      {{"treat\u0002", "ment"}, "treatment", "treatment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ocr);
    std::vector<Word> words;
    Grounded cell{c.ocr, 0, 0, 1, 1, {}};
    for (size_t i = 0; i < c.pdf.size(); ++i) {
      words.push_back(word(c.pdf[i], 0.1f * static_cast<float>(i), 0));
      cell.words.push_back(i);
    }
    EXPECT_EQ(shown(cell, words), c.shown);
  }
  EXPECT_EQ(rejoin_ligatures("e ffi cacy and o ff er", "efficacy and offer"), "efficacy and offer");
  EXPECT_EQ(rejoin_ligatures("e ffi cacy", "the drug"), "e ffi cacy") << "nothing in the OCR text to follow";
  EXPECT_EQ(rejoin_ligatures("de \uFB01 ned", "de fined"), "de fined");
}

// Table 1 of a trial: the sub-row "Male" indented, a raised note mark, two notes below.
std::vector<Word> trial_words(float male_x) {
  std::vector<Word> w{word("Characteristic", 0.05f, 0), word("Drug", 0.40f, 0), word("Placebo", 0.70f, 0),
                      word("Age,", 0.05f, 1),           word("y", 0.10f, 1),     word("12.5", 0.40f, 1),
                      raised_word("a", 0.445f, 1),      word("11.0", 0.70f, 1),  word("Male", male_x, 2),
                      word("8", 0.40f, 2),              word("9", 0.70f, 2),     word("Female", 0.05f, 3),
                      word("4", 0.40f, 3),              raised_word("\u2020", 0.70f, 3)};
  w.push_back(raised_word("a", 0.05f, 4));
  for (const auto& [text, x] : std::vector<std::pair<const char*, float>>{
           {"Adjusted", 0.065f}, {"for", 0.16f}, {"age", 0.20f}, {"and", 0.24f}})
    w.push_back(word(text, x, 4));
  w.push_back(word("sex.", 0.05f, 5));
  w.push_back(word("b", 0.05f, 6));
  w.push_back(word("Median", 0.065f, 6));
  w.push_back(word("(IQR).", 0.14f, 6));
  return w;
}

const std::vector<Texts> kTrial{{"Characteristic", "Drug", "Placebo"},
                                {"Age, y", "12.5 a", "11.0"},
                                {"Male", "8", "9"},
                                {"Female", "4", "\u2020"}};

using Parts = std::vector<std::pair<std::string, bool>>;

Parts parts(const std::vector<table_llm::Seg>& segs) {
  Parts out;
  for (const auto& s : segs) out.emplace_back(s.text, s.sup);
  return out;
}

TEST(OcrTypeset, CellsFromThePdfWithSuperscriptsIndentsAndNotes) {
  const auto t = typeset(grid_of(kTrial, 1), trial_words(0.06f));
  ASSERT_TRUE(t) << ::testing::PrintToString(t.error());
  EXPECT_EQ(t->columns, 3u);
  EXPECT_EQ(t->header_rows, 1u);
  ASSERT_EQ(t->rows.size(), 4u);
  EXPECT_EQ(parts(t->rows[1][0].segs), (Parts{{"Age, y", false}}));
  EXPECT_EQ(parts(t->rows[1][1].segs), (Parts{{"12.5", false}, {"a", true}}));
  EXPECT_EQ(parts(t->rows[3][2].segs), (Parts{{"\u2020", false}})) << "a lone raised mark stays plain";
  std::vector<int> indents;
  for (const auto& row : t->rows) indents.push_back(row[0].indent);
  EXPECT_EQ(indents, (std::vector<int>{0, 0, 1, 0}));
  ASSERT_EQ(t->notes.size(), 2u);
  EXPECT_EQ(parts(t->notes[0]), (Parts{{"a", true}, {" Adjusted for age and sex.", false}}));
  EXPECT_EQ(parts(t->notes[1]), (Parts{{"b Median (IQR).", false}}));

  // Half the step is no indent; heading rows are never indented.
  const auto half = typeset(grid_of(kTrial, 1), trial_words(0.055f));
  ASSERT_TRUE(half);
  EXPECT_EQ(half->rows[2][0].indent, 0);
  auto heading = trial_words(0.06f);
  heading[0].x0 += 0.03f, heading[0].x1 += 0.03f;
  const auto indented_heading = typeset(grid_of(kTrial, 1), heading);
  ASSERT_TRUE(indented_heading) << ::testing::PrintToString(indented_heading.error());
  EXPECT_EQ(indented_heading->rows[0][0].indent, 0);
}

TEST(OcrTypeset, CellsReachingDownLeaveEmptyCellsOfTheirSpan) {
  auto grid = grid_of({{"Group", "n", "%"}, {"Arm A", "1", "2"}, {"3", "4"}, {"5", "6"}}, 1);
  for (auto& c : grid.cells) {
    if (c.text == "Arm A") c.rowspan = 3;
    if (c.row >= 2) ++c.col;
  }
  const std::vector<Word> words{word("Group", 0.05f, 0), word("n", 0.40f, 0), word("%", 0.70f, 0),
                                word("Arm", 0.05f, 1),   word("A", 0.09f, 1), word("1", 0.40f, 1),
                                word("2", 0.70f, 1),     word("3", 0.40f, 2), word("4", 0.70f, 2),
                                word("5", 0.40f, 3),     word("6", 0.70f, 3)};
  const auto t = typeset(grid, words);
  ASSERT_TRUE(t) << ::testing::PrintToString(t.error());
  ASSERT_EQ(t->rows.size(), 4u);
  EXPECT_EQ(parts(t->rows[1][0].segs), (Parts{{"Arm A", false}}));
  for (size_t r : {2u, 3u}) {
    ASSERT_EQ(t->rows[r].size(), 3u);
    EXPECT_TRUE(t->rows[r][0].segs.empty());
    EXPECT_EQ(t->rows[r][0].span, 1u);
  }
  EXPECT_EQ(parts(t->rows[3][2].segs), (Parts{{"6", false}}));
}

TEST(OcrTypeset, ARefusedReadingReturnsTheGroundingsProblems) {
  auto ocr = kTrial;
  ocr[2][1] = "18";
  ocr[3][0] = "Females";
  const auto words = trial_words(0.06f);
  const auto t = typeset(grid_of(ocr, 1), words);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), ground(grid_of(ocr, 1), words).problems);
  EXPECT_EQ(t.error(), (Texts{"r2c1: reads \"18\", the PDF has \"8\"", "r3c0: reads \"Females\", the PDF has \"Female\""}));
}

}  // namespace
}  // namespace vantorel::table_read
