/*
 * Checks that refs_page_from_text returns the page number of the first page holding a references
 * heading line, or nullopt when no page has one.
 */
#include "article/refs_page.h"

#include <gtest/gtest.h>

#include "page_texts.h"

namespace {

using vantorel::article::refs_page_from_text;
using vantorel::test::PageTexts;

TEST(LineMeasures, RefsPageIsTheFirstPageWithAReferencesHeadingLine) {
  // Page 1's lines only mention references; page 2's numbered, padded "References :" line is the
  // first heading.
  const PageTexts pages{{{1, "References cited in the text are listed below\r\nReference lists follow\r\n"},
                         {2, "Methods\r\n  5. References :\r\nAlder P. Sleep. 2019."},
                         {3, "Bibliography\n"}}};
  EXPECT_EQ(refs_page_from_text(pages.texts()), 2u);
  EXPECT_EQ(refs_page_from_text(PageTexts{{{4, "intro\nLiterature Cited"}}}.texts()), 4u);
  EXPECT_EQ(refs_page_from_text(PageTexts{{{1, "See the references.\nReferences and notes"}}}.texts()), std::nullopt);
  EXPECT_EQ(refs_page_from_text({}), std::nullopt);
}

}  // namespace
