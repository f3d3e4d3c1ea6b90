// Reference lists of the fixture PDFs, read from the pages the rasteriser hands over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "inspect_tool.h"
#include "native/bibliography/bibliography.h"
#include "native/pages.h"
#include "pdf/intake.h"

namespace {

using namespace vantorel;
using native::bibliography::Entry;

// When rasterising fails this records a failure and returns an empty list, so each test's size
// assertion reports it.
std::vector<Entry> entries_of(const std::string& fixture) {
  auto images = pdf::rasterize_bytes_streaming(test::fixture_bytes(fixture), 60, 0.1f, {});
  EXPECT_TRUE(images.has_value()) << fixture;
  if (!images) return {};
  return native::bibliography::from_pages(pages::runs_of(*images));
}

// Each entry's box must begin at its first line: same page, top and left edge. Its width must be
// at least 0.01 and its height positive. An entry with no line places stops this helper at once.
void expect_sound_boxes(const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    ASSERT_FALSE(e.line_places.empty()) << e.text;
    EXPECT_EQ(e.line_places.front().page, e.page) << e.text;
    EXPECT_EQ(e.line_places.front().y, e.t) << e.text;
    EXPECT_EQ(e.line_places.front().x, e.l) << e.text;
    EXPECT_GE(e.w, 0.01f) << e.text;
    EXPECT_GT(e.h, 0.0f) << e.text;
  }
}

// Entries 1 to 9 sit at left edges of 0.48 or more, in the right column. The last entry ends on
// its page range, so the figure legends that follow are not pulled into it.
TEST(BibliographyNumbered, TwoColumnListEndsBeforeFigureLegends) {
  const auto entries = entries_of("article-2col.pdf");
  ASSERT_EQ(entries.size(), 12u);
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    EXPECT_EQ(e.number, k + 1) << e.text;
    EXPECT_TRUE(e.text.starts_with("[" + std::to_string(k + 1) + "] ")) << e.text;
    EXPECT_EQ(e.text.find("Running head"), std::string::npos) << e.text;
    // Entries 1-9 fill page 4's right column, 10-12 page 5's left one.
    EXPECT_EQ(e.page, k < 9 ? 4u : 5u) << e.text;
    EXPECT_EQ(e.l >= 0.48f, k < 9) << e.text;
  }
  EXPECT_TRUE(entries.back().text.ends_with("Health Econ Ageing. 2020;5:60–72.")) << entries.back().text;
  expect_sound_boxes(entries);
}

// Every entry is on page 7, and each number is printed as "N. " rather than in brackets.
TEST(BibliographyNumbered, LineNumberedListOfSubmissionPackage) {
  const auto entries = entries_of("submission-package.pdf");
  ASSERT_EQ(entries.size(), 10u);
  for (size_t k = 0; k < entries.size(); ++k) {
    EXPECT_EQ(entries[k].number, k + 1) << entries[k].text;
    EXPECT_EQ(entries[k].page, 7u) << entries[k].text;
    EXPECT_TRUE(entries[k].text.starts_with(std::to_string(k + 1) + ". ")) << entries[k].text;
  }
  expect_sound_boxes(entries);
}

// An "arXiv preprint" or "bioRxiv preprint" inside an entry does not start a new entry. Entry 8
// ends with its page range, so the stamp is kept out.
TEST(BibliographyNumbered, PreprintsCitedInEntriesStayInTheirEntries) {
  // Entries naming "arXiv preprint" or "bioRxiv preprint" after their authors; the server's
  // stamp at the page foot stays out of the last entry.
  const auto entries = entries_of("refs-preprints.pdf");
  ASSERT_EQ(entries.size(), 8u);
  for (size_t k = 0; k < entries.size(); ++k) EXPECT_EQ(entries[k].number, k + 1) << entries[k].text;
  EXPECT_EQ(entries[3].text, "4. Lee K, arXiv preprint (2019) Night light and sleep in older adults:1910.05678");
  EXPECT_EQ(entries[5].text,
            "6. Moss T, Patel R, Quinn S. Bright days and dark nights in residential care. arXiv preprint "
            "arXiv:2011.04321. 2020.");
  EXPECT_EQ(entries[6].text, "7. Owens H, Rahman N. Melatonin and light in dementia care. bioRxiv preprint 2021.");
  EXPECT_EQ(entries[7].text, "8. Stone P. Quiet hours in nursing homes. Geriatr Nurs. 2018;39:311\u2013318.");
  expect_sound_boxes(entries);
}

// Entry 2 is a single line, with one line place, and still stands as its own entry. Entry 22
// starts with the lower-case particle of "van der Berg".
TEST(BibliographyUnnumbered, HangingIndentListKeepsOneLinersAndDropsRunningHeads) {
  const auto entries = entries_of("refs-author-year.pdf");
  ASSERT_EQ(entries.size(), 25u);
  for (const Entry& e : entries) {
    EXPECT_FALSE(e.number.has_value()) << e.text;
    EXPECT_EQ(e.text.find("Running head"), std::string::npos) << e.text;
  }
  EXPECT_TRUE(entries.front().text.starts_with("Abernathy, L. K., & Osei, P. (2018).")) << entries.front().text;
  EXPECT_EQ(entries[1].text, "Brandvold, S. (2014). Travel and mood. Eastmoor University Press.");
  EXPECT_EQ(entries[1].line_places.size(), 1u);
  EXPECT_TRUE(entries[21].text.starts_with("van der Berg, H. (2021).")) << entries[21].text;
  EXPECT_TRUE(entries.back().text.starts_with("Yamamoto, K., & Dunn, C. (2014).")) << entries.back().text;
  expect_sound_boxes(entries);
}

// Each printed line shows "#" and the number, or "#-" when unnumbered, then "p" and the page, then
// the start of the text. The second run passes the option without dashes, and only its output head
// is checked.
TEST(BibliographyNumbered, InspectPrintsNumberPageAndTextHead) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR not set";
  auto out = test::run_inspect("--references " + test::fixture_path("article-2col.pdf"));
  EXPECT_EQ(out.status, 0) << out.text;
  EXPECT_TRUE(out.text.starts_with("#1 p4 [1] Okafor N, Lindgren P, Watts H. Sleep disturbance and fal\n")) << out.text;
  auto un = test::run_inspect("references " + test::fixture_path("refs-author-year.pdf"));
  EXPECT_TRUE(un.text.starts_with("#- p2 Abernathy, L. K., & Osei, P. (2018).")) << un.text;
}

}  // namespace
