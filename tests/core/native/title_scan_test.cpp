#include "native/title_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fixtures.h"
#include "inspect_tool.h"
#include "native/pages.h"
#include "pdf/intake.h"
#include "pdf/signals.h"

namespace {

using namespace vantorel;
using pdf::TextRun;

TextRun run(std::string text, float l, float t, float w, float h) { return {std::move(text), l, t, w, h}; }
// A line in one run at the left margin.
TextRun line(std::string text, float top, float height) { return run(std::move(text), 0.1f, top, 0.6f, height); }

std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "word ";
  return s;
}

std::vector<std::string> texts(const std::vector<structure::TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

TEST(TitleFromRunsLines, GroupedByBottomJoinedLeftToRight) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Two lines given out of order; the second drifts down run by run; a blank run is dropped.
  const std::vector<TextRun> runs = {
      run("world", 0.30f, 0.100f, 0.10f, 0.02f), run("Hello", 0.10f, 0.101f, 0.10f, 0.02f),
      run("   ", 0.50f, 0.100f, 0.10f, 0.02f),   run("c", 0.40f, 0.218f, 0.05f, 0.02f),
      run("a", 0.10f, 0.200f, 0.05f, 0.02f),     run("b", 0.20f, 0.209f, 0.05f, 0.02f),
      run("x", 0.10f, nan, 0.05f, 0.02f)};
  const auto lines = structure::text_lines(runs);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"Hello world", "a b c", "x"}));
  EXPECT_FLOAT_EQ(lines[0].top, 0.100f);
  EXPECT_FLOAT_EQ(lines[0].height, 0.02f);
  EXPECT_FLOAT_EQ(lines[1].top, 0.200f);

  // Gaps beyond half the median width separate words; a run already ending in a space gets none;
  // the run texts keep their inner spacing until the final collapse.
  const std::vector<TextRun> spaced = {run("Ab", 0.10f, 0.1f, 0.04f, 0.02f), run("cd ", 0.141f, 0.1f, 0.04f, 0.02f),
                                       run("ef", 0.30f, 0.1f, 0.04f, 0.02f), run("g  h", 0.37f, 0.1f, 0.04f, 0.02f)};
  EXPECT_EQ(structure::text_lines(spaced)[0].text, "Abcd ef g h");
  // Without a positive width the gap threshold is 0.002.
  const std::vector<TextRun> zero = {run("A", 0.100f, 0.1f, 0, 0.02f), run("B", 0.1015f, 0.1f, 0, 0.02f),
                                     run("C", 0.104f, 0.1f, 0, 0.02f)};
  EXPECT_EQ(structure::text_lines(zero)[0].text, "AB C");
  EXPECT_EQ(structure::text_lines({run("A", 0.1f, 0.1f, 0.1f, -0.02f)})[0].height, 0.0f);
  EXPECT_TRUE(structure::text_lines({}).empty());
}

TEST(TitleFromRunsFurniture, Table) {
  struct Case {
    const char* text;
    bool want;
  } cases[] = {
      {"Doing more with less in primary care", true},  // starts with "doi"
      {"  Page 3", true},
      {"https://example.org/paper", true},
      {"© 2024 The Authors", true},
      {"Available at https://doi.org/10.1/x", true},
      {"Contact: a.b@example.org", true},
      {"Supplementary material for the trial", true},
      {"Not PEER reviewed", true},
      {"Running title: Evening light", true},
      {"Research Article", true},
      {"ORIGINAL RESEARCH", false},
      {"Review article  Open Access", true},
      {"A review of light and sleep", false},
      {"Pages of history in the clinic", false},
      {"Evening light and sleep in care homes", false},
  };
  for (const auto& c : cases) EXPECT_EQ(structure::is_title_furniture(c.text), c.want) << c.text;

  struct Key {
    const char* text;
    const char* want;
  } keys[] = {
      {"Running head: Sleep and memory 3", "sleep and memory"},
      {"  RUNNING   HEAD :  Sleep  and Memory  ", "sleep and memory"},
      {"Sleep and memory 12345", "sleep and memory 1"},
      {"Evening light", "evening light"},
      {"two\nlines", ""},
  };
  for (const auto& k : keys) EXPECT_EQ(structure::running_head_key(k.text), k.want) << k.text;
}

struct Case {
  const char* name;
  std::vector<std::pair<uint32_t, std::vector<TextRun>>> pages;
  std::string want;
  structure::LineSizes sizes = {};
};

std::string title_of(const Case& c) {
  pages::Runs runs;
  for (const auto& [n, r] : c.pages) runs.push_back({n, &r});
  return structure::title_from_runs(runs, c.sizes);
}

pdf::LineFont font(std::string text, float size) { return {std::move(text), "Serif", size, false}; }

const std::vector<TextRun> kHead = {line("Running head: Sleep and memory in teenagers 3", 0.04f, 0.012f),
                                    line("Body text of the page goes on here", 0.10f, 0.012f)};

TEST(TitleFromRuns, Table) {
  const std::vector<Case> cases = {
      {"two lines joined, smaller subtitle and byline skipped",
       {{1,
         {line("Original research article", 0.05f, 0.012f), line("Evening light exposure and", 0.10f, 0.030f),
          line("sleep in care homes", 0.135f, 0.029f), line("A cluster-randomised pilot trial", 0.18f, 0.020f),
          line("Mara Lindqvist and Ines Varga", 0.22f, 0.012f)}}},
       "Evening light exposure and sleep in care homes"},
      {"a title-sized line after a skipped subtitle joins when close to the last taken line",
       {{1,
         {line("Evening light exposure and", 0.10f, 0.030f), line("small words between them", 0.135f, 0.010f),
          line("sleep in care homes", 0.16f, 0.030f)}}},
       "Evening light exposure and sleep in care homes"},
      {"a gap over 1.6 line heights ends the title",
       {{1, {line("Evening light exposure and sleep", 0.10f, 0.030f), line("Second block of large type", 0.20f, 0.030f)}}},
       "Evening light exposure and sleep"},
      {"no page 1", {{2, {line("Evening light exposure and sleep", 0.10f, 0.03f)}}}, ""},
      {"three words", {{1, {line("Evening light exposure", 0.10f, 0.03f)}}}, ""},
      {"41 words", {{1, {line(words(41), 0.1f, 0.03f)}}}, ""},
      {"40 words", {{1, {line(words(40), 0.1f, 0.03f)}}}, words(40).substr(0, 40 * 5 - 1)},
      {"large type at 0.55 or below",
       {{1, {line("Evening light exposure and sleep", 0.55f, 0.05f), line("Body text set in small type", 0.2f, 0.01f)}}},
       "Body text set in small type"},
      {"a one-word logo is no candidate",
       {{1, {line("ARTICLE", 0.03f, 0.05f), line("Evening light exposure and sleep", 0.10f, 0.03f)}}},
       "Evening light exposure and sleep"},
      {"a title starting with Doing is furniture",
       {{1, {line("Doing more with less in care", 0.10f, 0.03f), line("Mara Lindqvist, Ines Varga and Tom Okon", 0.2f, 0.012f)}}},
       "Mara Lindqvist, Ines Varga and Tom Okon"},
      {"the draft banner is removed",
       {{1, {line("Evening light exposure --Manuscript Draft-- and sleep", 0.10f, 0.03f)}}},
       "Evening light exposure and sleep"},
      {"line-end hyphen markers are healed",
       {{1, {line("Evening light expo\x02", 0.10f, 0.03f), line("sure and sleep", 0.135f, 0.03f)}}},
       "Evening light exposure and sleep"},
      {"a running head in the top band is dropped",
       {{1, {line("Sleep and memory in teenagers", 0.05f, 0.03f), line("Body text of the first page", 0.2f, 0.012f)}},
        {2, kHead}},
       "Body text of the first page"},
      {"the same text lower and larger than the median survives",
       {{1,
         {line("Sleep and memory in teenagers", 0.12f, 0.03f), line("Body text of the first page", 0.2f, 0.012f),
          line("More body text of the page", 0.22f, 0.012f)}},
        {2, kHead}},
       "Sleep and memory in teenagers"},
      {"a last line without descenders joins in the title's type size; a byline a point smaller does not",
       {{1,
         {line("Evening light exposure and sleep", 0.10f, 0.030f), line("in care homes", 0.135f, 0.024f),
          line("Mara Lindqvist and Ines Varga", 0.165f, 0.029f)}}},
       "Evening light exposure and sleep in care homes",
       {{1, font("Evening light exposure and sleep", 18)}, {1, font("in care homes", 18)},
        {1, font("Mara Lindqvist and Ines Varga", 17)}}},
      {"without sizes that line is too short",
       {{1, {line("Evening light exposure and sleep", 0.10f, 0.030f), line("in care homes", 0.135f, 0.024f)}}},
       "Evening light exposure and sleep"},
      {"a one-word last line continues the title but never starts one",
       {{1, {line("ARTICLE", 0.03f, 0.05f), line("Evening light exposure and", 0.10f, 0.030f), line("sleep", 0.135f, 0.030f)}}},
       "Evening light exposure and sleep"},
      {"small type beside the title's last line is left out of it",
       {{1,
         {line("Evening light exposure and", 0.10f, 0.030f), run("sleep in care ", 0.3f, 0.135f, 0.4f, 0.030f),
          run("Edited by:", 0.05f, 0.152f, 0.1f, 0.012f), run("homes", 0.705f, 0.137f, 0.1f, 0.028f)}}},
       "Evening light exposure and sleep in care homes"},
      {"a journal name larger than the title, in the dated head of every later page, gives way",
       {{1,
         {line("Valdry Journal of Care", 0.05f, 0.04f), line("Evening light exposure and sleep", 0.15f, 0.030f),
          line("Mara Lindqvist and Ines Varga", 0.20f, 0.012f)}},
        {2, {line("Valdry Journal of Care 2024, 12:3", 0.03f, 0.01f)}},
        {3, {line("4 Valdry J Care 2024", 0.95f, 0.01f), line("Valdry Journal of Care (2024)", 0.97f, 0.01f)}}},
       "Evening light exposure and sleep"},
      {"a journal name missing from one later page's head stays the title",
       {{1, {line("Valdry Journal of Care", 0.05f, 0.04f), line("Evening light exposure and sleep", 0.15f, 0.030f)}},
        {2, {line("Valdry Journal of Care 2024, 12:3", 0.03f, 0.01f)}},
        {3, {line("Lindqvist and Varga 2024", 0.03f, 0.01f)}}},
       "Valdry Journal of Care"},
      {"keys come only from pages 2 to 4",
       {{1, {line("Sleep and memory in teenagers", 0.05f, 0.03f)}}, {5, kHead}},
       "Sleep and memory in teenagers"},
  };
  for (const auto& c : cases) EXPECT_EQ(title_of(c), c.want) << c.name;
}

TEST(TitleFromRuns, Fixture) {
  auto pages = pdf::rasterize_bytes_streaming(test::fixture_bytes("article-2col.pdf"), 60, 0.25f,
                                              [](const pdf::PageImage&, uint32_t) {});
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(structure::title_from_runs(pages::runs_of(*pages)),
            "Evening light exposure and sleep quality in older adults living in residential care homes");
}

TEST(TitleFromRuns, JournalNameAndLowLastLineFixture) {
  const auto bytes = test::fixture_bytes("title-journal.pdf");
  auto pages = pdf::rasterize_bytes_streaming(bytes, 60, 0.25f, [](const pdf::PageImage&, uint32_t) {});
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(structure::title_from_runs(pages::runs_of(*pages), pdf::heading_signals(bytes).line_fonts),
            "Evening light exposure and sleep quality among residents of Northcliff care homes");
}

TEST(TitleFromRuns, InspectCommands) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  const std::string pdf = test::fixture_path("article-2col.pdf");
  auto title = test::run_inspect("--title " + pdf);
  EXPECT_EQ(title.status, 0);
  EXPECT_EQ(title.text, "Evening light exposure and sleep quality in older adults living in residential care homes\n");
  auto abstract = test::run_inspect("--abstract " + pdf);
  EXPECT_EQ(abstract.status, 0);
  EXPECT_TRUE(abstract.text.starts_with("page 1\nBackground: Poor sleep")) << abstract.text;
  auto none = test::run_inspect("--abstract " + test::fixture_path("short-text.pdf"));
  EXPECT_EQ(none.text, "no abstract\n");
  EXPECT_NE(test::run_inspect("--title").status, 0);
}

}  // namespace
