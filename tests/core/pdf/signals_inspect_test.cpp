// vt-inspect signals: the heading signals and ORCID links of a PDF as one JSON object.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "inspect_tool.h"
#include "util/json.h"

namespace vantorel {
namespace {

TEST(heading_signals_inspect, PrintsTheOutlineToDepthSix) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  auto out = test::run_inspect("signals " + test::fixture_path("outline.pdf"));
  ASSERT_EQ(out.status, 0) << out.text;
  auto signals = util::parse_json(out.text);
  ASSERT_TRUE(signals) << out.text;
  size_t at_six = 0, deeper = 0;
  for (const auto& e : (*signals)["outline"]) {
    at_six += e["depth"] == 6;
    deeper += e["depth"].get<int>() > 6;
  }
  EXPECT_EQ(at_six, 1u);
  EXPECT_EQ(deeper, 0u);
  for (const char* list : {"bold_lines", "line_fonts", "artwork", "orcid_links"})
    EXPECT_FALSE((*signals)[list].empty()) << list;
  EXPECT_EQ((*signals)["artwork"][0]["regions"][0].size(), 4u);  // left, top, right, bottom

  auto bare = test::run_inspect("signals");
  EXPECT_NE(bare.status, 0);
  EXPECT_NE(bare.text.find("usage: vt-inspect signals FILE"), std::string::npos) << bare.text;
}

}  // namespace
}  // namespace vantorel
