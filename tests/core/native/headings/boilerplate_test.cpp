/*
 * Tests em_boilerplate_page, which flags a page as submission boilerplate, such as a cover sheet
 * or a letter, from phrases on its lines. The cases show how the decision works. Two distinct
 * phrases are enough on any page, and a salutation alone counts only on short pages of up to 24
 * lines. The links phrase counts only together with another phrase. Some phrases count only at a
 * line start or alone on their line. A salutation needs a title after "Dear".
 */
#include "native/headings/headings.h"

#include <gtest/gtest.h>

#include "line_table.h"

namespace {

using namespace vantorel;
using native::headings::em_boilerplate_page;

// Lines of a page, one above the other, with filler prose up to `count` lines.
std::vector<native::lines::Line> page(std::vector<std::string> texts, size_t count = 0) {
  while (texts.size() < count) texts.push_back("We thank you for considering our work for the special issue.");
  // Rows stack down the page at a 0.025 step from y = 0.05, each spanning x 0.1 to 0.9 at height
  // 0.011. All are placed on page 2.
  test::LineTable rows;
  for (size_t i = 0; i < texts.size(); ++i) rows.push_back({texts[i], 0.1f, 0.05f + 0.025f * static_cast<float>(i), 0.9f, 0.011f});
  return test::lines_of_table(2, rows);
}

TEST(Boilerplate, SubmissionPages) {
  const std::string kLinks = "Click here to view linked References";
  struct Case {
    const char* name;
    std::vector<native::lines::Line> lines;
    bool want;
  } cases[] = {
      {"two-line cover sheet", page({"Manuscript Number: JNR-D-24-00123", "Order of Authors: Ann Lee, Bo Chen"}), true},
      {"letter of 30 lines with one salutation", page({"Dear Prof Smith,"}, 30), false},
      {"the salutation on 24 lines", page({"Dear Prof Smith,"}, 24), true},
      {"the salutation on 25 lines", page({"Dear Prof Smith,"}, 25), false},
      {"two phrases on a long page", page({"Dear Dr Jones,", "Kind regards,"}, 40), true},
      {"links alone", page({kLinks, "Some body text", kLinks}), false},
      {"links and a full title", page({kLinks, "Full Title: A study", kLinks}), true},
      {"journal only at a line start", page({"as the Journal: of record states"}), false},
      {"journal at a line start", page({"Journal: Annals of Things"}), true},
      {"take home message within a line", page({"Take home message: sleep matters"}), false},
      {"take home messages on their own line", page({"Take home messages  ", "1. Sleep matters"}), true},
      {"salutation needs a title", page({"Dear colleagues,"}), false},
      {"empty page", {}, false},
  };
  // The case name goes into the failure message to identify the case.
  for (const Case& c : cases) EXPECT_EQ(em_boilerplate_page(c.lines), c.want) << c.name;
}

}  // namespace
