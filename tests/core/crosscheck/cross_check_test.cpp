// The cross-check driver on a hand-built native reading: the figure and table usage with
// the native and the page-line mentions, the invariants of the finished usages, the card,
// and line-end hyphen markers healed only where the record shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crosscheck/crosscheck.h"
#include "native/parsed.h"

namespace vantorel::crosscheck {
namespace {

using Numbers = std::vector<uint32_t>;

// Builds the one bibliography entry whose authors, title and rest each hold a line-end hyphen
// marker, so every field the reference record carries has one to heal.
bib::BibEntry entry_with_marks() {
  bib::BibEntry e;
  e.authors = "Hale S, Odum\x02 sen P";
  e.title = "Evening light\x02 ing and sleep";
  e.rest = "J Sl\x02 eep 2020;1:1-2";
  // The printed text joins the three marked parts with ". ", so it holds all three markers; the
  // record must give it back unchanged.
  e.text = e.authors + ". " + e.title + ". " + e.rest;
  e.numbered = true;
  e.has_initials = true;
  // Page 4 is both this entry's page and the list page set below, the page that holds kPage4.
  e.position = bib::Place{4, 0.1f, 0.2f, 0.3f, 0.01f};
  return e;
}

// Every marker sits on page 2 with the same box; only its text, numbers, snippet and index differ.
bib::CitationMarker marker(std::string text, Numbers numbers, std::string snippet, uint64_t index) {
  bib::CitationMarker m;
  m.text = std::move(text);
  m.ref_numbers = std::move(numbers);
  m.snippet = std::move(snippet);
  m.position = bib::Place{2, 0.5f, 0.4f, 0.02f, 0.01f};
  m.index = index;
  return m;
}

parsed::Parsed reading() {
  parsed::Parsed p;
  auto& b = p.bibliography;
  b.entries = {entry_with_marks()};
  // Marker [1] matches the one entry. Marker [9] matches none and so comes out as an unmatched
  // citation. Both snippets carry a marker to be healed.
  b.markers = {marker("[1]", {1}, "as the ear\x02 lier work [1]", 0), marker("[9]", {9}, "a re\x02 view", 1)};
  b.marker_count = 2;
  // Naming page 4 as the list's first page is what lets the invariants read kPage4's printed
  // numbers.
  b.first_page = 4;
  p.byline.found = true;
  // The author's affiliation, and the byline's list below, carry a marker that must come back
  // healed on the card.
  p.byline.authors = {{{"Sunniva"}, "Hale", {"Department of Neuro\x02 science"}, true}};
  p.byline.affiliations = {"Department of Neuro\x02 science"};
  // Figure 1 first mentioned on page 3, figure 2 (by the page lines only) on page 1.
  p.display_mentions.figures = {{1, {{"the in\x02 tervention (Figure 1)", 3, 0.1f, 0.2f, 0.3f, 0.01f}}}};
  return p;
}

// Page 1 holds the only mention of figure 2 and of table 1, plus a second mention of figure 1 that
// must not reach the native list.
const std::string kPage1 = "as Figure 2 shows, the wake\x02 ful nights\nsee Table 1 and Figure 1\n";
const std::string kPage3 = "the intervention (Figure 1)\nFigure 1. Sleep by week\n";
// Three printed entries stand against the single entry of the reading.
const std::string kPage4 = "References\n1. Hale S. Evening lighting and sleep\n2. Odum P. Sleep\n3. Hale S. Light\n";

// `texts` is declared before `check`, so it is built first and already holds the pages when
// `check`'s initialiser passes it to cross_check.
struct Driven {
  pages::Texts texts{{1, kPage1}, {3, kPage3}, {4, kPage4}};
  CrossCheck check;
  // Figures come out defined as {1, 2}, while no table is defined, so table 1 ends up referenced
  // but not defined.
  Driven() : check(cross_check(reading(), pages::whole_text(texts), {1, 2}, {}, {}, texts)) {}
};

TEST(CrossCheck, UsagesTakeTheNativeMentionsFirstAndThePageLinesForTheRest) {
  const Driven d;
  const auto& figures = d.check.figures;
  EXPECT_EQ(figures.defined, (Numbers{1, 2}));
  EXPECT_EQ(figures.referenced, (Numbers{1, 2}));
  ASSERT_EQ(figures.mentions.at(1).size(), 1u) << "the native list is not extended";
  EXPECT_EQ(figures.mentions.at(1)[0].page, 3u);
  ASSERT_EQ(figures.mentions.at(2).size(), 1u);
  EXPECT_EQ(figures.mentions.at(2)[0].page, 1u);
  // Table 1 has no native mention, so its only mention and snippet come from page 1's second line.
  EXPECT_EQ(d.check.tables.referenced_not_defined, Numbers{1});
  EXPECT_EQ(d.check.tables.mentions.at(1)[0].snippet, "see Table 1 and Figure 1");

  // Figure 2's page-line mention comes before figure 1's: the invariants saw both lists.
  // The list page is known, so its three printed numbers are held against the one entry.
  std::vector<std::string> ids;
  for (const auto& inv : d.check.invariants) ids.push_back(inv.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"figures.order", "references.printed"}));

  ASSERT_EQ(d.check.authors.authors.size(), 1u);
  EXPECT_EQ(d.check.authors.authors[0].name, "Sunniva Hale");
  // This reading gives no numbers to check and no affiliation or abstract check, so these stay
  // empty or unset.
  EXPECT_TRUE(d.check.numbers.empty());
  EXPECT_FALSE(d.check.numbers_checked || d.check.affiliations_check || d.check.abstract_check);
}

TEST(CrossCheck, HealsTheMarkersOfTheShownTextsOnly) {
  const Driven d;
  const auto& refs = d.check.references;
  ASSERT_EQ(refs.references.size(), 1u);
  const Reference& r = refs.references[0];
  // Each marker goes together with the space after it: "Odum\x02 sen" gives "Odumsen".
  EXPECT_EQ(r.authors, "Hale S, Odumsen P");
  EXPECT_EQ(r.title, "Evening lighting and sleep");
  EXPECT_EQ(r.detail, "J Sleep 2020;1:1-2");
  EXPECT_EQ(r.printed, entry_with_marks().text) << "the printed text keeps its markers";
  ASSERT_EQ(r.mentions.size(), 1u);
  EXPECT_EQ(r.mentions[0].snippet, "as the earlier work [1]");
  ASSERT_TRUE(r.bib);
  // The bibliography side's snippet is the healed title.
  EXPECT_EQ(r.bib->snippet, "Evening lighting and sleep");
  ASSERT_EQ(refs.unmatched_citations.size(), 1u);
  // The unmatched citation's snippet is healed and ends with the marker's own text "[9]".
  EXPECT_EQ(refs.unmatched_citations[0].snippet, "a review [9]");

  EXPECT_EQ(d.check.figures.mentions.at(1)[0].snippet, "the intervention (Figure 1)");
  // The page-line snippet is healed as well, not only the native one.
  EXPECT_EQ(d.check.figures.mentions.at(2)[0].snippet, "as Figure 2 shows, the wakeful nights");
  const auto& card = d.check.authors;
  EXPECT_EQ(card.authors[0].affiliations, std::vector<std::string>{"Department of Neuroscience"});
  EXPECT_EQ(card.affiliations, std::vector<std::string>{"Department of Neuroscience"});
}

TEST(CrossCheck, AnEmptyReadingGivesAnEmptyRecord) {
  const CrossCheck c = cross_check({}, "", {}, {}, {}, {});
  const Json j = to_json(c);
  EXPECT_EQ(j["references"]["total"], 0);
  EXPECT_EQ(j["figures"]["defined"], Json::array());
  EXPECT_EQ(j["tables"]["mentions"], Json::object());
  // With no byline found, the card still writes all four keys, with empty lists.
  EXPECT_EQ(j["authors"], Json::parse(R"({"available": false, "authors": [], "affiliations": [], "verified": false})"));
  EXPECT_EQ(j["invariants"], Json::array());
  EXPECT_EQ(j["numbers"], Json::array());
  // numbersChecked is written as null, while the affiliation and abstract checks are left out
  // entirely.
  EXPECT_TRUE(j["numbersChecked"].is_null());
  EXPECT_FALSE(j.contains("affiliationsCheck") || j.contains("abstractCheck"));
}

}  // namespace
}  // namespace vantorel::crosscheck
