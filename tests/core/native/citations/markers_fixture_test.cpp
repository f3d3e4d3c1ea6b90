// The markers and list start of the fixture manuscripts, as the native reading sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "inspect_tool.h"
#include "util/json.h"
#include "util/unicode.h"

namespace vantorel {
namespace {

// Runs the inspect tool in input mode on the fixture with stderr dropped. A nonzero status is
// reported along with the output, but the test goes on. The output is parsed without exceptions,
// so text that is not JSON comes back as a null Json, and the callers' is_object assertions then
// stop the test.
Json bibliography_of(const std::string& fixture) {
  const auto out = test::run_inspect("input " + test::fixture_path(fixture) + " 2>/dev/null");
  EXPECT_EQ(out.status, 0) << out.text;
  const Json input = Json::parse(out.text, nullptr, false);
  return input.is_discarded() ? Json() : input["parsed"]["bibliography"];
}

// Keeps the markers in the order the reading sends them, because the tests compare whole vectors
// and so check order as well as content.
std::vector<std::string> marker_texts(const Json& bib) {
  std::vector<std::string> out;
  for (const auto& m : bib["markers"]) out.push_back(m["text"].get<std::string>());
  return out;
}

TEST(CitationMarkers, TwoColumnArticle) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const Json bib = bibliography_of("article-2col.pdf");
  ASSERT_TRUE(bib.is_object());
  EXPECT_EQ(bib["list_start"]["page"], 4);
  ASSERT_EQ(bib["list_start"]["starts"].size(), 1u);
  EXPECT_EQ(bib["list_start"]["starts"][0][0], 1);  // the right column
  EXPECT_EQ(marker_texts(bib), (std::vector<std::string>{"[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
                                                         "[10]", "[11]", "[12]", "grant NF-2041"}));
  EXPECT_EQ(bib["marker_count"], 13);
  const auto& m = bib["markers"];
  EXPECT_EQ(m[1]["position"], m[2]["position"]);  // the two of "[2, 3]"
  EXPECT_EQ(m[1]["snippet"], m[2]["snippet"]);
  std::vector<int> pages;
  // Collects each marker's page and checks that no snippet runs past 16 words.
  for (const auto& marker : m) {
    pages.push_back(marker["position"]["page"].get<int>());
    EXPECT_LE(util::word_count(marker["snippet"].get<std::string>()), 16u) << marker;
  }
  // Thirteen pages, one for each marker: the first five markers are on page 1 and the rest are on
  // page 4, the list's page.
  EXPECT_EQ(pages, (std::vector<int>{1, 1, 1, 1, 1, 4, 4, 4, 4, 4, 4, 4, 4}));
}

TEST(CitationMarkers, SuperscriptFallback) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  const Json bib = bibliography_of("cite-superscript.pdf");
  ASSERT_TRUE(bib.is_object());
  // "[2]" is listed twice, so a number cited twice gives two markers and is not merged into one.
  EXPECT_EQ(marker_texts(bib), (std::vector<std::string>{"[1]", "[2]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]"}));
}

}  // namespace
}  // namespace vantorel
