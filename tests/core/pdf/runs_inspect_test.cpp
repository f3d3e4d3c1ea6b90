// vt-inspect runs: the runs of one page as a JSON array.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "fixtures.h"
#include "util/json.h"

namespace vantorel {
namespace {

struct Output {
  std::string text;
  int status = 0;
};

Output inspect_runs(const std::string& args) {
  const std::string cmd = std::string(std::getenv("VT_BUILD_DIR")) + "/tools/vt-inspect runs " + args + " 2>&1";
  Output out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {"popen failed", -1};
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.text.append(buf, n);
  out.status = pclose(p);
  return out;
}

TEST(runs_inspect, PrintsThePageRunsOrTheError) {
  if (!std::getenv("VT_BUILD_DIR")) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  const std::string file = test::fixture_path("intake-rotated.pdf");
  auto ok = inspect_runs(file + " 2");
  ASSERT_EQ(ok.status, 0) << ok.text;
  auto runs = util::parse_json(ok.text);
  ASSERT_TRUE(runs) << ok.text;
  ASSERT_EQ(runs->size(), 1u);
  EXPECT_EQ((*runs)[0]["text"], "Quarter turn page at the top left.");
  for (const char* key : {"l", "t", "w", "h"}) EXPECT_TRUE((*runs)[0][key].is_number()) << key;

  auto beyond = inspect_runs(file + " 4");
  EXPECT_NE(beyond.status, 0);
  EXPECT_NE(beyond.text.find("get page 4: "), std::string::npos) << beyond.text;
}

}  // namespace
}  // namespace vantorel
