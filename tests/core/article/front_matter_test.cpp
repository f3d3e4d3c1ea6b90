#include "article/front_matter.h"

#include <gtest/gtest.h>

namespace {

using namespace vantorel::article;

TEST(FrontMatterHeads, FrontStopAndSideBySideHeads) {
  struct Case {
    const char* text;
    bool front, artwork, opens;
  };
  const Case cases[] = {
      {"Highlights", true, false, true},
      {"  KEY POINTS ", true, false, true},
      {"Graphical Abstract", true, true, true},
      {"GRAPHICAL ABSTRACT\t", true, true, true},
      {"Scientific significance statement", true, false, true},
      {"Abstract", true, false, true},  // stop heads count too
      {"1. Introduction", true, false, true},
      {"Highlights:", false, false, false},
      {"Highlights of the study", false, false, false},
      {"Highlights Graphical abstract", false, false, true},
      {"Graphical abstract Abstract", false, false, true},
      {"Abstract Highlights", false, false, false},  // only a front head can lead
      {"Graphical abstracts", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_front_head(c.text), c.front) << c.text;
    EXPECT_EQ(is_artwork_head(c.text), c.artwork) << c.text;
    EXPECT_EQ(opens_with_front_head(c.text), c.opens) << c.text;
  }
}

}  // namespace
