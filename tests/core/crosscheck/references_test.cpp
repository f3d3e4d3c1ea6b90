// Reference usage on hand-built bibliographies: numbered and superscript links, the entry
// tests, duplicates, unmatched citations and the assembled record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "crosscheck/references.h"

namespace vantorel::crosscheck {
namespace {

using Numbers = std::vector<uint32_t>;

// The entry is numbered, has initials, and is placed on page 5, 0.01 lower per index. Its authors
// and title embed the index, so no two entries built here share a content key.
bib::BibEntry numbered(uint32_t index) {
  bib::BibEntry e;
  e.index = index;
  e.authors = fmt::format("Author{} A", index);
  e.title = fmt::format("A study of evening light number {}", index);
  e.rest = "J Sleep 1:1-2";
  e.text = e.authors + ". " + e.title + ". " + e.rest;
  e.numbered = true;
  e.has_initials = true;
  e.position = bib::Place{5, 0.1f, 0.2f + 0.01f * static_cast<float>(index), 0.3f, 0.01f};
  return e;
}

// Indices run from 0 to count − 1, and the tests expect printed numbers 1 to count (entry 0
// reports number 1).
bib::Bibliography list_of(uint32_t count) {
  bib::Bibliography b;
  for (uint32_t i = 0; i < count; ++i) b.entries.push_back(numbered(i));
  b.first_page = 5;
  return b;
}

// The marker is placed on page 2 at l = 0.5 and keeps its position in the list as its own index.
// `marker_count` is kept equal to the list size.
void cite(bib::Bibliography& b, std::string text, Numbers numbers, std::string context = "as shown before") {
  const uint64_t index = b.markers.size();
  b.markers.push_back({std::move(text), std::move(numbers), std::move(context), bib::Place{2, 0.5f, 0.4f, 0.02f, 0.01f}, index});
  b.marker_count = static_cast<uint32_t>(b.markers.size());
}

// No page runs are passed, so only bracket markers and page-text search can link entries here.
RefUsage usage_of(const bib::Bibliography& b, const pages::Texts& texts = {}) { return references_usage(b, {}, texts); }

TEST(RefUsage, NumberedMarkersLinkKeptEntriesOnly) {
  auto b = list_of(50);
  // Thirty-one markers cite 3, and the expectation below caps the recorded mentions at 30.
  for (int i = 0; i < 31; ++i) cite(b, "[3]", {3});
  cite(b, "[1, 2]", {1, 2}, "earlier trials");
  cite(b, "[0]", {0});
  cite(b, "[57]", {57}, "a later review");
  cite(b, "[1000]", {1000});
  const RefUsage u = usage_of(b);
  EXPECT_TRUE(u.available);
  EXPECT_EQ(u.total, 50u);
  ASSERT_EQ(u.references.size(), 50u);
  EXPECT_EQ(u.references[2].mentions.size(), 30u) << "the 31st mention is not recorded";
  const auto& first = u.references[0];
  ASSERT_EQ(first.mentions.size(), 1u);
  EXPECT_EQ(first.mentions[0].snippet, "earlier trials");
  EXPECT_EQ(first.mentions[0].page, 2u);
  EXPECT_FLOAT_EQ(first.mentions[0].l, 0.5f);
  EXPECT_EQ(first.number, 1u);
  EXPECT_EQ(first.authors, "Author0 A");
  EXPECT_EQ(first.detail, "J Sleep 1:1-2");
  EXPECT_EQ(first.printed, b.entries[0].text);
  ASSERT_TRUE(first.bib);
  EXPECT_EQ(first.bib->snippet, b.entries[0].title);
  EXPECT_EQ(first.bib->page, 5u);
  // Entries 1–3 are cited and 47 are left, starting at 4.
  EXPECT_EQ(u.uncited.size(), 47u);
  EXPECT_EQ(u.uncited.front(), 4u);
  // [57] reads as a citation; [0] and [1000] hold no number from 1 to 999.
  EXPECT_EQ(u.citations_without_match, 1u);
  ASSERT_EQ(u.unmatched_citations.size(), 1u);
  // The unmatched snippet is the marker's context followed by a space and the marker text.
  EXPECT_EQ(u.unmatched_citations[0].snippet, "a later review [57]");
}

TEST(RefUsage, AvailableOnlyWhenSomethingLinks) {
  // Markers that link nothing: the usage is not available, and says nothing else.
  auto none = list_of(10);
  cite(none, "[57]", {57});
  const RefUsage u = usage_of(none);
  EXPECT_FALSE(u.available);
  EXPECT_EQ(u.total, 10u);
  EXPECT_TRUE(u.uncited.empty());
  EXPECT_TRUE(u.references.empty());
  EXPECT_TRUE(u.unmatched_citations.empty());
  EXPECT_EQ(u.citations_without_match, 0u);

  // No markers at all: available, and the page-text search decides what is cited.
  auto quiet = list_of(3);
  quiet.entries[1].first_author_family = "Okafor";
  quiet.entries[1].year = 2019;
  const std::string page = "Workplace facilities matter (Okafor, 2019).";
  // Page 1's text holds "(Okafor, 2019)", which matches entry 2's surname and year. Entries 1 and
  // 3 stay uncited.
  const RefUsage v = usage_of(quiet, {{1, page}});
  EXPECT_TRUE(v.available);
  EXPECT_EQ(v.uncited, (Numbers{1, 3}));
  ASSERT_EQ(v.references[1].mentions.size(), 1u);
  EXPECT_EQ(v.references[1].mentions[0].page, 1u);

  // An empty bibliography still counts as available, with a total of zero.
  const RefUsage empty = usage_of({});
  EXPECT_TRUE(empty.available);
  EXPECT_EQ(empty.total, 0u);
}

// A body line of page 2 at `top`: a word and a raised number after it.
std::vector<pdf::TextRun> raised_after(const std::string& word, const std::string& digits, float top) {
  // The digits run lies 0.2 body heights above the line's top and is 0.6 of the body height tall,
  // the same geometry as `sup` in the raised-digit tests.
  constexpr float kBody = 0.012f;
  const float w = 0.006f * static_cast<float>(word.size());
  return {{"Many ", 0.1f, top, 0.03f, kBody},
          {word, 0.131f, top, w, kBody},
          {digits, 0.131f + w, top - 0.2f * kBody, 0.004f, 0.6f * kBody},
          {" smoke.", 0.14f + w, top, 0.04f, kBody}};
}

TEST(RefUsage, SuperscriptsCountFromFourNumbers) {
  std::vector<pdf::TextRun> page;
  float top = 0.1f;
  const auto add = [&](const std::string& digits) {
    for (auto& r : raised_after("adults", digits, top)) page.push_back(std::move(r));
    top += 0.02f;
  };
  // Seven raised marks cite only the numbers 1, 2 and 3.
  for (const char* d : {"1", "1", "1", "1", "1", "2", "3"}) add(d);
  auto b = list_of(10);
  b.first_page.reset();
  const pages::Runs runs = {{2, &page}};
  // Three distinct raised numbers are too few for superscripts to count, so all ten entries stay
  // uncited.
  EXPECT_TRUE(references_usage(b, runs, {}).uncited.size() == 10) << "three distinct numbers are not enough";

  // The fourth distinct number, 4, makes superscripts count.
  add("4");
  top = 0.6f;
  add("3");  // inside the head of the list below
  // The list start is set so that the raised 3 added at top 0.6 falls in the list head.
  b.list_start = native::citations::ListStart{{{0, 0.5f}}, 2};
  cite(b, "[2]", {2});
  const RefUsage u = references_usage(b, runs, {});
  EXPECT_EQ(u.uncited, (Numbers{5, 6, 7, 8, 9, 10}));
  // Number 1 has five raised mentions, but only three are recorded.
  EXPECT_EQ(u.references[0].mentions.size(), 3u) << "at most three raised mentions a number";
  EXPECT_EQ(u.references[0].mentions[0].page, 2u);
  ASSERT_EQ(u.references[1].mentions.size(), 1u);
  EXPECT_EQ(u.references[1].mentions[0].snippet, "as shown before") << "a number cited in brackets keeps those";
  ASSERT_EQ(u.references[2].mentions.size(), 1u);
  EXPECT_LT(u.references[2].mentions[0].t, 0.5f) << "the raised 3 in the list head is dropped";
}

TEST(RefUsage, EntryPlaceAndPrintedTextAreOptional) {
  auto b = list_of(1);
  b.entries[0].position.reset();
  b.entries[0].text.clear();
  // The entry has no place and no printed text, and nothing is duplicated.
  const auto j = to_json(usage_of(b));
  EXPECT_FALSE(j["references"][0].contains("bib"));
  EXPECT_FALSE(j["references"][0].contains("printed"));
  EXPECT_FALSE(j.contains("duplicates"));
}

TEST(RefUsage, RealReferenceTests) {
  struct Case {
    const char* title;
    const char* authors;
    bool numbered, initials, year, real;
  };
  std::string words26;
  for (int i = 0; i < 26; ++i) words26 += "word ";
  // Each row gives a title, authors, the flags numbered, initials and year, and the expected
  // result. "Table"/"Fig." captions need numbering or initials, "Mean (SD)" needs a year with some
  // authors text, ".05" fails where "0.05" passes, and a 26-word title fails.
  const Case cases[] = {
      {"Table 2 Baseline characteristics", "", false, false, false, false},
      {"Table 2 Baseline characteristics", "", true, false, false, true},
      {"Fig. 3 Flow of participants", "", false, true, false, true},
      {"Mean (SD) of the scores", "", false, false, false, false},
      {"Mean (SD) of the scores", "Smith J", false, false, true, true},
      {"Mean (SD) of the scores", "12 months", false, false, true, true},  // on to the shape tests
      {"Sleep quality in care homes", "Smith J, Jones K", false, true, false, true},
      {"Time to first fall (days)", "", false, false, false, false},
      {"Adjusted difference .05", "", false, false, false, false},
      {"Adjusted difference 0.05", "", false, false, false, true},
      {words26.c_str(), "3 groups", false, false, false, false},
      {"", "", false, false, false, false},
  };
  for (const auto& c : cases) {
    bib::BibEntry e;
    e.title = c.title;
    e.authors = c.authors;
    e.numbered = c.numbered;
    e.has_initials = c.initials;
    e.has_year = c.year;
    EXPECT_EQ(is_real_reference(e), c.real) << c.title << " / " << c.authors;
  }
}

TEST(RefUsage, NameLike) {
  // A name must have letters, and non-ASCII letters count. Bare initials, a bracketed number or a
  // trailing digit rule a text out.
  EXPECT_TRUE(name_like("Smith J"));
  EXPECT_TRUE(name_like("Müller"));
  EXPECT_FALSE(name_like(""));
  EXPECT_FALSE(name_like("J. K."));
  EXPECT_FALSE(name_like("Smith [1]"));
  EXPECT_FALSE(name_like("Group 2"));
}

TEST(RefUsage, ManuscriptTitleLeftOut) {
  auto b = list_of(3);
  // The entry's title reduces to the title key, so the entry is left out of the total. Entry 3
  // still reports number 3.
  b.entries[1].title = "Evening Light Exposure and Sleep Quality!";
  b.title_key = "eveninglightexposureandsleepquality";
  const RefUsage u = usage_of(b);
  EXPECT_EQ(u.total, 2u);
  ASSERT_EQ(u.references.size(), 2u);
  EXPECT_EQ(u.references[1].number, 3u);

  b.title_key = "sleepquality";  // too short to recognise the manuscript by
  EXPECT_EQ(usage_of(b).total, 3u);
}

TEST(RefUsage, DuplicatesAndAListReadTwice) {
  auto b = list_of(10);
  // Entry 7 repeats entry 2's authors and a title that differs only in case and spacing, so it is
  // reported as the pair (7, 2). It stays in the total and keeps its own mention.
  b.entries[6].authors = b.entries[1].authors;
  b.entries[6].title = "A  STUDY of evening light number 1";
  // No key: empty authors and a short title; a key of fewer than 8 letters and digits.
  b.entries[3].authors = b.entries[4].authors = "";
  b.entries[3].title = b.entries[4].title = "Sleep";
  b.entries[8].authors = b.entries[9].authors = "A";
  b.entries[8].title = b.entries[9].title = "B c";
  cite(b, "[7]", {7});
  const RefUsage u = usage_of(b);
  EXPECT_EQ(u.duplicates, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 2}}));
  EXPECT_EQ(u.total, 10u);
  EXPECT_EQ(u.references[6].mentions.size(), 1u);

  // Four of ten repeat earlier entries: the list was read twice.
  auto twice = list_of(10);
  // Entries 7–10 repeat entries 1–4, so the list is treated as read twice. The total drops to 6,
  // no duplicate pairs are reported, and a citation of 8 is credited to entry 2.
  for (uint32_t i = 6; i < 10; ++i) {
    twice.entries[i].authors = twice.entries[i - 6].authors;
    twice.entries[i].title = twice.entries[i - 6].title;
  }
  cite(twice, "[8]", {8});
  cite(twice, "[3]", {3});
  const RefUsage t = usage_of(twice);
  EXPECT_TRUE(t.duplicates.empty());
  EXPECT_EQ(t.total, 6u);
  ASSERT_EQ(t.references.size(), 6u);
  EXPECT_EQ(t.references[1].mentions.size(), 1u) << "the mention of 8 counts for its first printing, 2";
  EXPECT_EQ(t.uncited, (Numbers{1, 4, 5, 6}));
  EXPECT_EQ(t.citations_without_match, 0u);
}

TEST(RefUsage, ContentKey) {
  bib::BibEntry e;
  e.authors = " Smith  J ";
  e.title = "Sleep in  Care Homes";
  // Both parts are lower-cased, trimmed and have their inner spaces collapsed. They are joined by
  // "|", and empty authors leave a leading "|".
  EXPECT_EQ(ref_content_key(e), "smith j|sleep in care homes");
  e.authors.clear();
  EXPECT_EQ(ref_content_key(e), "|sleep in care homes");
  e.title = "Sleep and light in care homes for older adults";
  // With this longer title, the key is the title alone.
  EXPECT_EQ(ref_content_key(e), "sleep and light in care homes for older adults");
}

TEST(RefUsage, LooksLikeCitation) {
  struct Case {
    const char* text;
    Numbers numbers;
    bool citation;
  };
  // A bracketed year alone is not a citation, but a name with a year is. A number must lie between
  // 1 and 999. A bare "57" or "[3a]" is not a citation.
  const Case cases[] = {
      {"(Smith, 2010)", {}, true}, {"(2010)", {}, false},     {"[57]", {57}, true},   {"[0]", {0}, false},
      {"[1000]", {1000}, false},    {"(3–5)", {3, 4, 5}, true}, {"57", {57}, false},   {"[3a]", {3}, false},
      {"[ ]", {}, false},
  };
  for (const auto& c : cases) {
    const bib::CitationMarker m{c.text, c.numbers, "", std::nullopt, 0};
    EXPECT_EQ(looks_like_citation(m), c.citation) << c.text;
  }
}

TEST(RefUsage, NameAndYearOrphans) {
  auto b = list_of(3);
  for (auto& e : b.entries) e.numbered = false;
  b.entries[0].first_author_family = "Smith";
  cite(b, "[2]", {2});
  cite(b, "(Smith, 2010)", {}, "light was studied");
  EXPECT_EQ(usage_of(b).citations_without_match, 0u) << "a yearless Smith explains the citation";

  b.entries[0].year = 2011;
  // Once Smith is given 2011, the year no longer matches, so "(Smith, 2010)" is an orphan. Its
  // snippet is the context followed by the marker text.
  const RefUsage u = usage_of(b);
  EXPECT_EQ(u.citations_without_match, 1u);
  ASSERT_EQ(u.unmatched_citations.size(), 1u);
  EXPECT_EQ(u.unmatched_citations[0].snippet, "light was studied (Smith, 2010)");

  // A whole author name in full, as initials or by its last word explains a citation of its year.
  struct Case {
    const char* name;
    const char* text;
    uint32_t orphans;  // Smith 2010 always stays one
  };
  const Case cases[] = {
      {"The World Health Organization", "(World Health Organization, 2020)", 1},
      {"World Health Organization", "(WHO 2020)", 1},
      {"World Health Organization", "(the Organization 2020)", 1},
      {"World Health Organization", "(WHO 2021)", 2},
      {"The World Health Organization", "(WHO 2020)", 2},  // its initials are TWHO
  };
  b.entries[1].year = 2020;
  for (const auto& c : cases) {
    // Each case works on a copy of `b`, with entry 2 (year 2020) given a group author name and one
    // more name-and-year marker.
    auto named = b;
    named.entries[1].group_authors = {c.name};
    cite(named, c.text, {});
    EXPECT_EQ(usage_of(named).citations_without_match, c.orphans) << c.name << " / " << c.text;
  }
}

TEST(RefUsage, UnmatchedListCappedWhileCounting) {
  auto b = list_of(10);
  cite(b, "[1]", {1});
  for (int i = 0; i < 70; ++i) cite(b, "[99]", {99});
  const RefUsage u = usage_of(b);
  // All 70 unmatched markers are counted, but only 60 are listed.
  EXPECT_EQ(u.citations_without_match, 70u);
  EXPECT_EQ(u.unmatched_citations.size(), 60u);
}

TEST(RefUsage, DebugLinePerOrphan) {
  auto b = list_of(2);
  b.entries[0].first_author_family = "Smith";
  b.entries[0].year = 2011;
  cite(b, "[2]", {2});
  cite(b, "(Smith, 2010)", {});
  // Setting the variable, even to an empty value, turns on one stderr line per orphan. It lists
  // the keys whose surname appears in the marker text.
  setenv("CROSSCHECK_DEBUG", "", 1);
  testing::internal::CaptureStderr();
  (void)usage_of(b);
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("CROSSCHECK_DEBUG");
  EXPECT_EQ(err, "  [xc] orphan \"(Smith, 2010)\" — keys whose surname is in it: [\"1:Smith:Some(2011)\"]\n");
  // Once the variable is unset, the same call writes nothing.
  testing::internal::CaptureStderr();
  (void)usage_of(b);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace vantorel::crosscheck
