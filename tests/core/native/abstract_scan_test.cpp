/*
 * Tests for structure::abstract_scan, which takes page texts, detected headings and a funding
 * switch and returns the abstract's text with its page, or nothing. Pages are built from cycled
 * label-free prose so each case controls word counts exactly, and a trailing prose(40) keeps pages
 * over the 39-word floor for the window of pages read. The cases cover openings (headings, labels,
 * the keywords fallback, an unlabelled block above the introduction), which pages are read, what
 * ends an abstract, running heads, and length limits. Smaller tests cover the line predicates. Two
 * PDF fixtures are rasterised and scanned end to end.
 */
#include "native/abstract_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "env_var.h"
#include "fixtures.h"
#include "native/pages.h"
#include "page_texts.h"
#include "pdf/intake.h"
#include "util/unicode.h"

namespace {

using namespace vantorel;
using structure::PageHeading;
using structure::ScannedAbstract;

// n words of plain prose that match no label, a full stop at the end unless `open`.
std::string prose(size_t n, size_t seed = 0, bool open = false) {
  // The words cycle from index seed, so prose(3, 1) is "Homes lighting warm." All words are
  // lower-case ASCII, so subtracting 'a' and adding 'A' capitalises the first letter. An open
  // piece has no stop, which lets tests build text that never looks finished.
  static constexpr std::array<std::string_view, 13> kWords = {"the", "homes", "lighting", "warm",  "residents",
                                                              "slept", "better", "in",     "evening", "rooms",
                                                              "during", "twelve", "weeks"};
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += kWords[(i + seed) % kWords.size()];
  }
  if (!out.empty()) out[0] = static_cast<char>(out[0] - 'a' + 'A');
  if (!open) out += '.';
  return out;
}

// Every line, the last included, ends in "\n". An empty string element therefore yields a blank
// line, which the cases use as a stop.
std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

using Doc = test::PageTexts;

std::optional<ScannedAbstract> scan(const Doc& doc, const std::vector<PageHeading>& headings = {},
                                    bool funding = false) {
  return structure::abstract_scan(doc.texts(), headings, funding);
}

// A body page of more than 39 words.
std::string body_page(size_t seed) { return join({"Introduction", prose(50, seed), prose(30, seed + 3)}); }

// The sizes sit around the thresholds: kA and kB exceed the 20 words after which a blank line ends
// the abstract. kShort's 12 words under a bare heading are too few for an abstract.
const std::string kA = prose(30, 1);       // 30 words
const std::string kB = prose(25, 2);       // 25 words
const std::string kShort = prose(12, 4);   // 12 words
const std::string kTitle = "A pilot trial of evening light in twelve care homes";

struct Case {
  const char* name;
  Doc doc;
  std::optional<ScannedAbstract> want;
};

// The presence check is an ASSERT, so the first mismatch ends the whole test. The message prints
// the found text to show what was wrongly picked up.
void expect_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto got = scan(c.doc);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name << (got ? ": got " + got->text : "");
    if (!got) continue;
    EXPECT_EQ(got->text, c.want->text) << c.name;
    EXPECT_EQ(got->page, c.want->page) << c.name;
  }
}

// "Abstract: 250 words" is no opening, so the 70 words before "Keywords" are taken instead. A bare
// opening label such as "Objective" is dropped from the text while later labels stay. A
// "Graphical" line before "Abstract" spoils that heading. The letter-spaced sidebar opens only
// because it ends in the abstract label.
TEST(AbstractScan, Openings) {
  expect_cases({
      {"abstract heading, stopped by the introduction",
       {{{1, join({"A title of the work", "Abstract", kA, kB, "1 Introduction", prose(40)})}}},
       ScannedAbstract{kA + " " + kB, 1}},
      {"inline text after the heading",
       {{{1, join({"Abstract: " + kA, kB, "", prose(40)})}}},
       ScannedAbstract{kA + " " + kB, 1}},
      {"numbered heading with a dash",
       {{{1, join({"1. Abstract — " + kA, "Keywords: light; sleep", prose(40)})}}},
       ScannedAbstract{kA, 1}},
      {"word count after the heading is no opening; the keywords fallback takes over",
       {{{1, join({"Abstract: 250 words", "", prose(70), "Keywords: light", prose(40)})}}},
       ScannedAbstract{prose(70), 1}},
      {"bare heading over a Background label makes the scan structured",
       {{{1, join({"Abstract", "Background: " + kA, "Methods: " + kShort, "Conclusions: " + kShort,
                   "Keywords: a; b", prose(40)})}}},
       ScannedAbstract{"Background: " + kA + " Methods: " + kShort + " Conclusions: " + kShort, 1}},
      {"unlabelled structured opening",
       {{{1, join({"A title", "Background: " + kA, "Results: " + kB, "Introduction", prose(40)})}}},
       ScannedAbstract{"Background: " + kA + " Results: " + kB, 1}},
      {"bare opening label on its own line",
       {{{1, join({"A title", "Objective", kA, "Results", kB, "Introduction", prose(40)})}}},
       ScannedAbstract{kA + " Results " + kB, 1}},
      {"summary heading",
       {{{1, join({"A title", "Summary", kA, kB, "Introduction", prose(40)})}}},
       ScannedAbstract{kA + " " + kB, 1}},
      {"synopsis with a dash",
       {{{1, join({"Synopsis — " + kA, kB, "Introduction", prose(40)})}}},
       ScannedAbstract{kA + " " + kB, 1}},
      {"a labelled opening after the introduction is no abstract; the keywords fallback takes over",
       {{{1, join({"A title", "Department of Sleep, University of Eastmoor", prose(70), "Keywords: light",
                   "Introduction", prose(40)})},
         {2, join({"Objectives: " + kA, "Results: " + kB, prose(40)})}}},
       ScannedAbstract{prose(70), 1}},
      {"a letter-spaced sidebar label ending in the abstract label; the sidebar's lines are passed over, then end it",
       {{{1, join({"A title", "A R T I C L E I N F O A B S T R A C T", "Article type:", kA, kB, "Article history:",
                   "Received: May 18, 2018", prose(40)})}}},
       ScannedAbstract{kA + " " + kB, 1}},
      {"a letter-spaced label without the abstract label opens nothing",
       {{{1, join({"A title", "A R T I C L E I N F O", kA, kB, "", prose(40)})}}},
       std::nullopt},
      {"graphical abstract lines are no openings",
       {{{1, join({"Graphical", "", "Abstract", kA, "Graphical abstract", kB, "", "Keywords: x", prose(40)})}}},
       std::nullopt},
  });
}

// "Abstract" followed by only 12 words before a blank line is a candidate that fails. Because that
// pass had a candidate, the later "Summary" heading is never tried.
TEST(AbstractScan, TheFirstPassWithACandidateDecides) {
  // The abstract heading is followed by too few words; the summary below is never tried.
  Doc doc{{{1, join({"Abstract", kShort, "", "Introduction", prose(40), "Summary", kA, kB, ""})}}};
  EXPECT_FALSE(scan(doc));
  // Without the abstract heading the summary opens it.
  doc.pages[0].second = join({"A title", kShort, "", "Introduction", prose(40), "Summary", kA, kB, "", "Methods"});
  ASSERT_TRUE(scan(doc));
  EXPECT_EQ(scan(doc)->text, kA + " " + kB);
}

// The block between the affiliation line and "Keywords" must have 60 to 400 words, so 59 and 401
// fail. doc_with(60) splits into an open 30-word piece and a stopped 30-word piece, joined by one
// space.
TEST(AbstractScan, KeywordsFallback) {
  auto doc_with = [](size_t words) {
    return Doc{{{1, join({"A title", "Department of Sleep, University of Eastmoor", prose(words / 2, 0, true),
                          prose(words - words / 2, 5), "Keywords: light; sleep", prose(40)})}}};
  };
  const auto got = scan(doc_with(60));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->text, prose(30, 0, true) + " " + prose(30, 5));
  EXPECT_FALSE(scan(doc_with(59)));
  EXPECT_TRUE(scan(doc_with(400)));
  EXPECT_FALSE(scan(doc_with(401)));

  // The block may start on the previous window page; the page is the keywords line's.
  const Doc across{{{1, join({"Affiliations: Hospital of Valdry", prose(50)})}, {2, join({prose(20), "Keywords: x", prose(40)})}}};
  const auto spanning = scan(across);
  ASSERT_TRUE(spanning);
  EXPECT_EQ(spanning->page, 2u);
  EXPECT_EQ(util::word_count(spanning->text), 70u);

  // Only the first two window pages are looked at.
  const Doc late{{{1, body_page(0)}, {2, body_page(1)}, {3, join({prose(70), "Keywords: x", prose(40)})}}};
  EXPECT_FALSE(scan(late));
}

TEST(AbstractScan, UnlabelledAbstractAboveTheIntroduction) {
  const std::string abstract = prose(40, 0, true) + " " + prose(30, 5);
  auto doc_with = [&](std::string intro) {
    return Doc{{{1, join({"A title", "Academic Editor: Ines Varga", "Copyright 2014 Lindqvist et al. This is an",
                          "article, which permits unrestricted use, provided the original work is properly cited.",
                          prose(40, 0, true), prose(30, 5), std::move(intro), prose(50)})}}};
  };
  for (const char* intro : {"1. Introduction", "INTRODUCTION", "2 | Introduction"}) {
    const auto got = scan(doc_with(intro));
    ASSERT_TRUE(got) << intro;
    EXPECT_EQ(got->text, abstract) << intro;
    EXPECT_EQ(got->page, 1u);
  }
  // A heading with more words is no introduction; a short block is no abstract.
  EXPECT_FALSE(scan(doc_with("Introduction to the homes")));
  // The blank line leaves 50 words right above "Introduction", fewer than the 70 that pass above.
  EXPECT_FALSE(scan(Doc{{{1, join({"A title", prose(40), "", prose(50, 1), "Introduction", prose(50)})}}}));
}

TEST(AbstractScan, Window) {
  // Pages of 39 words or fewer are not read at all.
  EXPECT_FALSE(scan({{{1, join({"Abstract", prose(38)})}}}));
  // Openings are sought on the first eight window pages; short pages do not count.
  Doc doc;
  doc.pages.push_back({1, "Cover sheet " + prose(10)});
  for (uint32_t p = 2; p <= 8; ++p) doc.pages.push_back({p, body_page(p)});
  doc.pages.push_back({9, join({"Abstract", kA, kB, "Keywords: x"})});
  doc.pages.push_back({10, join({"Abstract", kA, kB, "Keywords: x"})});
  const auto got = scan(doc);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->page, 9u);
  doc.pages[0].second = body_page(1);
  EXPECT_FALSE(scan(doc));
}

// "Evening light and sleep N" heads all three pages, with a different N each time. It is therefore
// dropped even where it falls inside the abstract on page 1. The leading numbers 1 to 7 are
// stripped, and "8 Introduction" ends the text.
TEST(AbstractScan, RunningLinesAndNumberedPages) {
  // The running head repeats on three pages and never reaches the abstract; the margin numbers go.
  Doc doc;
  std::vector<std::string> first = {"Evening light and sleep 1", "Abstract"};
  for (size_t i = 0; i < 6; ++i) first.push_back(std::to_string(i + 1) + " " + prose(8, i, true));
  first.push_back("Evening light and sleep 1");
  first.push_back("7 " + prose(8, 9));
  first.push_back("8 Introduction");
  doc.pages.push_back({1, join(first)});
  doc.pages.push_back({2, join({"Evening light and sleep 2", body_page(2)})});
  doc.pages.push_back({3, join({"Evening light and sleep 3", body_page(3)})});
  const auto got = scan(doc);
  ASSERT_TRUE(got);
  std::string want;
  for (size_t i = 0; i < 6; ++i) want += prose(8, i, true) + " ";
  EXPECT_EQ(got->text, want + prose(8, 9));
}

TEST(AbstractScan, BlankLinesAndLength) {
  // A blank line after 19 words is skipped; after 20 it ends the abstract.
  const auto after = [](size_t words) {
    return scan({{{1, join({"Abstract", prose(words), "", kA, "", prose(40)})}}});
  };
  EXPECT_EQ(after(19)->text, prose(19) + " " + kA);
  EXPECT_EQ(after(20)->text, prose(20));

  // 410 words without a final stop grow to 426; a full stop at 402 ends it there.
  std::vector<std::string> lines = {"Abstract", prose(400, 0, true)};
  for (int i = 0; i < 6; ++i) lines.push_back(prose(5, i, true));
  lines.push_back(prose(40));
  EXPECT_EQ(util::word_count(scan({{{1, join(lines)}}})->text), 430u);
  lines[2] = prose(2);  // 402 words ending in a stop
  EXPECT_EQ(util::word_count(scan({{{1, join(lines)}}})->text), 402u);
}

TEST(AbstractScan, SmallTests) {
  // abstract_full is false for 400 words ending in a stop and for 410 open words. Adding "!" and
  // trailing spaces makes it true, so "!" counts as a stop and trailing space is ignored. Open
  // text is full from 426 words, while text ending in a stop is full at 425.
  const std::string w410 = prose(410, 0, true);
  EXPECT_FALSE(structure::abstract_full(prose(400)));
  EXPECT_FALSE(structure::abstract_full(w410));
  EXPECT_TRUE(structure::abstract_full(w410 + "!  "));
  EXPECT_TRUE(structure::abstract_full(prose(425, 0, false)));
  EXPECT_FALSE(structure::abstract_full(prose(425, 0, true)));
  EXPECT_TRUE(structure::abstract_full(prose(426, 0, true)));

  struct Word {
    const char* line;
    const char* want;
  };
  // head_word lower-cases the first word and drops one trailing "s" ("glass" becomes "gla").
  // Leading spaces and a colon are ignored and a hyphen ends the word. A line opening with a
  // number gives an empty result.
  for (const auto& c : std::vector<Word>{{"Analysis", "analysi"},
                                         {"  Results: we found", "result"},
                                         {"Methods", "method"},
                                         {"Glass", "gla"},
                                         {"Ärzte-Studie", "ärzte"},
                                         {"1. Methods", ""}})
    EXPECT_EQ(structure::head_word(c.line), c.want) << c.line;

  struct Test {
    std::function<bool(std::string_view)> test;
    const char* line;
    bool want;
  };
  // is_body_heading wants at least four letters, at most six words, letters making up at least
  // half the characters, and nearly all letters in capitals (7 of 8 fails, 19 of 20 passes).
  // vocab_head needs a known label ended by a colon, possibly after a parenthesis. keywords_line
  // accepts "Key words" and "Index terms" with a colon or dash.
  for (const auto& c : std::vector<Test>{
           {structure::is_body_heading, "RESULTS", true},
           {structure::is_body_heading, "ÉTUDE DES CAS", true},
           {structure::is_body_heading, "ABC", false},                        // three letters
           {structure::is_body_heading, "ONE TWO THREE FOUR FIVE SIX SEVEN", false},  // seven words
           {structure::is_body_heading, "TABLE 12345678", false},             // letters under half
           {structure::is_body_heading, "RESULTSs", false},                   // 7 of 8 letters capitals
           {structure::is_body_heading, "RESULTS AND DISCUSSIOn", true},      // 19 of 20
           {structure::is_body_heading, "Results", false},
           {structure::vocab_head, "Main outcome measures: sleep", true},
           {structure::vocab_head, "Results were mixed", false},
           {structure::vocab_head, "Setting and participants (n = 12): homes", true},
           {structure::keywords_line, "Key words: light", true},
           {structure::keywords_line, "Index terms — x", true},
           {structure::keywords_line, "Keywordless", false},
           {structure::is_em_artifact, "Click here to view linked References", true},
           {structure::is_em_artifact, "Powered by Editorial Manager and ProduXion Manager", true},
           {structure::is_em_artifact, "Manuscript Number: ABC-1", true},
           {structure::is_em_artifact, "The manuscript", false},
       })
    EXPECT_EQ(c.test(c.line), c.want) << c.line;
}

}  // namespace

namespace {

// The 45 words in `more` keep page 2 above the page floor. A capitalised page start after a
// stopped text ends the abstract, while lower case, an unseen label or an unfinished text carries
// on. Keywords before 150 words are skipped along with "Key messages" until "Methods:". At 150
// words ("Background: " plus 149) keywords end the abstract.
TEST(AbstractScan, Stops) {
  const std::string more = join({"", prose(45, 6)});
  expect_cases({
      {"a new page in prose after a finished text",
       {{{1, join({kTitle, "Abstract", kA})}, {2, join({"The second page opens a paragraph.", more})}}},
       ScannedAbstract{kA, 1}},
      {"a new page in lower case",
       {{{1, join({kTitle, "Abstract", kA})}, {2, join({"and it goes on here.", more})}}},
       ScannedAbstract{kA + " and it goes on here.", 1}},
      {"a new page with a label not seen yet",
       {{{1, join({kTitle, "Abstract", kA})}, {2, join({"Results: " + kShort, more})}}},
       ScannedAbstract{kA + " Results: " + kShort, 1}},
      {"a new page after an unfinished text",
       {{{1, join({kTitle, "Abstract", prose(30, 0, true)})}, {2, join({"The words go on.", more})}}},
       ScannedAbstract{prose(30, 0, true) + " The words go on.", 1}},
      {"keywords after 149 words or fewer, resumed at a methods label",
       {{{1, join({"Abstract", "Background: " + kA, "Keywords: light; sleep", "Key messages", "Methods: " + kShort,
                   "Results: " + kShort, "", prose(40)})}}},
       ScannedAbstract{"Background: " + kA + " Methods: " + kShort + " Results: " + kShort, 1}},
      {"keywords after 150 words",
       {{{1, join({"Abstract", "Background: " + prose(149), "Keywords: light; sleep", "Methods: " + kShort, "",
                   prose(40)})}}},
       ScannedAbstract{"Background: " + prose(149), 1}},
      {"a structured opening without a later label",
       {{{1, join({"A title", "Background: " + kA, kB, "Introduction", prose(40)})}}},
       std::nullopt},
      {"the opening label again after the conclusion heads the body",
       {{{1, join({"Abstract", "Background: " + kA, "Conclusions: " + kShort, "Background", prose(40)})}}},
       ScannedAbstract{"Background: " + kA + " Conclusions: " + kShort, 1}},
      {"an author line after 20 words",
       {{{1, join({"Abstract", kA, "Mara Lindqvist 1, Tobias Okonkwo 2", kB, "", prose(40)})}}},
       ScannedAbstract{kA, 1}},
      {"a short manuscript line after 20 words",
       {{{1, join({"Abstract", kA, "Manuscript received", kB, "", prose(40)})}}},
       ScannedAbstract{kA, 1}},
      {"a manuscript stamp of 3 to 8 words is passed over",
       {{{1, join({"Abstract", kA, "Manuscript ID ABC-1 for the journal", kB, "", prose(40)})}}},
       ScannedAbstract{kA + " " + kB, 1}},
      {"an all-capitals late label under an all-capitals heading",
       {{{1, join({"ABSTRACT", kA, "RESULTS", kB, "", prose(40)})}}},
       ScannedAbstract{kA + " RESULTS " + kB, 1}},
      {"the same label under a plain heading",
       {{{1, join({"Abstract", kA, "RESULTS", kB, "", prose(40)})}}},
       ScannedAbstract{kA, 1}},
  });
}

// Without the funding switch the "Funding:" line ends the abstract. With it, the line is kept and
// reading goes on to the blank line.
TEST(AbstractScan, KnownHeadingsAndFunding) {
  const Doc doc{{{1, join({"Abstract", "Background: " + kA, "Results: " + kShort, "Funding: Northland sleep fund.",
                           "Study population A", kB, "", prose(40)})}}};
  const std::string opening = "Background: " + kA + " Results: " + kShort;
  EXPECT_EQ(scan(doc)->text, opening);
  const std::string funded = opening + " Funding: Northland sleep fund.";
  EXPECT_EQ(scan(doc, {}, true)->text, funded + " Study population A " + kB);

  // A detected heading stops it, also as a prefix of at least 8 bytes within 3 bytes more.
  for (std::string_view h : {"Study population A", "Study population", "Study  population\n A"})
    EXPECT_EQ(scan(doc, {{1, h}}, true)->text, funded) << h;
  // Not on another page, nor when the heading is an abstract label, too short or too far a prefix.
  for (const PageHeading& h : std::vector<PageHeading>{
           {2, "Study population A"}, {1, "Results"}, {1, "Study"}, {1, "Study po"}, {1, "Study population: A"}})
    EXPECT_EQ(scan(doc, {h}, true)->text, funded + " Study population A " + kB) << h.text;
}

// With TEXT_DEBUG present, each message is written with a two-space indent. The stop is reported
// before the opening.
TEST(AbstractScan, DebugLines) {
  const Doc doc{{{1, join({"Abstract", kA, "", prose(40)})}}};
  const test::EnvVar debug("TEXT_DEBUG", "");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(scan(doc));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  abstract stopped at p1 by a blank line\n  abstract opened at p1 by \"Abstract\" (structured false)\n");
}

// The abstracts of the fixtures, read from the page texts the run receives.
std::vector<pdf::PageImage> fixture_pages(const char* name) {
  // The per-page callback does nothing. A failed rasterisation yields an empty vector, which the
  // caller's ASSERT catches.
  auto pages = pdf::rasterize_bytes_streaming(test::fixture_bytes(name), 60, 0.25f, [](const pdf::PageImage&, uint32_t) {});
  return pages ? std::move(*pages) : std::vector<pdf::PageImage>{};
}

TEST(AbstractScan, Fixtures) {
  struct Fixture {
    const char* name;
    uint32_t page;
    std::string_view starts, ends;
  };
  // The empty end string matches any text, so only the start and page are checked for the second
  // fixture. Every fixture must also leave no "Keywords" text in the abstract.
  for (const auto& f : std::vector<Fixture>{
           {"article-2col.pdf", 1, "Background: Poor sleep is common",
            "and the lighting change is cheap enough to be tested widely."},
           {"submission-package.pdf", 4, "Background: Young children in day care", ""},
       }) {
    const auto images = fixture_pages(f.name);
    ASSERT_FALSE(images.empty()) << f.name;
    const auto got = structure::abstract_scan(pages::texts_of(images), {}, false);
    ASSERT_TRUE(got) << f.name;
    EXPECT_EQ(got->page, f.page) << f.name;
    EXPECT_TRUE(got->text.starts_with(f.starts)) << got->text;
    EXPECT_TRUE(got->text.ends_with(f.ends)) << got->text;
    EXPECT_EQ(got->text.find("Keywords"), std::string::npos) << got->text;
  }
}

}  // namespace
