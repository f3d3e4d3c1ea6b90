// vt-inspect structure prints the section list the run sends, so the developer tool and
// the window agree; --before-final keeps the record as first built.
#include <gtest/gtest.h>

#include "inspect_tool.h"
#include "native/types.h"
#include "run_support.h"
#include "util/json.h"

namespace vantorel::analysis {
namespace {

Json inspected_sections(const std::string& args) {
  const auto out = test::run_inspect("structure " + args);
  EXPECT_EQ(out.status, 0) << out.text;
  auto j = util::parse_json(out.text);
  return j ? (*j)["sections"] : Json();
}

TEST(run_structure_inspect, StructurePrintsTheSectionsTheRunSends) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  const std::string fixture = "article-2col.pdf";
  const auto bytes = test::fixture_bytes(fixture);
  const auto run = test::analyse(bytes, test::rendered(bytes));
  ASSERT_TRUE(run.outcome) << run.outcome.error();

  const std::string path = "'" + test::fixture_path(fixture) + "'";
  EXPECT_EQ(inspected_sections(path), types::to_json(run.outcome->sections));
  // The record before the final list still holds the printed numbering the run drops.
  const Json before = inspected_sections(path + " --before-final");
  EXPECT_NE(before, types::to_json(run.outcome->sections));
  EXPECT_TRUE(std::ranges::any_of(before, [](const Json& s) { return s["label"] == "2.1 Participants"; }));
}

}  // namespace
}  // namespace vantorel::analysis
