// Structural invariants: numbering and mention order of figures and tables, and the
// reference list's numbering, citations, stamps, run-on entries and duplicates.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crosscheck/crosscheck.h"
#include "crosscheck/invariants.h"

namespace vantorel::invariants {
namespace {

// Reduces found invariants to their ids so a test can check which were raised and in what order.
std::vector<std::string> ids(const std::vector<Invariant>& list) {
  std::vector<std::string> out;
  for (const auto& inv : list) out.push_back(inv.id);
  return out;
}

// An empty list of numbers in `want` means no invariant is expected.
void expect_found(const std::optional<Invariant>& got, const Invariant& want) {
  if (want.numbers.empty()) {
    // gtest evaluates the streamed message only when the check fails, that is, only when `got`
    // holds a value.
    EXPECT_FALSE(got) << got->message;
    return;
  }
  ASSERT_TRUE(got);
  // The whole invariant is compared, id, scope, message and numbers alike.
  EXPECT_EQ(*got, want);
}

struct GapCase {
  const char* name;
  std::vector<uint32_t> defined;
  // The numbers missing below the largest defined one, in ascending order.
  std::vector<uint32_t> missing;  // empty: no invariant
  const char* message;
};

class invariants_numbering : public testing::TestWithParam<GapCase> {};

TEST_P(invariants_numbering, ListsTheNumbersSkippedBelowTheLargest) {
  const auto& c = GetParam();
  crosscheck::DisplayUsage usage;
  usage.defined = c.defined;
  // `c.message` is only compared when `c.missing` is non-empty, since an empty list makes
  // expect_found expect no invariant.
  expect_found(numbering_gap("figures", "Figure", usage),
               Invariant{"figures.numbering", "figures", c.message, c.missing});
}

// Gaps count from 1 up to the largest defined number, whatever the input order. With {1, 2, 4, 6},
// 3 and 5 are missing and the message reports 4 found up to 6. A single defined number raises
// nothing, even when it is 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, invariants_numbering,
    testing::Values(GapCase{"two_missing", {1, 2, 4, 6}, {3, 5}, "Figure numbering skips 3, 5 — 4 found, numbered up to 6"},
                    GapCase{"unsorted_start_missing", {3, 2}, {1}, "Figure numbering skips 1 — 2 found, numbered up to 3"},
                    GapCase{"one_defined", {3}, {}, ""},
                    GapCase{"complete", {1, 2, 3}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(invariants_numbering, AMisreadHugeNumberListsABoundedGap) {
  crosscheck::DisplayUsage usage;
  // A misread number near the 32-bit limit would make the gap list run to billions of entries.
  usage.defined = {1, 4000000000u, 4294967295u};
  auto got = numbering_gap("tables", "Table", usage);
  ASSERT_TRUE(got);
  // Only kMostGapsListed numbers are listed, from 2 up to kMostGapsListed + 1.
  ASSERT_EQ(got->numbers.size(), kMostGapsListed);
  EXPECT_EQ(got->numbers.front(), 2u);
  EXPECT_EQ(got->numbers.back(), kMostGapsListed + 1);
  // The message still reports the real count of 3 found and the real largest number.
  EXPECT_TRUE(got->message.ends_with("— 3 found, numbered up to 4294967295")) << got->message;
}

// Page 0 stands for a mention without a page. The order check leaves such mentions out.
crosscheck::Mention on(uint32_t page) { return crosscheck::Mention{"see the figure", page}; }

struct OrderCase {
  const char* name;
  std::map<uint32_t, std::vector<crosscheck::Mention>> mentions;
  // Numbers first mentioned on an earlier page than the number before them, in ascending order.
  std::vector<uint32_t> out_of_order;  // empty: no invariant
  const char* message;
};

class invariants_order : public testing::TestWithParam<OrderCase> {};

TEST_P(invariants_order, FindsNumbersFirstMentionedBeforeTheOneBeforeThem) {
  const auto& c = GetParam();
  crosscheck::DisplayUsage usage;
  usage.mentions = c.mentions;
  expect_found(mention_order("tables", "Table", usage),
               Invariant{"tables.order", "tables", c.message, c.out_of_order});
}

// A number's first mention is its smallest non-zero page. In "two", 2 on page 3 comes before 1 on
// page 5, and 3 on page 2 before 2 on page 3, so both 2 and 3 are flagged. A number with only
// pageless mentions drops out of the walk, and one number with a page raises nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, invariants_order,
    testing::Values(
        OrderCase{"one",
                  {{1, {on(4)}}, {2, {on(3)}}},
                  {2},
                  "Table numbering does not follow the order of first mention — Table 2 is first mentioned before the "
                  "one numbered before it"},
        OrderCase{"two",
                  {{1, {on(5)}}, {2, {on(3)}}, {3, {on(2)}}},
                  {2, 3},
                  "Table numbering does not follow the order of first mention — Table 2, 3 are first mentioned before "
                  "the one numbered before it"},
        // Each number is compared with the one before it in the walk, not with the latest page so far.
        OrderCase{"previous_only", {{1, {on(5)}}, {2, {on(2)}}, {3, {on(3)}}}, {2},
                  "Table numbering does not follow the order of first mention — Table 2 is first mentioned before the "
                  "one numbered before it"},
        OrderCase{"smallest_page_counts", {{1, {on(6), on(2)}}, {2, {on(0), on(3)}}}, {}, ""},
        OrderCase{"pageless_left_out", {{1, {on(0)}}, {2, {on(3)}}, {3, {on(1), on(0)}}}, {3},
                  "Table numbering does not follow the order of first mention — Table 3 is first mentioned before the "
                  "one numbered before it"},
        OrderCase{"one_with_a_page", {{1, {on(0)}}, {2, {on(3)}}}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Page 1 is the body, page 2 the reference list with entries numbered 1..last.
pages::Texts with_list(std::string& body, std::string& list, std::vector<uint32_t> printed) {
  // The list uses \r\n line ends, and each entry is indented and bracketed, so those forms must
  // still be read.
  list = "References\r\n";
  for (uint32_t n : printed) list += "  [" + std::to_string(n) + "] Author A. A title. J Med. 2020.\r\n";
  // The returned texts take the caller's strings, which the caller keeps alive for the whole test.
  return {{1, body}, {2, list}};
}

std::vector<uint32_t> one_to(uint32_t last) {
  std::vector<uint32_t> out;
  for (uint32_t n = 1; n <= last; ++n) out.push_back(n);
  return out;
}

// Only the reference count and its availability are set. The list itself stays empty, which is
// enough for the printed and cited checks.
crosscheck::CrossCheck with_references(uint32_t total) {
  crosscheck::CrossCheck record;
  record.references.available = true;
  record.references.total = total;
  return record;
}

struct PrintedCase {
  const char* name;
  std::vector<uint32_t> printed;
  uint32_t total;
  const char* message;  // empty: no invariant
};

class invariants_printed : public testing::TestWithParam<PrintedCase> {};

TEST_P(invariants_printed, ComparesTheListsOwnNumberingWithTheEntriesRead) {
  const auto& c = GetParam();
  std::string body = "Body text.", list;
  const auto texts = with_list(body, list, c.printed);
  // Page 2, the list page, is where the printed numbers are read.
  const auto found = check(with_references(c.total), texts, 2);
  if (std::string(c.message).empty()) {
    EXPECT_TRUE(found.empty()) << found.front().message;
    return;
  }
  ASSERT_EQ(found.size(), 1u);
  // The invariant's numbers are the largest printed number, then the count read.
  const uint32_t max = c.printed.back();
  EXPECT_EQ(found[0], (Invariant{"references.printed", "references", c.message, {max, c.total}}));
}

// A largest printed number above the count means entries may be missing, and a count above it
// means some may be counted twice. That holds only up to double: 80 against [40] still counts, 90
// does not. The printed numbers must also be three or more and cover enough of 1..max. Three up to
// 5 (60%) are enough, while three up to 30 are too sparse.
INSTANTIATE_TEST_SUITE_P(
    Cases, invariants_printed,
    testing::Values(
        PrintedCase{"missing_entries", one_to(40), 36,
                    "The reference list is numbered up to [40] but only 36 entries were read — 4 may be missing"},
        PrintedCase{"counted_twice", one_to(40), 44,
                    "44 reference entries were read but the list is only numbered up to [40] — 4 may be counted twice"},
        PrintedCase{"covers_less_than_half", one_to(40), 90, ""},
        PrintedCase{"exactly_half", one_to(40), 80,
                    "80 reference entries were read but the list is only numbered up to [40] — 40 may be counted twice"},
        PrintedCase{"too_sparse", {3, 10, 30}, 12, ""},
        PrintedCase{"sixty_percent_is_enough", {1, 2, 5}, 4,
                    "The reference list is numbered up to [5] but only 4 entries were read — 1 may be missing"},
        PrintedCase{"two_numbers", {1, 2}, 9, ""},
        PrintedCase{"matches_total", one_to(40), 40, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(invariants_printed_lines, ReadsEachEntryFormOnlyFromTheListPageOn) {
  // The body's numbered list (page 1) is not the reference list.
  const std::string body = "1. Introduction here\n2) Methods here\n3. Results\n4. More\n5. Even more\n6. And";
  // "[1]", " 2." and "\t3)" are read. "4.Glued" has no space after the mark, "1000." has too many
  // digits and "0." is zero, so none of these is read.
  const std::string list = "References\n[1] A.\n 2. B.\n\t3) C.\n4.Glued\n1000. Too long\n0. Zero";
  const pages::Texts texts{{1, body}, {2, list}};
  // Only 1 to 3 are read, against a count of 2, so the numbers are {3, 2}.
  EXPECT_EQ(check(with_references(2), texts, 2).at(0).numbers, (std::vector<uint32_t>{3, 2}));
  // Starting at page 1, the body's 1 to 6 are read as well. Their largest number equals the count
  // of 6, so nothing is raised.
  EXPECT_TRUE(check(with_references(6), texts, 1).empty());  // the body's 1..6 equal the total
  // Without a list page, the printed numbering is not checked at all.
  EXPECT_TRUE(check(with_references(2), texts, std::nullopt).empty());
}

// The list page (2) holds bracketed numbers of its own that the scan must not read.
struct CitedCase {
  // One body text for page 1, and whether it must raise the cited invariant.
  const char* name;
  const char* body;
  bool cited;
};

class invariants_cited : public testing::TestWithParam<CitedCase> {};

// The citation scan needs five distinct cited numbers and one above the count of 40. The list page
// itself is not scanned.
TEST_P(invariants_cited, NeedsFiveNumbersAndOneBeyondTheList) {
  const auto& c = GetParam();
  const std::string list = "References\n[70] [71] [72] [73] [74] cited inside the list";
  const pages::Texts texts{{1, c.body}, {2, list}};
  const auto found = check(with_references(40), texts, 2);
  if (!c.cited) {
    EXPECT_TRUE(found.empty()) << found.front().message;
    return;
  }
  ASSERT_EQ(found.size(), 1u);
  // The message and numbers give the largest cited number first, then the count read.
  EXPECT_EQ(found[0],
            (Invariant{"references.cited", "references",
                       "The text cites [60] but only 40 reference entries were read — the list may be incomplete",
                       {60, 40}}));
}

// A bracket may hold commas, semicolons, spaces or a range, and each end of a range counts as one
// number. [1–60] with 2, 3 and 4 makes five, while four numbers do not. Zero is not counted, and a
// largest number of 40 is not beyond the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, invariants_cited,
    testing::Values(CitedCase{"five_numbers", "As shown [1, 2], [ 3 ] and [4; 60].", true},
                    CitedCase{"four_citations", "Seen in [10], [20], [30] and [60].", false},
                    CitedCase{"range_counts_its_ends", "Seen in [1–60], [2] and [3] and [4].", true},
                    CitedCase{"range_ends_only", "Seen in [1–60], [2] and [3].", false},
                    CitedCase{"within_the_list", "Seen in [1], [2], [3], [4] and [40].", false},
                    CitedCase{"out_of_range_numbers_ignored", "Seen in [0], [2], [3], [4] and [60].", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(invariants_cited, WithoutAListPageEveryPageIsScanned) {
  // Page 2's [1] to [4] together with page 1's [60] make five numbers only when page 2 is scanned.
  const std::string body = "Seen in [60].", list = "[1] [2] [3] [4]";
  const pages::Texts texts{{1, body}, {2, list}};
  EXPECT_EQ(ids(check(with_references(40), texts, std::nullopt)), (std::vector<std::string>{"references.cited"}));
  EXPECT_TRUE(check(with_references(40), texts, 2).empty());
}

// Builds a reference with only its number and three text fields set.
crosscheck::Reference entry(uint32_t number, std::string authors, std::string title, std::string detail) {
  crosscheck::Reference r;
  r.number = number;
  r.authors = std::move(authors);
  r.title = std::move(title);
  r.detail = std::move(detail);
  return r;
}

TEST(invariants_entries, StampsRunOnsAndDuplicatesEachGiveTheirEntryNumbers) {
  auto record = with_references(9);
  // Entry 2 carries a preprint line in its title. Entry 4's stamp is found only across its joined
  // authors and title. Entry 3 goes on after its DOI with another author, and entry 5 after its
  // web address with a bracketed entry. Entry 1 ends at its DOI, so it raises nothing.
  record.references.references = {
      entry(1, "Smith J", "A sound title", "Nature 5: 1–9. doi:10.1038/nature123"),
      entry(2, "Doe J", "A title. THIS VERSION POSTED May 3", "bioRxiv"),
      entry(3, "Lee K", "Another title", "Cell 2: 3. doi:10.1016/j.cell.2020.01.001 Smith, J. Other work. 2021"),
      entry(4, "Please cite", "this article as", "Lancet"),  // the stamp spans the joined texts
      entry(5, "Ng A", "Web page", "https://example.org/page [6] Brown AB, Other work"),
  };
  // A duplicate pair gives the repeating number first, then the one it repeats.
  record.references.duplicates = {{7, 3}};
  const auto found = check(record, {}, std::nullopt);
  // Stamps come first, then run-ons, then duplicates, each in entry order.
  EXPECT_EQ(ids(found), (std::vector<std::string>{"references.entry-carries-page-stamp",
                                                  "references.entry-carries-page-stamp", "references.entry-runs-on",
                                                  "references.entry-runs-on", "references.duplicate"}));
  EXPECT_EQ(found[0], (Invariant{"references.entry-carries-page-stamp", "references",
                                 "Reference [2] carries a page's stamp (\"Please cite this article…\" or a preprint "
                                 "licence line): its authors, title or DOI may be the manuscript's own",
                                 {2}}));
  EXPECT_EQ(found[1].numbers, (std::vector<uint32_t>{4}));
  EXPECT_EQ(found[2], (Invariant{"references.entry-runs-on", "references",
                                 "Reference [3] goes on after its DOI or web address with what reads as another entry: "
                                 "two entries may have been read as one",
                                 {3}}));
  EXPECT_EQ(found[3].numbers, (std::vector<uint32_t>{5}));
  EXPECT_EQ(found[4], (Invariant{"references.duplicate", "references",
                                 "Reference [7] repeats reference [3] — the same authors and title are listed twice",
                                 {7, 3}}));
}

TEST(invariants_check, KeepsCheckOrderAndSkipsReferencesWhenNoListWasFound) {
  crosscheck::CrossCheck record = with_references(3);
  // Figures {1, 3} skip 2, and figure 3's page 2 comes before figure 1's page 4. The tables skip 1
  // the same way, and table 3's page 1 comes before table 2's page 5.
  record.figures.defined = {1, 3};
  record.figures.mentions = {{1, {on(4)}}, {3, {on(2)}}};
  record.tables.defined = {2, 3};
  record.tables.mentions = {{2, {on(5)}}, {3, {on(1)}}};
  record.references.references = {entry(1, "A", "B", "doi:10.1000/x1 Smith, J. Next")};
  record.references.duplicates = {{3, 1}};
  // Five numbers above the count of 3 raise the cited invariant.
  const std::string body = "Cited [4], [5], [6], [7], [8].";
  const pages::Texts texts{{1, body}};
  // Numbering comes before order, figures before tables within each, and the reference checks come
  // last.
  EXPECT_EQ(ids(check(record, texts, std::nullopt)),
            (std::vector<std::string>{"figures.numbering", "tables.numbering", "figures.order", "tables.order",
                                      "references.cited", "references.entry-runs-on", "references.duplicate"}));

  // With no reference list found, every reference check is skipped, even though entries and
  // duplicates are still set.
  record.references.available = false;
  EXPECT_EQ(ids(check(record, texts, std::nullopt)),
            (std::vector<std::string>{"figures.numbering", "tables.numbering", "figures.order", "tables.order"}));
  // An empty record raises nothing, even with a page to scan.
  EXPECT_TRUE(check(crosscheck::CrossCheck{}, texts, std::nullopt).empty());
}

TEST(invariants_check, WritesEachInvariantWithItsFourKeys) {
  const Invariant inv{"references.duplicate", "references", "Twice.", {7, 3}};
  // Each invariant is written as an object with exactly the keys id, scope, message and numbers,
  // and its numbers keep their order.
  EXPECT_EQ(to_json(std::vector<Invariant>{inv}),
            Json::parse(R"([{"id":"references.duplicate","scope":"references","message":"Twice.","numbers":[7,3]}])"));
}

}  // namespace
}  // namespace vantorel::invariants
