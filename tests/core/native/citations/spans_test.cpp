// Citation spans of a page text: author-year pieces, narrative citations, bracketed numbers
// and lost-dash lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/citations/spans.h"

namespace vantorel::native::citations {
namespace {

using Numbers = std::optional<std::vector<uint32_t>>;

// lost_dash_group expands each pair "a b" into the run a..b, as though the dash between them had
// dropped out. For example, "3 5, 8 10" gives 3,4,5,8,9,10. Any of the following voids the whole
// list: no pair at all, a pair that goes down, a zero, a gap over 99, an end past max, an empty
// item, three numbers in one item, a non-number or a sign.
TEST(CitationSpans, LostDashGroup) {
  struct Case {
    const char* list;
    uint32_t max;
    Numbers want;
  } cases[] = {
      {"3 5", 50, std::vector<uint32_t>{3, 4, 5}},
      {"3 5; 8", 50, std::vector<uint32_t>{3, 4, 5, 8}},
      {"3 5, 8 10", 50, std::vector<uint32_t>{3, 4, 5, 8, 9, 10}},
      {"3, 8", 50, std::nullopt},  // no pair: an ordinary list
      {"5 3", 50, std::nullopt},
      {"0 5", 50, std::nullopt},
      {"3 105", 200, std::nullopt},  // a gap over 99
      {"3 5", 4, std::nullopt},      // past the last entry
      {"3 5, 9", 8, std::nullopt},
      {"3 5,, 8", 50, std::nullopt},
      {"3 4 5", 50, std::nullopt},
      {"3 5, x", 50, std::nullopt},
      {"3 5, +8", 50, std::nullopt},
  };
  // The list text is printed with each failure so the failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(lost_dash_group(c.list, c.max), c.want) << c.list;
  // With true, parentheses are accepted as well as square brackets, and capture group 1 holds only
  // the list inside them. With false, only the square-bracket form matches.
  const auto m = lost_dash_bracket(true).search("as seen (3 5, 8) here");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->str("as seen (3 5, 8) here", 1), "3 5, 8");
  EXPECT_FALSE(lost_dash_bracket(false).test("as seen (3 5) here"));
  EXPECT_TRUE(lost_dash_bracket(false).test("as seen [3 5] here"));
}

std::vector<std::string> texts(const std::vector<Span>& spans) {
  std::vector<std::string> out;
  for (const Span& s : spans) out.push_back(s.text);
  return out;
}

// Author-year groups in parentheses split at ";" into separate spans. Dates, page locators, a bare
// year and a statistic give no span, while a grant number and a leading "e.g.," stay in the span
// text.
TEST(CitationSpans, AuthorYearInParentheses) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"as found (Smith et al., 2019; WHO, 2020).", {"Smith et al., 2019", "WHO, 2020"}},
      {"as found (WHO 2020, p. 5).", {}},
      {"on (Jan 5, 2020) the", {}},
      {"on (5 January 2020) the", {}},
      {"dated (05/2019) here", {}},
      {"in (March 2020) the", {"March 2020"}},
      {"the grant (grant NF-2041) paid", {"grant NF-2041"}},
      {"seen (e.g., Lee & Park 2015a) here", {"e.g., Lee & Park 2015a"}},
      {"in (2019) alone", {}},
      {"a (p < 0.05 in 2019) result", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(find_spans_within(c.text, 10)), c.want) << c.text;
  // The span starts at the citation's first letter, in bytes of the page text.
  const std::string page = "Ça (  ‘Smith, 2019) and";
  const auto spans = find_spans_within(page, 10);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(page.substr(spans[0].start, spans[0].end - spans[0].start), "Smith, 2019");
  EXPECT_TRUE(spans[0].numbers.empty());
  EXPECT_FALSE(spans[0].dash_lost);
}

// A name followed by a parenthesised year is one span, with the spaces inside the parentheses
// dropped from its text. After a "(" that is never closed, no span is found.
TEST(CitationSpans, Narrative) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"as Smith et al. (2019) showed", {"Smith et al. (2019)"}},
      {"as Lee and Park ( 2015b ) said", {"Lee and Park (2015b)"}},
      {"as O’Neil (2001) said", {"O’Neil (2001)"}},
      {"(see also Smith (2019) here", {}},
      {"(see also) Smith (2019) here", {"Smith (2019)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(find_spans_within(c.text, 10)), c.want) << c.text;
}

// Every number in a bracket becomes its own span. A comma list right after a number or a
// percentage gives nothing, while a single number or an en-dash range there is kept. A zero is
// dropped, and a non-number voids its bracket. The 10 caps lost-dash ranges ("[9 12]" fails) but
// not plain numbers ("[57]").
TEST(CitationSpans, BracketedNumbers) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"shown [2, 8].", {"[2]", "[8]"}},
      {"of 5 [2, 8] mm", {}},
      {"of 5 [2–8] mm", {"[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]"}},
      {"of 5 [2]", {"[2]"}},
      {"rose 12% [2, 8]", {}},
      {"range 1.2–3.4 [12]", {"[12]"}},
      {"none [0] here", {}},
      {"many [0, 3]", {"[3]"}},
      {"above [57] of ten", {"[57]"}},  // held against the entry count later
      {"bad [1, x]", {}},
      {"named [3 Smith J, 2019] here", {"[3]"}},
      {"lost [3 5] dash", {"[3]", "[4]", "[5]"}},
      {"lost 5 [3 5] dash", {}},
      {"past [9 12] the list", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(find_spans_within(c.text, 10)), c.want) << c.text;
  // Each span from an expanded range is marked dash_lost and carries only its own number.
  const auto lost = find_spans_within("lost [3 5] dash", 10);
  ASSERT_EQ(lost.size(), 3u);
  EXPECT_TRUE(lost[0].dash_lost);
  EXPECT_EQ(lost[0].numbers, std::vector<uint32_t>{3});
}

// Spans are sorted by start. The three from one bracket all cover the whole bracket, so they tie,
// and they keep the list order 7, 2, 5 rather than numeric order.
TEST(CitationSpans, SortedByStartWithListOrderKept) {
  const std::string page = "Smith (2019) found [7, 2, 5] and (Lee, 2018) too";
  const auto spans = find_spans_within(page, 10);
  ASSERT_EQ(texts(spans), (std::vector<std::string>{"Smith (2019)", "[7]", "[2]", "[5]", "Lee, 2018"}));
  EXPECT_EQ(spans[1].start, spans[3].start);
  EXPECT_EQ(spans[1].end, spans[3].end);
  EXPECT_EQ(page.substr(spans[1].start, spans[1].end - spans[1].start), "[7, 2, 5]");
  EXPECT_EQ(spans[2].numbers, std::vector<uint32_t>{2});
}

}  // namespace
}  // namespace vantorel::native::citations
