/*
 * Checks how keyed affiliation lists are read: from the first page of two fixture PDFs, taken
 * through rasterising, line building, column assignment and furniture removal; from hand-built
 * pages where a title-page list runs onto page two; from raw text that fill_gaps uses to supply a
 * missing key; and from later pages with or without a heading. Shared helpers build single-column
 * LineTables, and each result is compared as a map from key to entry text.
 */
#include "native/byline/affiliations.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "env_var.h"
#include "fixtures.h"
#include "line_table.h"
#include "native/furniture.h"
#include "native/lines/columns.h"
#include "pdf/intake.h"

namespace {

using namespace vantorel;
using namespace vantorel::native::byline::affiliations;
using Map = std::map<uint32_t, std::string>;
using test::LineTable;

std::vector<pdf::PageImage> fixture_pages(const char* name) {
  // The per-page callback does nothing; when rasterising fails the result is an empty vector, so
  // first_page_list returns an empty list and the expectations fail rather than index into
  // nothing.
  auto pages = pdf::rasterize_bytes_streaming(test::fixture_bytes(name), 60, 0.25f, [](const pdf::PageImage&, uint32_t) {});
  return pages ? std::move(*pages) : std::vector<pdf::PageImage>{};
}

// The list under the author block of a fixture's first page.
KeyedList first_page_list(const char* name) {
  const auto images = fixture_pages(name);
  if (images.empty()) return {};
  const pages::Runs runs = pages::runs_of(images);
  const pages::Texts texts = pages::texts_of(images);
  // Lines come from page 1's runs only, get columns and lose furniture lines before the list is
  // sought, while affiliation_list still receives every page's runs and page 1's text.
  auto lines = native::lines::lines_of_page(1, *runs[0].runs);
  native::lines::assign_columns(lines);
  furniture::drop_furniture_lines(lines);
  return affiliation_list(lines, runs, 1, texts[0].text);
}

TEST(BylineAffiliations, FixtureTitlePages) {
  const KeyedList article = first_page_list("article-2col.pdf");
  // This fixture keys its list by numbers, not letters.
  EXPECT_FALSE(article.letters);
  EXPECT_EQ(article.entries, (Map{{1, "Department of Ageing and Health, University of Eastmoor, Eastmoor, Northland"},
                                  {2, "Centre for Sleep Research, Valdry Institute of Medicine, Valdry, Northland"},
                                  {3, "School of Nursing, Harrowgate College, Harrowgate, Southmere"}}));
  EXPECT_EQ(first_page_list("two-column.pdf").entries,
            (Map{{1, "Department of Geography, University of Eastmoor"},
                 {2, "School of Architecture, Harrowgate College"},
                 {3, "Valdry Environmental Institute"}}));
}

// Rows from `top` down, 0.02 apart, in one column.
LineTable rows(std::vector<std::string> texts, float top = 0.70f) {
  LineTable out;
  for (const std::string& t : texts) {
    // Left edge 0.10, right 0.90, height 0.012; the default top of 0.70 puts a title-page list in
    // the lower part of the page.
    out.push_back({t, 0.10f, top, 0.90f, 0.012f});
    top += 0.02f;
  }
  return out;
}

// A following page with a running head and a page number, as pages 2 to 4 carry them.
LineTable next_page(uint32_t number, std::vector<std::string> texts) {
  // A running head at y 0.03 and the page number centred at y 0.95 frame a body that starts at
  // 0.10.
  LineTable out = rows({"Nordvik Journal of Coastal Health"}, 0.03f);
  LineTable body = rows(std::move(texts), 0.10f);
  out.insert(out.end(), body.begin(), body.end());
  out.push_back({std::to_string(number), 0.48f, 0.95f, 0.52f, 0.012f});
  return out;
}

Map continued(const std::vector<std::string>& title_page_list, const std::vector<std::string>& page_two) {
  const LineTable title = rows(title_page_list);
  test::TablePages doc{{1, title},
                       {2, next_page(2, page_two)},
                       {3, next_page(3, {"Introduction"})},
                       {4, next_page(4, {"Body text of the fourth page goes on here."})}};
  // Only page 1's lines go in as lines while all four pages go in as runs, so any continuation
  // must come from page 2's runs; the page text is left empty.
  auto lines = test::page_lines(1, title);
  return affiliation_list(lines, doc.runs(), 1, "").entries;
}

TEST(BylineAffiliations, ListsRunOnToTheNextPage) {
  const std::vector<std::string> head = {"1 Department of Surgery, University of Oslo, Oslo, Norway"};
  const std::vector<std::string> next = {"University Hospital, Bergen", "3 School of Nursing, Harrowgate College"};
  const std::string one = "Department of Surgery, University of Oslo, Oslo, Norway";
  // Entry 1 and the case's entry 2 sit on page 1; page 2 opens with an unkeyed line and then entry
  // 3.
  auto with_last = [&](const std::string& last) {
    auto l = head;
    l.push_back(last);
    return continued(l, next);
  };
  // Entry 2 ends without a full stop, so page 2's first line is run into it with one space.
  EXPECT_EQ(with_last("2 Department of Oncology, Nordvik"),
            (Map{{1, one},
                 {2, "Department of Oncology, Nordvik University Hospital, Bergen"},
                 {3, "School of Nursing, Harrowgate College"}}));
  EXPECT_EQ(with_last("2 Centre for Research on Ageing and"),
            (Map{{1, one},
                 {2, "Centre for Research on Ageing and University Hospital, Bergen"},
                 {3, "School of Nursing, Harrowgate College"}}));
  // Entry 2 ends in a full stop here: page 2's unkeyed line is not added, and entry 3 is still
  // read.
  EXPECT_EQ(with_last("2 Department of Oncology, Nordvik Regional Hospital, Bergen."),
            (Map{{1, one},
                 {2, "Department of Oncology, Nordvik Regional Hospital, Bergen."},
                 {3, "School of Nursing, Harrowgate College"}}));
  // Notes run into an entry are cut off.
  EXPECT_EQ(with_last("2 Department of Oncology, Nordvik \u2020 present address: Oslo").at(2),
            "Department of Oncology, Nordvik");
}

TEST(BylineAffiliations, FillGaps) {
  // Key 3 is missing from each base map; fill_gaps reads the raw text to supply it.
  const Map base = {{1, "Dept A, Univ X"}, {2, "Dept B, Univ Y"}, {4, "Dept D, Univ Z"}};
  const struct {
    std::string text;
    Map list;
    std::string third;  // empty: no entry 3
  } cases[] = {
      {"1 Dept A, Univ X\n2 Dept B, Univ Y\n3\nNordvik Polar Institute\n4 Dept D, Univ Z", base, "Nordvik Polar Institute"},
      {"1 Dept A, Univ X\n2 Dept B, Univ Y\nNordvik Polar Institute, Tromsø.\n4 Dept D, Univ Z", base,
       "Nordvik Polar Institute, Tromsø"},
      {"1 Dept A, Univ X\n2 Dept B, Univ Y\nDept B, Univ Y\n4 Dept D, Univ Z", base, ""},
      {"1 Dept A, Univ X\n2 Dept B, Univ Y\n3\nNordvik Polar\n4 Dept D, Univ Z", base, ""},
      {"1 Dept A, Univ X\n2 Dept B, Univ Y\n3\n4\nNordvik Polar Institute\n5 Dept E, Univ Z",
       {{1, "Dept A, Univ X"}, {2, "Dept B, Univ Y"}, {5, "Dept E, Univ Z"}}, ""},
  };
  for (const auto& c : cases) {
    Map list = c.list;
    // A bare '3' line followed by a name fills 3; an unkeyed line between 2 and 4 fills 3 with its
    // final full stop dropped; a line repeating entry 2, a two-word name, or one name for two
    // missing keys fills nothing.
    fill_gaps(list, false, c.text);
    EXPECT_EQ(list.contains(3) ? list.at(3) : "", c.third) << c.text;
  }
  Map letters = base;
  // With letter keys the same text leaves the map untouched.
  fill_gaps(letters, true, cases[0].text);
  EXPECT_EQ(letters, base);
}

// Authors with trailing digit keys 1 and 2, on a title page from y 0.10.
const LineTable kTitle = rows({"A title page", "Ann Lee1, Bo Chen2"}, 0.10f);

TEST(BylineAffiliations, LabelledLists) {
  // One list begins at key 2 on page 2; the other begins at key 1 near the page foot, at y 0.85,
  // and runs on to page 3.
  const LineTable from_two = rows({"Affiliations", "2 Department of A, University X", "3 Department of B, University Y"}, 0.10f);
  const LineTable from_one = rows({"Affiliations", "1 Department of A, University X", "2 Department of B, University Y"}, 0.85f);
  const LineTable runs_on = rows({"3 Department of C, University Z"}, 0.10f);
  {
    test::TablePages doc{{1, kTitle}, {2, from_two}};
    // A labelled list whose first key is 2 is not taken.
    EXPECT_TRUE(labelled_list(doc.runs(), 1).entries.empty());
  }
  test::TablePages doc{{1, kTitle}, {2, from_one}, {3, runs_on}};
  // Keys 1 and 2 on page 2 and key 3 at the top of page 3 form one list.
  EXPECT_EQ(labelled_list(doc.runs(), 1).entries,
            (Map{{1, "Department of A, University X"}, {2, "Department of B, University Y"}, {3, "Department of C, University Z"}}));
  // The base page itself is never searched.
  EXPECT_TRUE(labelled_list(doc.runs(), 2).entries.empty());

  // In the back matter a short heading ends the list unless a keyed line follows it.
  const LineTable back = rows({"Author details", "1 Department of A, University X", "2 Department of B, University Y",
                               "Funding", "Nordvik Research Council grant 12, Oslo"},
                              0.10f);
  const LineTable heading_then_key = rows({"Affiliations", "1 Department of A, University X", "Clinical sciences",
                                           "2 Department of B, University Y"},
                                          0.10f);
  test::TablePages late{{1, kTitle}, {2, rows({"Body"})}, {3, rows({"Body"})}, {4, back}, {5, heading_then_key}};
  // On page 4 the short 'Funding' heading ends the list, so its grant line does not become entry
  // 3.
  EXPECT_EQ(labelled_list(late.runs(), 1).entries,
            (Map{{1, "Department of A, University X"}, {2, "Department of B, University Y"}}));
  test::TablePages late2{{1, kTitle}, {2, rows({"Body"})}, {3, rows({"Body"})}, {4, heading_then_key}};
  // Here 'Clinical sciences' is followed by a keyed line, so the list goes on to key 2.
  EXPECT_EQ(labelled_list(late2.runs(), 1).entries.size(), 2u);

  vantorel::test::EnvVar debug("BYLINE_DEBUG", "");
  testing::internal::CaptureStderr();
  test::TablePages doc2{{1, kTitle}, {2, from_two}};
  (void)labelled_list(doc2.runs(), 1);
  // The trace names the page, the entry count and the list's raw text with its newlines written as
  // backslash-n.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  labelled list on p2: 2 entries from \"2 Department of A, University X\\n3 Department of B, University Y\"\n");
}

TEST(BylineAffiliations, UnlabelledLists) {
  // Three keyed lines after a body line, from y 0.10 down.
  const LineTable list = rows({"Body text ends here.", "1 Department of A, University X", "2 School of B, City",
                               "3 Institute of C, Town"},
                              0.10f);
  auto found = [&](std::vector<std::pair<uint32_t, LineTable>> pages) {
    test::TablePages doc;
    for (const auto& [n, t] : pages) doc.add(n, t);
    // Counts the entries of whatever unlabelled list is found in the document.
    return unlabelled_list(doc.runs(), 1).size();
  };
  const LineTable body = rows({"Body"});
  // The list is found on the last page and, in the next case, on the second-to-last.
  EXPECT_EQ(found({{1, kTitle}, {2, body}, {3, body}, {4, list}}), 3u);
  EXPECT_EQ(found({{1, kTitle}, {2, body}, {3, body}, {4, list}, {5, body}}), 3u);
  EXPECT_EQ(found({{1, kTitle}, {2, body}, {3, body}, {4, list}, {5, body}, {6, body}}), 0u);  // not the last two pages
  EXPECT_EQ(found({{1, kTitle}, {2, body}, {3, list}}), 0u);                                    // the first three
  // A line about notes among the entries, a skipped key, a single entry and letter keys each give
  // no list.
  EXPECT_EQ(found({{1, kTitle}, {2, body}, {3, body},
                   {4, rows({"1 Department of A, University X", "2 Notes on B, City", "3 Institute of C, Town"})}}),
            0u);
  EXPECT_EQ(found({{1, kTitle}, {2, body}, {3, body},
                   {4, rows({"1 Department of A, University X", "2 School of B, City", "4 Institute of C, Town"})}}),
            0u);
  EXPECT_EQ(found({{1, kTitle}, {2, body}, {3, body}, {4, rows({"1 Department of A, University X"})}}), 0u);
  EXPECT_EQ(found({{1, kTitle}, {2, body}, {3, body},
                   {4, rows({"a Department of A, University X", "b School of B, City"})}}),
            0u);
}

}  // namespace
