/*
 * Tests bold_keys, which turns emphasized lines into (page, key) pairs. Keys come from the bold
 * lines given and from lines whose font differs from the page's body type. Keys are lowercase,
 * with spaces and punctuation removed.
 */
#include "native/headings/emphasis.h"

#include <gtest/gtest.h>

namespace {

using namespace vantorel;
using native::headings::bold_keys;
using Keys = std::vector<std::pair<uint32_t, std::string>>;

const std::string kProse = "the residents of the homes slept a little better";  // 9 words

// Builds a line's font record with the last flag left false.
pdf::LineFont font(std::string text, std::string name, float size) {
  return {std::move(text), std::move(name), size, false};
}

TEST(HeadingsBoldKeys, BoldLinesLoseTheirLeadingNumber) {
  const native::headings::BoldLines bold = {{1, "12 Results"}, {2, "2.1 Methods"}, {3, "1234 Results"}};
  // Only the two-digit prefix "12 " is dropped. The prefixes "2.1" and "1234" stay in their keys,
  // with the dot and space removed.
  EXPECT_EQ(bold_keys(bold, {}), (Keys{{1, "results"}, {2, "21methods"}, {3, "1234results"}}));
}

TEST(HeadingsBoldKeys, LinesOutsideThePageAndDocumentBodyType) {
  // Page 1's body type is Times 10. Sizes compare in tenths of a point, rounded, and a difference
  // of half a point or less counts as the same size. A bold line, or one at 106 tenths, stands
  // out. On page 3, a line matching the document's body type, or within half a point of the page's
  // own, does not stand out.
  const native::headings::LineFonts fonts = {
      {1, font(kProse, "Times", 10.0f)},
      {1, font(kProse, "Times", 10.0f)},
      {1, font("1 Introduction", "Times-Bold", 10.0f)},  // another font
      {1, font("Slightly larger", "Times", 10.54f)},     // 105 tenths: within half a point
      {1, font("Larger by half", "Times", 10.55f)},      // 105.5 rounds away from zero to 106
      {2, font("Bold heading", "Times-Bold", 12.0f)},    // no prose on page 2: nothing stands out
      {3, font(kProse, "Sans", 9.0f)},
      {3, font("Body type of the document", "Times", 10.3f)},
      {3, font("Own body size plus", "Sans", 9.5f)},
  };
  EXPECT_EQ(bold_keys({}, fonts), (Keys{{1, "introduction"}, {1, "largerbyhalf"}}));
}

// Alpha and Beta carry equal amounts of prose, so the later-sorting Beta becomes the body type.
// Every Alpha line, its prose included, then stands out.
TEST(HeadingsBoldKeys, EqualSumsGoToThePairSortingLast) {
  const native::headings::LineFonts fonts = {
      {1, font(kProse, "Alpha", 10.0f)},
      {1, font(kProse, "Beta", 10.0f)},
      {1, font("Set in alpha", "Alpha", 10.0f)},
      {1, font("Set in beta", "Beta", 10.0f)},
  };
  EXPECT_EQ(bold_keys({}, fonts), (Keys{{1, "theresidentsofthehomessleptalittlebetter"}, {1, "setinalpha"}}));
}

}  // namespace
