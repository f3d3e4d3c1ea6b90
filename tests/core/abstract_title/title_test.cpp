#include "structure_title.h"

#include <gtest/gtest.h>

TEST(TitleFromRunsSmoke, Empty) { EXPECT_EQ(vantorel::structure::title_from_runs({}), ""); }
