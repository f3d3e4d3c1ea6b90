// The figure and table usage of the structure record, as `vt-inspect structure` prints it,
// on a fixture with appendix, supplementary and out-of-range mentions.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "inspect_tool.h"
#include "util/json.h"

namespace vantorel {
namespace {

TEST(DisplayUsageFixture, AppendixAndSupplementaryMentionsStayOut) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const auto out = test::run_inspect("structure " + test::fixture_path("appendix-supp.pdf"));
  ASSERT_EQ(out.status, 0) << out.text;
  const auto j = util::parse_json(out.text);
  ASSERT_TRUE(j) << out.text;
  const Json& check = (*j)["crosscheck"];
  // Figures 3 and 4 are the appendix's; "Supplementary Figure 3", "Extended Data Fig. 4"
  // and "Fig. 61" add nothing. "TABLE IV" is a caption; "e Table 1" and "Table 0" add nothing.
  EXPECT_EQ(check["figures"]["defined"], Json::array({1, 2}));
  EXPECT_EQ(check["figures"]["referenced"], Json::array({1, 2}));
  EXPECT_EQ(check["tables"]["defined"], Json::array({1, 2, 4}));
  EXPECT_EQ(check["tables"]["referenced"], Json::array({1, 2, 4}));
  EXPECT_EQ(check["tables"]["definedNotReferenced"], Json::array());
  ASSERT_EQ(check["invariants"].size(), 1u) << check["invariants"].dump();
  EXPECT_EQ(check["invariants"][0]["id"], "tables.numbering");
  EXPECT_EQ(check["invariants"][0]["numbers"], Json::array({3}));
}

}  // namespace
}  // namespace vantorel
