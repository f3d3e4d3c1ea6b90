// vt-inspect events: one JSON line per event, ending at the run's terminal event.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "util/json.h"

namespace vantorel {
namespace {

TEST(pipeline_inspect, ANonPdfFilePrintsThreeLinesEndingInError) {
  const char* build = std::getenv("VT_BUILD_DIR");
  if (!build) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  std::string file = testing::TempDir() + "not-a-pdf.txt";
  std::ofstream(file) << "plain text, not a PDF\n";
  std::string cmd = std::string(build) + "/tools/vt-inspect events '" + file + "' 2>/dev/null";
  std::FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<Json> lines;
  char buf[65536];
  while (std::fgets(buf, sizeof buf, p)) {
    auto j = util::parse_json(buf);
    ASSERT_TRUE(j) << buf;
    lines.push_back(*j);
  }
  int status = pclose(p);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (Json{{"event", "stage"}, {"payload", {{"id", "render"}}}}));
  EXPECT_EQ(lines[1]["event"], "status");
  EXPECT_EQ(lines[2]["event"], "error");
  EXPECT_TRUE(lines[2]["payload"]["message"].is_string());
  EXPECT_NE(status, 0);
}

}  // namespace
}  // namespace vantorel
