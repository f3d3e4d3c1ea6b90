// The raised citations of cite-superscript.pdf, as `vt-inspect raised` prints them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "inspect_tool.h"
#include "util/unicode.h"

namespace vantorel {
namespace {

// The inspect tool's `raised` command is run on the fixture. The exit status is asserted before
// the output is parsed, so a failed run reports its text instead of failing on the parsing.
TEST(RaisedDigits, SuperscriptFixture) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const auto out = test::run_inspect("raised " + test::fixture_path("cite-superscript.pdf"));
  ASSERT_EQ(out.status, 0) << out.text;
  std::vector<std::string> digits, before;
  for (std::string_view line : util::lines(out.text)) {
    // Each non-empty output line is a row of four tab-separated fields. Field 0 is the page, field
    // 1 holds the digits, field 2 is the text before them, and field 3 is only checked for a wrong
    // join.
    if (line.empty()) continue;
    const auto cols = util::split_any(line, "\t");
    ASSERT_EQ(cols.size(), 4u) << line;
    EXPECT_EQ(cols[0], "1") << line;  // all on the body page
    digits.emplace_back(cols[1]);
    const auto words = util::words(cols[2]);
    // Only the last word of field 2 is kept; an empty field gives "". The expected list therefore
    // keeps trailing punctuation, as in "cohort,".
    before.emplace_back(words.empty() ? "" : words.back());
    // A wrap joined without a space would show up here as the glued text "eachwalk".
    EXPECT_EQ(cols[3].find("eachwalk"), std::string_view::npos) << "a wrapped line joins with a space";
  }
  EXPECT_EQ(before, (std::vector<std::string>{"adults", "trials", "reviews", "cohort,", "cm"})) << out.text;
  // The last group is the raised 2 of "cm", so this row holds a digit that is not a citation.
  EXPECT_EQ(digits, (std::vector<std::string>{"1", "2,3", "4–6", "7", "2"})) << out.text;
}

}  // namespace
}  // namespace vantorel
