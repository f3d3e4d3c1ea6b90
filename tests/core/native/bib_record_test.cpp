// The bibliography record built from the reference-list reader's entries and the markers.
#include "native/bib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "native/bibliography/bibliography.h"
#include "native/citations.h"
#include "native/pages.h"
#include "pdf/intake.h"

namespace {

using namespace vantorel;
using native::bibliography::Entry;
using native::citations::Marker;

// When rasterising fails this records a failure and returns no entries, so the caller's size
// checks fail rather than reading an empty optional.
std::vector<Entry> entries_of(const std::string& fixture) {
  auto images = pdf::rasterize_bytes_streaming(test::fixture_bytes(fixture), 60, 0.1f, {});
  EXPECT_TRUE(images.has_value()) << fixture;
  if (!images) return {};
  return native::bibliography::from_pages(pages::runs_of(*images));
}

// ASSERT failures here leave only this helper; the calling test goes on. Each record must match
// its entry at the same index: numbered only when the entry carried a number, with the entry's box
// copied as its position. first_page comes from the first entry, and from_native leaves list_start
// and abstract_at unset.
void expect_one_per_entry(const bib::Bibliography& bib, const std::vector<Entry>& entries) {
  ASSERT_EQ(bib.entries.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const bib::BibEntry& b = bib.entries[i];
    const Entry& e = entries[i];
    EXPECT_EQ(b.index, i);
    EXPECT_EQ(b.numbered, e.number.has_value()) << e.text;
    EXPECT_EQ(b.has_year, b.year.has_value()) << e.text;
    ASSERT_TRUE(b.position.has_value());
    EXPECT_EQ(b.position->page, e.page);
    EXPECT_EQ(b.position->l, e.l);
    EXPECT_EQ(b.position->t, e.t);
    EXPECT_EQ(b.position->w, e.w);
    EXPECT_EQ(b.position->h, e.h);
  }
  ASSERT_TRUE(bib.first_page.has_value());
  EXPECT_EQ(*bib.first_page, entries.front().page);
  EXPECT_FALSE(bib.list_start.has_value());
  EXPECT_FALSE(bib.abstract_at.has_value());
}

TEST(BibRecord, NumberedListOfTwoColumnArticle) {
  const auto entries = entries_of("article-2col.pdf");
  // The title key keeps only the title's lower-case letters, with no spaces, as the last check
  // shows.
  const auto bib = bib::Bibliography::from_native(entries, {}, "Light and Sleep in Care Homes");
  expect_one_per_entry(bib, entries);
  ASSERT_EQ(bib.entries.size(), 12u);
  EXPECT_EQ(*bib.first_page, 4u);
  for (const bib::BibEntry& b : bib.entries) EXPECT_TRUE(b.numbered && b.has_year && b.has_initials) << b.text;
  // The printed number stays in the text; only the fact of it is kept.
  const bib::BibEntry& first = bib.entries.front();
  EXPECT_TRUE(first.text.starts_with("[1] Okafor N, Lindgren P, Watts H. ")) << first.text;
  EXPECT_EQ(first.authors, "Okafor N, Lindgren P, Watts H");
  EXPECT_EQ(first.title, "Sleep disturbance and falls in residential aged care: a cohort study");
  EXPECT_EQ(first.rest, "J Geriatr Sleep Med. 2018;12(3):145\u201352.");
  EXPECT_EQ(first.year, 2018u);
  EXPECT_EQ(bib.entries[10].authors, "Achterberg L, Mensah K, O\u2019Dell P");
  EXPECT_EQ(bib.title_key, "lightandsleepincarehomes");
}

// Each entry has either group authors or a first author's family name, never both. A family name
// keeps its particles, as in "van der Berg". An empty title gives an empty key.
TEST(BibRecord, AuthorYearListWithGroupAuthors) {
  const auto entries = entries_of("refs-author-year.pdf");
  const auto bib = bib::Bibliography::from_native(entries, {}, "");
  expect_one_per_entry(bib, entries);
  ASSERT_EQ(bib.entries.size(), 25u);
  size_t groups = 0;
  for (const bib::BibEntry& b : bib.entries) {
    EXPECT_FALSE(b.numbered) << b.text;
    EXPECT_TRUE(b.has_year) << b.text;
    EXPECT_EQ(b.group_authors.empty(), b.first_author_family.has_value()) << b.text;
    groups += b.group_authors.empty() ? 0 : 1;
  }
  EXPECT_EQ(groups, 2u);
  const bib::BibEntry& group = bib.entries[14];
  EXPECT_EQ(group.group_authors, std::vector<std::string>{"Northland Health Survey Group"});
  EXPECT_EQ(group.title, "Annual report on active travel");
  EXPECT_EQ(group.year, 2019u);
  EXPECT_EQ(bib.entries[21].first_author_family, "van der Berg");
  EXPECT_TRUE(bib.title_key.empty());
}

// Every entry built here shares the same box, so only text, number and page differ.
Entry entry(std::string text, std::optional<uint32_t> number, uint32_t page) {
  Entry e;
  e.text = std::move(text);
  e.number = number;
  e.page = page;
  e.l = 0.1f;
  e.t = 0.2f;
  e.w = 0.3f;
  e.h = 0.04f;
  return e;
}

// Leading and trailing whitespace is trimmed, and tabs, line breaks and doubled spaces become
// single spaces. The title loses its closing period.
TEST(BibRecord, TextsIndexesAndMarkers) {
  const std::vector<Entry> entries = {
      entry("  Smith J,\tJones A.\nTitle of  paper.  J Med. 2001.\r\n", 1, 9),
      entry("Lee K-H, Park J. A title? Journal, 2015a.", std::nullopt, 10),
  };
  // Field order follows the loop below: text, numbers, snippet, page, then the l, t, w, h box.
  const std::vector<Marker> markers = {
      {"[1]", {1}, "as shown before", 2, 0.1f, 0.5f, 0.02f, 0.01f},
      {"[1, 2]", {1, 2}, "and again", 3, 0.6f, 0.7f, 0.04f, 0.01f},
  };
  const auto bib = bib::Bibliography::from_native(entries, markers, "\u00c9tude N\u00ba 2: Caf\u00e9-Society (2020)!");
  ASSERT_EQ(bib.entries.size(), 2u);
  EXPECT_EQ(bib.entries[0].text, "Smith J, Jones A. Title of paper. J Med. 2001.");
  EXPECT_EQ(bib.entries[0].title, "Title of paper");
  EXPECT_TRUE(bib.entries[0].numbered);
  EXPECT_FALSE(bib.entries[1].numbered);
  EXPECT_EQ(bib.entries[1].index, 1u);
  EXPECT_EQ(*bib.first_page, 9u);

  ASSERT_EQ(bib.markers.size(), 2u);
  EXPECT_EQ(bib.marker_count, 2u);
  for (size_t i = 0; i < markers.size(); ++i) {
    const bib::CitationMarker& m = bib.markers[i];
    EXPECT_EQ(m.index, i);
    EXPECT_EQ(m.text, markers[i].text);
    EXPECT_EQ(m.ref_numbers, markers[i].numbers);
    EXPECT_EQ(m.snippet, markers[i].snippet);
    ASSERT_TRUE(m.position.has_value());
    EXPECT_EQ(m.position->page, markers[i].page);
    EXPECT_EQ(m.position->l, markers[i].l);
    EXPECT_EQ(m.position->t, markers[i].t);
    EXPECT_EQ(m.position->w, markers[i].w);
    EXPECT_EQ(m.position->h, markers[i].h);
  }
  // Accented letters stay, lower-cased; the masculine ordinal is a letter; punctuation goes.
  EXPECT_EQ(bib.title_key, "\u00e9tuden\u00ba2caf\u00e9society2020");
}

// first_page comes only from entries, so it stays unset even with markers present. Markers are
// still copied, and marker_count equals their number.
TEST(BibRecord, NoEntriesHaveNoFirstPageWhateverTheMarkers) {
  const std::vector<Marker> markers = {{"[3]", {3}, "", 1, 0, 0, 0, 0}};
  const auto bib = bib::Bibliography::from_native({}, markers, "");
  EXPECT_TRUE(bib.entries.empty());
  EXPECT_FALSE(bib.first_page.has_value());
  EXPECT_EQ(bib.marker_count, 1u);
  EXPECT_EQ(bib.markers.size(), 1u);
  const auto empty = bib::Bibliography::from_native({}, {}, "");
  EXPECT_TRUE(empty.markers.empty());
  EXPECT_EQ(empty.marker_count, 0u);
}

}  // namespace
