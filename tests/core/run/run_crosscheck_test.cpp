// The first "crosscheck" event of a whole run on the two-column article: what the
// structure stage's record carries before the later stages fill it.
#include <gtest/gtest.h>

#include "run_support.h"

namespace vantorel::analysis {
namespace {

TEST(CrossCheckRun, TheStructureStageSendsTheWholeRecord) {
  const auto bytes = test::fixture_bytes("article-2col.pdf");
  const auto run = test::analyse(bytes, test::rendered(bytes));
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  const auto records = test::payloads(run.events, "crosscheck");
  ASSERT_FALSE(records.empty());
  const Json& first = records.front();

  EXPECT_EQ(first["numbers"], Json::array());
  EXPECT_TRUE(first.contains("numbersChecked") && first["numbersChecked"].is_null());
  EXPECT_FALSE(first.contains("affiliationsCheck"));
  EXPECT_FALSE(first.contains("abstractCheck"));
  EXPECT_EQ(first["references"]["total"], 12);
  EXPECT_EQ(first["references"]["uncited"], Json::array());
  EXPECT_EQ(first["authors"]["authors"].size(), 4u);
  EXPECT_EQ(first["authors"]["available"], true);
  EXPECT_EQ(first["invariants"], Json::array());

  // Figure 1 and table 1 have a caption and a mention, placed by the native reading.
  for (const char* kind : {"figures", "tables"}) {
    SCOPED_TRACE(kind);
    const Json& usage = first[kind];
    EXPECT_EQ(usage["defined"], Json::array({1}));
    EXPECT_EQ(usage["referenced"], Json::array({1}));
    EXPECT_EQ(usage["definedNotReferenced"], Json::array());
    EXPECT_EQ(usage["referencedNotDefined"], Json::array());
    EXPECT_FALSE(usage.contains("supplementary"));
    ASSERT_TRUE(usage["mentions"].contains("1")) << usage.dump();
    ASSERT_EQ(usage["mentions"]["1"].size(), 1u);
    EXPECT_GT(usage["mentions"]["1"][0]["w"].get<double>(), 0) << "a native mention has its box";
  }
  EXPECT_EQ(first["figures"]["mentions"]["1"][0]["snippet"], "homes and changed little in the control homes (Figure 1).");
  EXPECT_EQ(first["tables"]["mentions"]["1"][0]["page"], 2);
}

}  // namespace
}  // namespace vantorel::analysis
