/*
 * Checks is_cover_page on single texts: banners, the draft marker, and the manuscript-number and
 * author-order labels count in any letter case, while prose that only uses the same words, and
 * empty text, do not.
 */
#include <gtest/gtest.h>

#include "authors/author_llm.h"

namespace {

using vantorel::author_llm::is_cover_page;

TEST(CoverPage, EditorialSystemMarksInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"Powered by Editorial Manager\xc2\xae and ProduXion Manager", true},
      {"Journal of Things\n--Manuscript Draft--\n", true},
      {"MANUSCRIPT NUMBER: JT-2024-12", true},
      {"Order of Authors: Hana Morell, Piet Oduya", true},
      {"The manuscript draft was read by all authors; the order of the authors was agreed.", false},
      {"", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(is_cover_page(text), want) << text;
}

}  // namespace
