// vt-inspect runs: the runs of one page as a JSON array.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "inspect_tool.h"
#include "util/json.h"

namespace vantorel {
namespace {

// Prepends the runs subcommand, so callers pass only the file and the page, e.g. "FILE 2" runs
// "runs FILE 2".
test::ToolOutput inspect_runs(const std::string& args) { return test::run_inspect("runs " + args); }

TEST(runs_inspect, PrintsThePageRunsOrTheError) {
  // The tool is found through the build directory, so without it the test is skipped rather than
  // failed.
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  const std::string file = test::fixture_path("intake-rotated.pdf");
  auto ok = inspect_runs(file + " 2");
  ASSERT_EQ(ok.status, 0) << ok.text;
  auto runs = util::parse_json(ok.text);
  ASSERT_TRUE(runs) << ok.text;
  ASSERT_EQ(runs->size(), 1u);
  EXPECT_EQ((*runs)[0]["text"], "Quarter turn page at the top left.");
  for (const char* key : {"l", "t", "w", "h"}) EXPECT_TRUE((*runs)[0][key].is_number()) << key;

  // Page 4 is expected to be out of range: the tool must exit non-zero and print the page-loading
  // error instead of JSON.
  auto beyond = inspect_runs(file + " 4");
  EXPECT_NE(beyond.status, 0);
  EXPECT_NE(beyond.text.find("get page 4: "), std::string::npos) << beyond.text;
}

}  // namespace
}  // namespace vantorel
