#include "native/byline/echo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env_var.h"
#include "line_table.h"

namespace {

using namespace vantorel;
using test::LineTable;

// A names line set in four runs, one name each, without its commas.
const LineTable kNameRuns = {
    {"Ann Lee", 0.10f, 0.20f, 0.22f, 0.012f},
    {"Bo Chen", 0.25f, 0.20f, 0.37f, 0.012f},
    {"Cy Diaz", 0.40f, 0.20f, 0.52f, 0.012f},
    {"Ed Fox", 0.55f, 0.20f, 0.65f, 0.012f},
};

// The commas as runs of their own at the given left edges, one line 0.01 below.
LineTable comma_runs(std::vector<float> lefts, float y = 0.21f) {
  LineTable rows;
  for (float l : lefts) rows.push_back({",", l, y, l + 0.004f, 0.012f});
  return rows;
}

struct Page {
  std::vector<native::lines::Line> lines;
  std::vector<pdf::TextRun> runs;
};

Page page(const std::string& names, const std::string& echo, float echo_y, const LineTable& name_runs,
          const LineTable& commas) {
  Page p;
  p.lines = test::lines_of_table(1, {{names, 0.10f, 0.20f, 0.65f, 0.012f}, {echo, 0.22f, echo_y, 0.53f, 0.012f}});
  p.runs = test::runs_of_table(name_runs);
  auto more = test::runs_of_table(commas);
  p.runs.insert(p.runs.end(), more.begin(), more.end());
  return p;
}

std::string repaired(Page p) {
  native::byline::block::merge_echo_commas(p.lines, p.runs);
  return p.lines[0].text;
}

TEST(BylineEcho, CommasGoToTheNearestWordEnd) {
  EXPECT_EQ(repaired(page("Ann Lee  Bo Chen Cy Diaz Ed Fox", ", , ,", 0.21f, kNameRuns, comma_runs({0.22f, 0.37f, 0.52f}))),
            "Ann Lee, Bo Chen, Cy Diaz, Ed Fox");
  // Two commas nearest one word give it one comma; a word that has one keeps it.
  EXPECT_EQ(repaired(page("Ann Lee Bo Chen Cy Diaz Ed Fox", ", ,", 0.21f, kNameRuns, comma_runs({0.22f, 0.225f}))),
            "Ann Lee, Bo Chen Cy Diaz Ed Fox");
}

TEST(BylineEcho, LinesThatAreNotRepaired) {
  const std::string names = "Ann Lee Bo Chen Cy Diaz Ed Fox";
  const LineTable commas = comma_runs({0.22f, 0.37f, 0.52f});
  // An echo line at 0.6 or below (its names line 0.01 above), or one that holds a word.
  Page low = page(names, ", , ,", 0.60f, kNameRuns, comma_runs({0.22f, 0.37f, 0.52f}, 0.60f));
  low.lines[0].y = 0.59f;
  for (size_t i = 0; i < kNameRuns.size(); ++i) low.runs[i].t = 0.59f;
  EXPECT_EQ(repaired(low), names);
  low.lines[1].y = 0.599f;
  EXPECT_EQ(repaired(low), "Ann Lee, Bo Chen, Cy Diaz, Ed Fox");
  EXPECT_EQ(repaired(page(names, ", , , Ward", 0.21f, kNameRuns, commas)), names);
  // A names line of three words.
  const LineTable three = {{"Ann Lee Bo", 0.10f, 0.20f, 0.30f, 0.012f}};
  EXPECT_EQ(repaired(page("Ann Lee Bo", ", , ,", 0.21f, three, commas)), "Ann Lee Bo");
}

TEST(BylineEcho, RunsThatDoNotSpellTheLine) {
  const LineTable missing(kNameRuns.begin(), kNameRuns.end() - 1);
  vantorel::test::EnvVar debug("BYLINE_DEBUG", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(repaired(page("Ann Lee Bo Chen Cy Diaz Ed Fox", ", ,", 0.21f, missing, comma_runs({0.22f, 0.37f}))),
            "Ann Lee Bo Chen Cy Diaz Ed Fox");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  echo line \", ,\" at t=0.210; comma runs nearby: [\"0.220/0.210 \\\",\\\"\", \"0.370/0.210 \\\",\\\"\"]\n"
            "  echo commas: line runs do not rebuild the line (6 words): \"Ann Lee Bo Chen Cy Diaz\" vs "
            "\"Ann Lee Bo Chen Cy Diaz Ed Fox\"\n");
}

}  // namespace
