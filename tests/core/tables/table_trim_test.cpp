// Trimming a grown table: running text at its ends, short lines trailing far below, and
// the notes under its rows taken back.
#include <gtest/gtest.h>

#include "table_runs.h"
#include "tables/table_snap.h"

namespace vantorel::table_locate {
namespace {

using Runs = std::vector<pdf::TextRun>;

const char* const kProse = "the records of the clinic were checked against the book at the end of each week";

// A page being built top to bottom; lines from `table_from` on are the table, every
// segment of them kept.
struct Page {
  Runs runs;
  float y = 0.30f;
  size_t body_lines = 0;

  // Body text in 0.012 type high on the page, away from the table.
  void body(size_t n) {
    for (size_t i = 0; i < n; ++i) test::cell(runs, kProse, 0.10f, 0.10f + 0.02f * static_cast<float>(i), 0.012f);
    body_lines = n;
  }
  void prose(float h = 0.01f) { line(kProse, h); }
  void line(const std::string& text, float h = 0.01f, float gap = 0.01f) {
    test::cell(runs, text, 0.10f, y, h);
    y += h + gap;
  }
  void row(float h = 0.01f, float gap = 0.01f) {
    test::row(runs, y, {{0.10f, "Age"}, {0.35f, "52 (9)"}, {0.55f, "51 (10)"}, {0.75f, "0.41"}}, h);
    y += h + gap;
  }
  void rows(size_t n, float h = 0.01f) {
    for (size_t i = 0; i < n; ++i) row(h);
  }

  // The texts of the table lines left after trimming; the kept words follow them.
  std::vector<std::string> trimmed() const {
    const auto ls = lines(runs);
    std::vector<size_t> table;
    KeptWords kept;
    for (size_t i = body_lines; i < ls.size(); ++i) {
      table.push_back(i);
      for (const auto s : ls[i].segments()) kept.push_back({i, {s.begin(), s.end()}});
    }
    trim(ls, table, kept);
    std::vector<std::string> out;
    for (size_t i : table) {
      out.push_back(ls[i].text);
      EXPECT_TRUE(std::ranges::any_of(kept, [&](const Kept& k) { return k.line == i; }));
    }
    EXPECT_TRUE(std::ranges::all_of(kept, [&](const Kept& k) { return std::ranges::find(table, k.line) != table.end(); }));
    return out;
  }
};

const std::string kRow = "Age 52 (9) 51 (10) 0.41";

TEST(TableTrim, NothingGoesWhenEverythingWould) {
  Page p;
  for (int i = 0; i < 4; ++i) p.prose();
  EXPECT_EQ(p.trimmed().size(), 4u);
}

TEST(TableTrim, AParagraphCaughtAboveTheRowsGoesWithAShortLineBetweenItsLines) {
  Page p;
  p.prose();
  p.line("of the study");
  p.prose();
  p.rows(4);
  EXPECT_EQ(p.trimmed(), std::vector<std::string>(4, kRow));
}

TEST(TableTrim, UnderSmallPrintABodyLineAtTheBottomGoesATableLineStays) {
  struct Case {
    size_t body;
    float last;
    size_t left;
  };
  for (const auto& c : {Case{3, 0.012f, 4}, Case{3, 0.008f, 5}, Case{2, 0.012f, 5}}) {
    SCOPED_TRACE(testing::Message() << c.body << " body lines, last line " << c.last);
    Page p;
    p.body(c.body);
    p.rows(4, 0.008f);
    p.line("Mean follow up", c.last);
    EXPECT_EQ(p.trimmed().size(), c.left);
  }
}

TEST(TableTrim, AShortLineFarBelowTheRowsGoesUnlessItOpensANote) {
  struct Case {
    const char* line;
    size_t left;
  };
  for (const auto& c : {Case{"Total", 4}, Case{"* Total", 5}, Case{"a Total", 5}}) {
    SCOPED_TRACE(c.line);
    Page p;
    p.rows(4);
    p.y += 0.04f;  // 0.05 under the last row: beyond 2.5 x the 0.01 gaps
    p.line(c.line);
    EXPECT_EQ(p.trimmed().size(), c.left);
  }
}

TEST(TableTrim, NotesUnderTheRowsAreTakenBack) {
  struct Case {
    std::string first;
    size_t left;
  };
  for (const auto& c : {Case{std::string("Abbreviations: ") + kProse, 6}, Case{kProse, 4}}) {
    SCOPED_TRACE(c.first);
    Page p;
    p.rows(4);
    p.line(c.first);
    p.prose();
    EXPECT_EQ(p.trimmed().size(), c.left);
  }
}

}  // namespace
}  // namespace vantorel::table_locate
