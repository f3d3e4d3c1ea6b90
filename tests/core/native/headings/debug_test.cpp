/*
 * Checks the diagnostic lines the heading code writes to stderr when its debug variables are set.
 * The boilerplate check reports the page and its matched phrases. The title-page filter reports
 * the dropped heads, with quotes and tabs escaped.
 */
#include <gtest/gtest.h>

#include "env_var.h"
#include "line_table.h"
#include "native/headings/headings.h"

namespace {

using namespace vantorel;

TEST(Boilerplate, ReportsTheMatchesUnderTextDebug) {
  // TEXT_DEBUG is set to an empty value. The expected output shows that this alone turns the
  // report on.
  test::EnvVar on("TEXT_DEBUG", "");
  auto lines = test::lines_of_table(
      3, {{"Manuscript Number: X-1", 0.1f, 0.1f, 0.9f, 0.01f}, {"Click here to view linked References", 0.1f, 0.2f, 0.9f, 0.01f}});
  testing::internal::CaptureStderr();
  EXPECT_TRUE(native::headings::em_boilerplate_page(lines));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  boilerplate page p3: [\"Manuscript Number:\", \"Click here to view\"]\n");
}

TEST(TitlePageHeads, ReportsTheDroppedHeadsUnderHeadingsDebug) {
  test::EnvVar on("HEADINGS_DEBUG", "1");
  std::vector<types::Section> sections{{"Original \"Research\"\tArticle", 1, {}, {}, 0.9f, 0, "", ""}};
  testing::internal::CaptureStderr();
  // A head on page 1, above an abstract placed on page 2 at 0.25, is dropped. That leaves no
  // sections.
  EXPECT_TRUE(native::headings::without_title_page_heads(sections, {{2, 0.25f}}).empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  title-page heads above the abstract (p2 0.250): [(1, \"Original \\\"Research\\\"\\tArticle\")]\n");
}

}  // namespace
