/*
 * Tests the gutter_pieces functions that handle spans reaching across a gutter.
 * set_aside_crossing_pieces moves such spans out of the columns into rest. joins_piece decides
 * whether a column span should join a set-aside piece, and join_line_pieces gathers those joins
 * pass by pass. Each test builds a Page, takes its split context with the early and debug flags as
 * needed, and compares the resulting span lists or the LINES_DEBUG output. The last test runs
 * lines_of_page on one fixture under page numbers 1 to 3.
 */
#include "native/lines/gutter_pieces.h"

#include <gtest/gtest.h>

#include "column_split_support.h"

namespace {

using namespace vantorel;
using native::lines::SpanList;
using test::Page;
using test::run;

const float kGutter[] = {0.5f};

TEST(pieces_across_gutters, ColumnSpansWhoseLineCrossesAGutterAreSetAside) {
  const float past = 0.5f + 0.003f;
  Page page({
      run("across by 0.004", 0.496f, 0.1f, 0.008f, 0.01f),
      run("to 0.003 past", 0.45f, 0.2f, past - 0.45f, 0.01f),
      // A comma hanging low after the last word joins its line only in mode 1.
      run("word", 0.40f, 0.3f, 0.1025f, 0.01f),
      run(",", 0.5025f, 0.3065f, 0.002f, 0.004f),
      run("right", 0.55f, 0.4f, 0.2f, 0.01f),
  });
  auto ctx = page.context();
  // The check on span count shows each run stays its own span, so the index lists below match the
  // run order.
  ASSERT_EQ(ctx.spans.size(), 5u);
  std::vector<SpanList> columns = {{0, 1, 2}, {3, 4}};
  SpanList rest;
  native::lines::set_aside_crossing_pieces(ctx, kGutter, columns, rest);
  // "word" ends at 0.5025, only 0.0025 past the gutter, which is within the 0.003 that span 1
  // shows is allowed. Its line with the comma reaches 0.5045, so both go to rest beside span 0, in
  // index order 0, 2, 3.
  EXPECT_EQ(rest, (SpanList{0, 2, 3}));
  EXPECT_EQ(columns, (std::vector<SpanList>{{1}, {4}}));
}

TEST(pieces_across_gutters, WhatJoinsASetAsidePiece) {
  // Q is the set-aside piece (span 0), S the column span (span 1); span 2 when present is set aside too.
  const pdf::TextRun q = run("Emil Fors", 0.45f, 0.1f, 0.06f, 0.01f);  // crosses the gutter
  struct Case {
    const char* name;
    std::vector<pdf::TextRun> runs;
    bool joins;
  } cases[] = {
      {"the next name on the level", {q, run("Greta Holm", 0.525f, 0.1f, 0.07f, 0.01f)}, true},
      {"more than three heights away", {q, run("Greta Holm", 0.541f, 0.1f, 0.07f, 0.01f)}, false},
      {"a line below", {q, run("Greta Holm", 0.525f, 0.107f, 0.07f, 0.01f)}, false},
      {"a number on the level", {q, run("12", 0.525f, 0.1f, 0.01f, 0.01f)}, false},
      {"an asterisk on the level", {q, run("*", 0.525f, 0.1f, 0.005f, 0.01f)}, true},
      {"a digit marker before a lower comma",
       {run(",", 0.4335f, 0.106f, 0.002f, 0.005f), run("1", 0.43f, 0.1f, 0.0005f, 0.006f)}, true},
      {"a digit marker beside letters", {q, run("1", 0.525f, 0.1f, 0.004f, 0.006f)}, false},
      {"an open gutter between them",
       {run("Greta Holm", 0.515f, 0.1f, 0.06f, 0.01f), run("Emil Fors", 0.43f, 0.1f, 0.065f, 0.01f)}, false},
      {"a gutter bridged on the level",
       {run("Greta Holm", 0.515f, 0.1f, 0.06f, 0.01f), run("Emil Fors", 0.43f, 0.1f, 0.065f, 0.01f),
        run("a line across the gutter", 0.3f, 0.108f, 0.4f, 0.01f)},
       true},
      {"a gutter bridged a line away",
       {run("Greta Holm", 0.515f, 0.1f, 0.06f, 0.01f), run("Emil Fors", 0.43f, 0.1f, 0.065f, 0.01f),
        run("a line across the gutter", 0.3f, 0.115f, 0.4f, 0.01f)},
       false},
  };
  for (const auto& c : cases) {
    Page page(c.runs);
    auto ctx = page.context(false, true);
    ASSERT_EQ(ctx.spans.size(), c.runs.size()) << c.name;
    // Span 0 always starts in rest, and span 2 is added when present; joins_piece then asks about
    // span 1 against span 0.
    SpanList rest = {0};
    if (c.runs.size() > 2) rest.push_back(2);
    EXPECT_EQ(native::lines::joins_piece(ctx, kGutter, rest, 1, 0), c.joins) << c.name;
  }
}

TEST(pieces_across_gutters, AnAuthorLineIsGatheredPassByPassOnEarlyPages) {
  const char* names[] = {"Anna Berg,", "Carlos Diaz,", "Dana Evers,", "Emil Fors,", "Greta Holm,", "Ivan Jensen"};
  std::vector<pdf::TextRun> runs;
  // Names start 0.095 apart and are each 0.08 wide, so name 3, Emil Fors (0.485 to 0.565), crosses
  // the gutter.
  for (size_t i = 0; i < 6; ++i) runs.push_back(run(names[i], 0.2f + 0.095f * static_cast<float>(i), 0.1f, 0.08f, 0.01f));
  Page page(runs);
  for (bool early : {true, false}) {
    auto ctx = page.context(false, early, true);
    ASSERT_EQ(ctx.spans.size(), 6u);
    std::vector<SpanList> columns = {{0, 1, 2}, {4, 5}};
    SpanList rest = {3};  // the name across the gutter
    auto debug = test::debug_lines([&] { native::lines::join_line_pieces(ctx, kGutter, columns, rest); });
    if (!early) {
      EXPECT_EQ(rest, SpanList{3});
      EXPECT_TRUE(debug.empty());
      continue;
    }
    // Each pass reaches one name further; a name joined in a column waits for the next column or pass.
    EXPECT_EQ(rest, (SpanList{3, 2, 4, 1, 5, 0}));
    EXPECT_EQ(columns, (std::vector<SpanList>{{}, {}}));
    EXPECT_EQ(debug, (std::vector<std::string>{
                         "[lines]   joined: \"Dana Evers,\"", "[lines]   joined: \"Greta Holm,\"",
                         "[lines]   joined: \"Carlos Diaz,\"", "[lines]   joined: \"Ivan Jensen\"",
                         "[lines]   joined: \"Anna Berg,\"",
                     }));
  }
}

TEST(pieces_across_gutters, AnAffiliationLineAcrossTheGutterStaysWholeOnPagesOneAndTwo) {
  const auto runs = test::runs_fixture("two-column-p1.json");
  const std::string whole =
      "1Department of Geography, University of Eastmoor 2School of Architecture, Harrowgate College 3Valdry "
      "Environmental Institute";
  // The same page-1 runs are built under page numbers 1, 2 and 3. The whole affiliation line
  // survives for 1 and 2, while page 3 leaves "3Valdry Environmental Institute" as a line of its
  // own.
  for (uint32_t page : {1u, 2u, 3u}) {
    auto lines = test::texts(native::lines::lines_of_page(page, runs));
    bool kept = std::find(lines.begin(), lines.end(), whole) != lines.end();
    EXPECT_EQ(kept, page < 3) << page;
    if (page == 3) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), "3Valdry Environmental Institute"), lines.end());
    }
  }
}

}  // namespace
