// The reference list's start, its end and its numbered entries, on hand-built lines.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "line_table.h"
#include "native/bibliography/bibliography.h"

namespace {

using namespace vantorel;
using native::bibliography::Entry;
using native::lines::Line;
namespace bib = native::bibliography;

// One single-column page of texts, 0.02 apart from the top, all at the same margin.
std::vector<Line> page_of(const std::vector<std::string>& texts, uint32_t page = 1, float top = 0.05f) {
  // Fields are text, left edge, top, right edge and height; row i sits at top + 0.02·i, so with
  // the default top of 0.05 the third text lands at 0.09 and the order of texts is their
  // top-to-bottom order.
  test::LineTable rows;
  for (size_t i = 0; i < texts.size(); ++i) rows.push_back({texts[i], 0.1f, top + 0.02f * float(i), 0.9f, 0.01f});
  return test::lines_of_table(page, rows);
}

// Concatenates in argument order without re-sorting, so callers pick each part's page and top so
// that y keeps growing, e.g. a heading at 0.05, entries from 0.10 and a tail from 0.20 or 0.30.
std::vector<Line> joined(std::vector<std::vector<Line>> parts) {
  std::vector<Line> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::string> prose(size_t n) {
  std::vector<std::string> out;
  // Each line ends in a letter that cycles a to z by index (i % 26), so no line carries a digit,
  // and prose(30) repeats a to d on its last four lines.
  for (size_t i = 0; i < n; ++i) out.push_back("Discussion text that goes on without any dates line " + std::string(1, char('a' + i % 26)));
  return out;
}

// Collects each entry's number in segment order, absent ones as nullopt, so a whole numbering can
// be compared against one brace list.
std::vector<std::optional<uint32_t>> numbers_of(const std::vector<Entry>& entries) {
  std::vector<std::optional<uint32_t>> out;
  for (const Entry& e : entries) out.push_back(e.number);
  return out;
}

// Three numbered entries with years 2001 to 2003, reused as the body of most lists below.
const std::vector<std::string> kThreeEntries = {
    "1. Adams B, Cole D. Sleep in care homes. J Test. 2001;1:1-9.",
    "2. Brown C. Light and mood. J Test. 2002;2:10-19.",
    "3. Dunn E, Ford G. Falls at night. J Test. 2003;3:20-29.",
};

// Accepted texts show that a section number, a trailing colon, upper case, a parenthesised word
// and the misspelling 'Refrences' still make a heading; rejected ones show that a link prompt, or
// words that turn the term into ordinary prose, do not.
TEST(BibliographyStart, HeadingCandidates) {
  struct Case {
    const char* text;
    bool candidate;
  } cases[] = {
      {"References", true},
      {"4. Reference List:", true},
      {"REFERENCES CITED", true},
      {"Bibliography", true},
      {"7.1 Literature cited (selected)", true},
      {"Refrences", true},
      {"References (click here to download)", false},
      {"Click here to view linked References", false},
      {"References to earlier work", false},
      {"Reference values", false},
  };
  // The streamed text names the failing case in the gtest message.
  for (const auto& c : cases) EXPECT_EQ(bib::is_heading_candidate(c.text), c.candidate) << c.text;
}

TEST(BibliographyStart, PrefersTheHeadingFollowedByEntries) {
  // Twelve lines of prose keep the second heading's entries out of the first one's look-ahead.
  auto with_second = [](std::vector<std::string> after_second) {
    // Index 0 is the first heading, 1 to 12 are prose and 13 is the second heading, so the second
    // heading's first entry sits at index 14.
    std::vector<std::string> texts = {"References"};
    for (auto& p : prose(12)) texts.push_back(p);
    texts.push_back("References");
    for (auto& t : after_second) texts.push_back(t);
    return page_of(texts);
  };
  // Only the second heading has entries after it, and find_start returns the index of the first
  // line after the chosen heading.
  EXPECT_EQ(bib::find_start(with_second(kThreeEntries)), 14u);
  // Neither qualifies: the list starts after the last candidate.
  EXPECT_EQ(bib::find_start(with_second(prose(3))), 14u);
  // Two dated lines are not enough, three are.
  EXPECT_EQ(bib::find_start(page_of({"References", "Smith 2001", "Jones 2002", "a", "b", "References", "x"})), 6u);
  // With a third dated line at index 3 the first heading qualifies and its list starts at 1, ahead
  // of the later heading at index 4; in the case above it fails and the answer is 6, after the
  // heading at 5.
  EXPECT_EQ(bib::find_start(page_of({"References", "Smith 2001", "Jones 2002", "Lee 2003", "References", "x"})), 1u);
}

TEST(BibliographyStart, NumberedRunWithoutHeading) {
  // "1 Introduction" ... "3 Results" in the first two thirds is no list.
  auto doc = [](std::vector<std::string> tail) {
    // The three section headings sit at indices 0 to 2 and 24 prose lines follow, so each tail's
    // first line is index 27, out of 31 or 30 lines in all.
    std::vector<std::string> texts = {"1 Introduction", "2 Methods", "3 Results"};
    for (auto& p : prose(24)) texts.push_back(p);
    for (auto& t : tail) texts.push_back(t);
    return page_of(texts);
  };
  // The page number between 1 and 2 is furniture and not one of the 8 lines looked at.
  EXPECT_EQ(bib::find_start(doc({"1. Adams B. Sleep. J Test 2001.", "12", "2. Brown C. Light. J Test 2002.",
                                 "3. Cole D. Falls. J Test 2003."})),
            27u);
  // Without an entry 2 the run 1, 3, 4 is no sequence, and with no heading anywhere find_start
  // gives nullopt.
  EXPECT_EQ(bib::find_start(doc({"1. Adams B. Sleep. J Test 2001.", "3. Cole D. Falls. J Test 2003.",
                                 "4. Dunn E. Noise. J Test 2004."})),
            std::nullopt);
}

TEST(BibliographyStart, AuthorYearRunWithoutHeading) {
  // The hit opens with an author, initials and a parenthesised year; the miss has neither, as a
  // title's wrapped words would.
  const std::string hit = "Adams, B. (2001). Sleep in residential care homes. J Test.";
  const std::string miss = "continued title words";
  auto doc = [&](std::vector<std::string> tail) {
    // Thirty prose lines put the tail's first line at index 30.
    std::vector<std::string> texts = prose(30);
    for (auto& t : tail) texts.push_back(t);
    return page_of(texts);
  };
  // Hits at 30, 33, 34, 36 and 37, with at most two misses in a row between them, form one run
  // that starts at its first hit.
  EXPECT_EQ(bib::find_start(doc({hit, miss, miss, hit, hit, miss, hit, hit})), 30u);
  // A third non-hit in a row restarts the count.
  EXPECT_EQ(bib::find_start(doc({hit, miss, miss, miss, hit, hit, hit, hit, hit})), 34u);
  // The hits at 30 and 31 are lost to the three misses at 32 to 34, and the three hits at 35 to 37
  // that follow are too few; the case above reaches 34 because five hits, at 34 to 38, follow its
  // restart.
  EXPECT_EQ(bib::find_start(doc({hit, hit, miss, miss, miss, hit, hit, hit})), std::nullopt);
}

TEST(BibliographyEnd, LegendsEndTheListUnlessAnEntryFollowsOnTheirPage) {
  // Numbered 4 and long, this line can resume the list after the legends, but only on the legends'
  // own page.
  const std::string long_entry = "4. Evans H, Grant K. Night-time noise and resident sleep. J Test. 2004;4:30-9.";
  // Heading at y 0.05, entries at 0.10 to 0.14 and legends at 0.20 and 0.22, all on page 1.
  auto base = joined({page_of({"References"}), page_of(kThreeEntries, 1, 0.1f)});
  auto legends = page_of({"Figure legends", "Figure 1. Scores by week."}, 1, 0.2f);

  auto ended = bib::segment(joined({base, legends}));
  ASSERT_EQ(ended.size(), 3u);
  EXPECT_EQ(ended.back().text, kThreeEntries.back());

  // A fourth entry at y 0.30 on page 1 resumes the list: the legend lines no longer end it and are
  // run into entry 3's text instead.
  auto resumed = bib::segment(joined({base, legends, page_of({long_entry}, 1, 0.3f)}));
  ASSERT_EQ(numbers_of(resumed), (std::vector<std::optional<uint32_t>>{1, 2, 3, 4}));
  EXPECT_EQ(resumed[2].text, kThreeEntries.back() + " Figure legends Figure 1. Scores by week.");

  // The entry on the next page does not bring the list back.
  EXPECT_EQ(bib::segment(joined({base, legends, page_of({long_entry}, 2)})).size(), 3u);
}

TEST(BibliographyEnd, StopLines) {
  struct Case {
    const char* stop;
    size_t entries;
  } cases[] = {
      {"Acknowledgements", 3}, {"Appendix A", 3},   {"Table 2 Outcomes", 3}, {"References", 3},
      {"Figure captions", 3},  {"Tables and figures", 3},
      // A long numbered line is never a stop line, even when it names a figure.
      {"4. Figure 3 of Adams et al. reproduced from the original 2004 report.", 4},
  };
  for (const auto& c : cases) {
    // Each stop text goes after the three entries on page 1 at y 0.30, with a 'tail' line under
    // it; the count is 3 when the stop line ends the list and 4 when it is read as a fourth entry.
    auto lines = joined({page_of({"References"}), page_of(kThreeEntries, 1, 0.1f), page_of({c.stop, "tail"}, 1, 0.3f)});
    EXPECT_EQ(bib::segment(lines).size(), c.entries) << c.stop;
  }
}

TEST(BibliographyEnd, AnAuthorYearListRunsOnPastBackMatterSetInsideIt) {
  // Unnumbered author-year entries, set before and after an author-contributions and
  // acknowledgments block on page 1.
  const std::vector<std::string> before = {
      "Adams, R. P. (2007). Identification of oil components. Carol Stream: Allured Publishing.",
      "Bernhoft, A., and Torp, M. (2012). Influence of agronomic factors. Food Addit. 29, 1129-1140.",
      "Campaniello, D. (2010). Antifungal activity of eugenol. J. Food Prot. 73, 1124-1128."};
  const std::vector<std::string> back = {"Author Contributions", "Design of the work; NK, VM and VP.", "Acknowledgments",
                                         "The first author thanks the commission for a fellowship."};
  const std::vector<std::string> after = {
      "Huang, D., and Prior, R. L. (2005). The chemistry behind antioxidant assays. J. Agric. 53, 1841-1856.",
      "Isman, M. B. (2006). Botanical insecticides and repellents. Annu. Rev. Entomol. 51, 45-66."};
  auto list = [&](uint32_t after_page) {
    // Heading, three entries from y 0.10, back matter from 0.20 and the last two entries from 0.30
    // on the given page.
    return joined({page_of({"References"}), page_of(before, 1, 0.1f), page_of(back, 1, 0.2f), page_of(after, after_page, 0.3f)});
  };
  const auto entries = bib::segment(list(1));
  ASSERT_EQ(entries.size(), 5u);
  // The back-matter lines are not run into the third entry, unlike the legends folded into entry 3
  // when a numbered entry resumed that list.
  EXPECT_EQ(entries[2].text, before.back());
  EXPECT_EQ(entries[4].text, after.back());
  // Entries on a later page do not bring the list back past the back matter.
  EXPECT_EQ(bib::segment(list(2)).size(), 3u);
}

TEST(BibliographyEnd, SixThinLinesEndTheListUnlessANumberedLineFollows) {
  const std::vector<std::string> thin = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
  // Six thin lines at y 0.20 to 0.30 follow the third entry, with nothing after them.
  auto lines = joined({page_of({"References"}), page_of(kThreeEntries, 1, 0.1f), page_of(thin, 1, 0.2f)});
  auto ended = bib::segment(lines);
  ASSERT_EQ(ended.size(), 3u);
  EXPECT_EQ(ended.back().text, kThreeEntries.back());

  // Five thin lines do not end it.
  auto five = joined({page_of({"References"}), page_of(kThreeEntries, 1, 0.1f),
                      page_of({"alpha", "beta", "gamma", "delta", "epsilon"}, 1, 0.2f)});
  // Five thin lines are run into entry 3 instead, each joined by a single space.
  EXPECT_EQ(bib::segment(five).back().text, kThreeEntries.back() + " alpha beta gamma delta epsilon");

  // A numbered fourth entry at y 0.40 brings the list back, and all six thin lines then belong to
  // entry 3.
  auto goes_on = bib::segment(joined({lines, page_of({"4. Grant K. Noise. J Test 2004."}, 1, 0.4f)}));
  ASSERT_EQ(goes_on.size(), 4u);
  EXPECT_EQ(goes_on[2].text, kThreeEntries.back() + " alpha beta gamma delta epsilon zeta");
}

TEST(BibliographyEnd, FurnitureAndRunningLinesStayOutOfEntries) {
  // Three pages with a running head and a page number; the list runs from page 2 to page 3.
  auto page = [](uint32_t n, std::vector<std::string> body) {
    // Each page carries a running head at y 0.03 and its number centred at y 0.95, so from_pages
    // has lines to keep out of entries on every page.
    test::LineTable rows = {{"Running head: Sleep and falls in care homes", 0.1f, 0.03f, 0.6f, 0.01f}};
    for (size_t i = 0; i < body.size(); ++i) rows.push_back({body[i], 0.1f, 0.1f + 0.02f * float(i), 0.9f, 0.01f});
    rows.push_back({std::to_string(n), 0.5f, 0.95f, 0.52f, 0.01f});
    return rows;
  };
  test::TablePages doc = {
      {1, page(1, prose(5))},
      {2, page(2, {"Discussion ends here.", "References", kThreeEntries[0], kThreeEntries[1],
                   "3. Dunn E, Ford G. Falls at night and the"})},
      {3, page(3, {"staff on duty. J Test. 2003;3:20-29.", "4. Grant K. Noise. J Test 2004;4:1-2."})},
  };
  // from_pages works from the whole document's per-page runs and finds the heading on page 2 by
  // itself.
  auto entries = bib::from_pages(doc.runs());
  ASSERT_EQ(entries.size(), 4u);
  // Entry 3 is split over the page break; its text skips page 2's number and page 3's running head
  // and joins the halves with one space.
  EXPECT_EQ(entries[2].text, "3. Dunn E, Ford G. Falls at night and the staff on duty. J Test. 2003;3:20-29.");
  // One place per source line: the page-2 half and the page-3 half.
  EXPECT_EQ(entries[2].line_places.size(), 2u);
  EXPECT_EQ(entries[3].text, "4. Grant K. Noise. J Test 2004;4:1-2.");
  // Entry 4 lies wholly on page 3 and is reported there.
  EXPECT_EQ(entries[3].page, 3u);
}

TEST(BibliographyEnd, PreprintsCitedInEntriesAreNoPageStamps) {
  // A server named after other text is cited; a stamp opens its line, even inside the list.
  auto entries = bib::segment(page_of({"References", kThreeEntries[0],
                                       "2. Brown C. Light and mood. J Test. 2002;2:10-19.",
                                       "bioRxiv preprint doi: https://doi.org/10.1101/2020.01.01.123456",
                                       "3. Lee K. arXiv preprint arXiv:2101.00001 (2021)",
                                       "4. Moss T. Noise at night. Preprint at", "the ward. medRxiv preprint 2020.",
                                       "5. Grant K. Noise. J Test 2004;4:1-2."}));
  // The stamp line between entries 2 and 3 is dropped rather than run into entry 2; servers named
  // inside entries 3 and 4 stay in their text, and entry 4's second line is joined to it.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[1].text, "2. Brown C. Light and mood. J Test. 2002;2:10-19.");
  EXPECT_EQ(entries[2].text, "3. Lee K. arXiv preprint arXiv:2101.00001 (2021)");
  EXPECT_EQ(entries[3].text, "4. Moss T. Noise at night. Preprint at the ward. medRxiv preprint 2020.");
}

TEST(BibliographyEnd, ShortOrMissingListGivesNoEntries) {
  // One entry after a heading is too short a list and gives nothing.
  EXPECT_TRUE(bib::segment(page_of({"References", "1. Adams B. Sleep. J Test. 2001;1:1-9."})).empty());
  EXPECT_TRUE(bib::segment(page_of(prose(20))).empty());
  // Empty input gives empty output for both entry points.
  EXPECT_TRUE(bib::segment({}).empty());
  EXPECT_TRUE(bib::from_pages({}).empty());
}

TEST(BibliographyNumbered, EntryNumbers) {
  struct Case {
    const char* text;
    std::optional<uint32_t> number;
  } cases[] = {
      {"12. Smith J", 12},  {"[3] Smith J", 3},     {"(4) Smith J", 4},   {"1 2. Smith J", 12},
      {"5 Smith J", 5},     {"7 van Dijk P", 7},    {"8Smith J", 8},      {"9) Smith", 9},
      {"1234. Smith", std::nullopt}, {"12 smith", std::nullopt}, {"Smith 12.", std::nullopt},
  };
  // Accepted: a dot, brackets, parentheses or a closing parenthesis around the number, a space
  // inside it ('1 2.' gives 12), no space before the name, and a lowercase particle after it;
  // rejected: four digits, a lowercase word after a bare number, and a number that does not open
  // the text.
  for (const auto& c : cases) EXPECT_EQ(bib::entry_number(c.text), c.number) << c.text;
}

TEST(BibliographyNumbered, WhenTheNumbersAreUsable) {
  struct Case {
    std::vector<std::string> list;
    std::vector<std::optional<uint32_t>> numbers;  // absent numbers: split by the unnumbered rules
  } cases[] = {
      // A list may begin at 0.
      {{"0. Adams B. Sleep. J Test. 2001;1:1.", "1. Brown C. Light. J Test. 2002;2:2.",
        "2. Cole D. Falls. J Test. 2003;3:3."},
       {0, 1, 2}},
      // The first number on list line 3 is too late.
      {{"Reference notes for this list", "are given at the foot", "of the last page", kThreeEntries[0],
        kThreeEntries[1], kThreeEntries[2]},
       {std::nullopt}},
      // Two starts are too few.
      {{kThreeEntries[0], kThreeEntries[1], "Light and sleep in later life."}, {std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    // Each list sits under a heading at y 0.05, with its lines from 0.10.
    auto lines = joined({page_of({"References"}), page_of(c.list, 1, 0.1f)});
    auto got = numbers_of(bib::segment(lines));
    // This check only asks whether the first entry is unnumbered; an empty result counts as
    // numbered, so a case expecting no numbers also needs at least one entry back.
    EXPECT_EQ(got.size() >= 1 && !got[0].has_value(), !c.numbers[0].has_value()) << c.list[0];
    // The whole numbering is compared only when numbers are expected; the other cases leave the
    // splitting to the unnumbered rules.
    if (c.numbers[0]) {
      EXPECT_EQ(got, c.numbers) << c.list[0];
    }
  }
}

TEST(BibliographyNumbered, LinkEntriesAndContinuationLines) {
  auto entries = bib::segment(page_of({
      "References",
      "1. Adams B, Cole D. Sleep in care homes. J Test. 2001;1:1-9.",
      "2. Brown C. Light and mood. J Test. 2002;2:10-19.",
      "3. https://example.org/report-on-care",
      "4. Dunn E. Falls at night. J Test. 2003;3:20-29.",
      "5 doi: 10.1000/xyz.5",
      "5 Available at: https://example.org/5",
      "5. Ford G. Noise. J Test. 2004;4:1-2.",
  }));
  // The 'doi' and 'Available at' lines open with 5 yet are not entry 5; entry 5 starts at the
  // later '5.' line, so each number appears once.
  ASSERT_EQ(numbers_of(entries), (std::vector<std::optional<uint32_t>>{1, 2, 3, 4, 5}));
  // An entry made of a numbered link alone is kept as its own entry.
  EXPECT_EQ(entries[2].text, "3. https://example.org/report-on-care");
  EXPECT_EQ(entries[3].text,
            "4. Dunn E. Falls at night. J Test. 2003;3:20-29. 5 doi: 10.1000/xyz.5 5 Available at: https://example.org/5");
}

TEST(BibliographyNumbered, AContinuationOpeningWithTheNextNumberButOneIsNoEntry) {
  auto entries = bib::segment(page_of({
      "References",
      "[1] Adams B, Cole D. Sleep in care homes. J Test. 2001;1:1-9.",
      "[2] Brown C. Light and mood. Chem Nat Compd 2005;",
      "4: 311-4. [http://dx.doi.org/10.1000/xyz.2]",
      "[3] Dunn E. Falls at night. J Test. 2003;3:20-29.",
      "[4] Ford G. Noise. J Test. 2004;4:1-2.",
      "[6] Gray H. A lost fifth entry before it. J Test. 2005;5:3-4.",
  }));
  // After [2] the line opening '4:' is two past the expected 3 and joins entry 2, while [6] after
  // [4] still starts an entry although 5 is missing.
  ASSERT_EQ(numbers_of(entries), (std::vector<std::optional<uint32_t>>{1, 2, 3, 4, 6}));
  EXPECT_EQ(entries[1].text, "[2] Brown C. Light and mood. Chem Nat Compd 2005; 4: 311-4. [http://dx.doi.org/10.1000/xyz.2]");
}

TEST(BibliographyNumbered, MarginLineNumberBeforeTheEntryNumber) {
  // "107 [3] ..." starts entry 3 when 3 or 2 is expected, never when 4 is.
  for (size_t before : {1u, 2u, 3u}) {
    std::vector<std::string> texts = {"References"};
    // Entries [1] to [before] come ahead of the margin-numbered line.
    for (size_t k = 1; k <= before; ++k) texts.push_back("[" + std::to_string(k) + "] Adams B. Sleep. J Test. 2001;1:1.");
    texts.push_back("107 [3] Smith J. Light. J Test. 2003;3:3.");
    texts.push_back("[4] Lee K. Noise. J Test. 2004;4:4.");
    auto entries = bib::segment(page_of(texts));
    // With before = 1 or 2 the expected next number is 2 or 3 and '107 [3]' starts an entry; with
    // before = 3 it is 4, so the line joins entry 3.
    const bool starts = before < 3;
    // A start gives before + 2 entries (before = 1 gives [1], 107 [3], [4]); otherwise [1] to [4]
    // make 4.
    ASSERT_EQ(entries.size(), starts ? before + 2 : 4u) << before;
    EXPECT_EQ(entries[before].text.starts_with("107 [3]"), starts) << before;
    if (starts) {
      EXPECT_EQ(entries[before].number, 3u);
    }
  }
}

TEST(BibliographyNumbered, AssembleSortsStartsAndBoundsBoxes) {
  // Rows are text, left, top, right and height on page 4; the first row lies above the first start
  // and belongs to no entry.
  test::LineTable rows = {
      {"stray line before the first start", 0.1f, 0.10f, 0.4f, 0.01f},
      {"[1] Adams B.", 0.1f, 0.90f, 0.1f, 0.012f},  // zero width; its entry goes on at the top of the next column
      {"Sleep. 2001.", 0.55f, 0.05f, 0.9f, 0.01f},
      {"[2] Brown C. Light.", 0.55f, 0.07f, 0.9f, 0.01f},
      {"J Test. 2002.", 0.55f, 0.09f, 0.9f, 0.01f},
  };
  // Starts come as index and number pairs out of order; sorted by line index, entry 1 begins at
  // row 1 and entry 2 at row 3.
  auto entries = bib::assemble(test::lines_of_table(4, rows), {{3, 2}, {1, 1}});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "[1] Adams B. Sleep. 2001.");
  EXPECT_EQ(entries[0].number, 1u);
  // Entry 1's start line sits at the page foot with zero width and its second line heads the next
  // column; the expected box is 0.01 wide.
  EXPECT_EQ(entries[0].w, 0.01f);
  EXPECT_EQ(entries[0].h, 0.012f);  // the span to the last line is negative
  EXPECT_EQ(entries[1].text, "[2] Brown C. Light. J Test. 2002.");
  // Entry 2 spans tops 0.07 to 0.09 plus the last line's 0.01 height, 0.03, and left 0.55 to right
  // 0.9, 0.35.
  EXPECT_FLOAT_EQ(entries[1].h, 0.03f);
  EXPECT_FLOAT_EQ(entries[1].w, 0.35f);
  ASSERT_EQ(entries[1].line_places.size(), 2u);
  EXPECT_EQ(entries[1].line_places[1].page, 4u);
  EXPECT_EQ(entries[1].line_places[1].y, 0.09f);
  EXPECT_EQ(entries[1].line_places[1].x, 0.55f);
  // With no starts nothing is assembled, not even the stray line.
  EXPECT_TRUE(bib::assemble(test::lines_of_table(4, rows), {}).empty());
}

TEST(BibliographyNumbered, LineEndHyphensAreHealed) {
  // Entry 1's first line ends in a \x02 byte after 'resi'; the expected text drops it and joins
  // 'resi' to 'dential' with no space.
  auto entries = bib::segment(page_of({"References", "1. Adams B. Sleep in resi\x02", "dential care. J Test. 2001;1:1.",
                                       "2. Brown C. Light. J Test. 2002;2:2.", "3. Cole D. Falls. J Test. 2003;3:3."}));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, "1. Adams B. Sleep in residential care. J Test. 2001;1:1.");
}

}  // namespace
