// Widening: the pieces of the table lines outside the kept words that come back as a column.
#include <gtest/gtest.h>

#include "table_runs.h"
#include "tables/table_snap.h"

namespace vantorel::table_locate {
namespace {

using Runs = std::vector<pdf::TextRun>;

struct Table {
  std::vector<Ln> lines;
  std::vector<size_t> table;
  KeptWords kept;
};

// Every line a table line, keeping its first segment (or its last).
Table tabled(const Runs& runs, bool keep_last = false) {
  Table out;
  out.lines = lines(runs);
  for (size_t i = 0; i < out.lines.size(); ++i) {
    out.table.push_back(i);
    const auto segments = out.lines[i].segments();
    const auto kept = keep_last ? segments.back() : segments.front();
    out.kept.push_back({i, {kept.begin(), kept.end()}});
  }
  return out;
}

// `n` table lines 0.02 apart with a kept label at 0.1; `right[i]` (when not empty) is a
// piece at x = 0.6 on line i.
Table table_of(size_t n, const std::vector<std::string>& right, float right_height = 0.01f, float right_x = 0.6f) {
  Runs runs;
  for (size_t i = 0; i < n; ++i) {
    const float t = 0.2f + 0.02f * static_cast<float>(i);
    test::cell(runs, "Label " + std::to_string(i), 0.1f, t);
    if (i < right.size() && !right[i].empty()) test::cell(runs, right[i], right_x, t, right_height);
  }
  return tabled(runs);
}

size_t added(Table t) {
  const size_t before = t.kept.size();
  widen(t.lines, t.table, t.kept);
  return t.kept.size() - before;
}

TEST(TableWiden, AColumnComesBackWhenItSitsOnEnoughLines) {
  struct Case {
    const char* name;
    std::vector<std::string> right;
    size_t added;
  };
  const std::vector<Case> cases{
      // need = 4 of 10 lines (a double product would make it 5)
      {"4 of 10, one cell of six words", {"0.41", "0.79", "one two three four five six", "0.66"}, 4},
      {"3 of 10, short cells", {"0.41", "0.79", "0.66"}, 3},
      {"3 of 10, one cell of five words", {"0.41", "0.79", "one two three four five"}, 0},
      {"on one line", {"0.41"}, 0},
      {"none", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(added(table_of(10, c.right)), c.added);
  }
}

TEST(TableWiden, PiecesInTheMarginsOrOfLargerTypeStayOut) {
  const std::vector<std::string> column{"12", "13", "14", "15"};
  EXPECT_EQ(added(table_of(4, column, 0.01f, 0.94f)), 0u) << "starts right of 0.93";
  EXPECT_EQ(added(table_of(4, column, 0.01f, 0.92f)), 4u);
  EXPECT_EQ(added(table_of(4, column, 0.012f)), 0u) << "20 percent larger";
  EXPECT_EQ(added(table_of(4, column, 0.0105f)), 4u) << "5 percent larger";

  // A piece ending left of 0.07: the labels sit right of it and the piece is loose.
  Runs runs;
  for (int i = 0; i < 4; ++i) {
    const float t = 0.2f + 0.02f * static_cast<float>(i);
    runs.push_back(test::word("a" + std::to_string(i), 0.04f, t));  // ends at 0.052
    test::cell(runs, "Label", 0.3f, t);
  }
  EXPECT_EQ(added(tabled(runs, true)), 0u);
}

TEST(TableWiden, ProseInTheColumnAndNoKeptWordsAddNothing) {
  const std::string sentence = "the records of the clinic were checked against the book";
  // Nine lines: four short cells and two prose pieces in the same column (5 x 2 > 9).
  EXPECT_EQ(added(table_of(9, {"0.41", "0.79", "0.66", "0.75", sentence, sentence})), 0u);
  EXPECT_EQ(added(table_of(10, {"0.41", "0.79", "0.66", "0.75", sentence, sentence})), 4u);

  Table bare = table_of(4, {"0.41", "0.79", "0.66", "0.75"});
  bare.kept.clear();  // type size 0: nothing of any height fits
  widen(bare.lines, bare.table, bare.kept);
  EXPECT_TRUE(bare.kept.empty());

  Table none = table_of(4, {"0.41", "0.79", "0.66", "0.75"});
  none.table.clear();
  EXPECT_EQ(added(none), 0u);
}

}  // namespace
}  // namespace vantorel::table_locate
