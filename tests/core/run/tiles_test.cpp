// The eight tiles the structure decides: their states, reasons and notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/tiles.h"
#include "structure/structure.h"

namespace vantorel::tiles {
namespace {

// A structure whose every tile is verified; each test spoils one part of it.
structure::DocStructure sound() {
  // Every tile comes out verified for this record, as the first test proves. Each later test
  // changes one field and checks the tile it moves.
  structure::DocStructure doc;
  doc.abstract_text = "We measured things.";
  doc.counts.body_words = 4000;
  doc.counts.display_items = 3;
  doc.counts.tables = 1;
  doc.counts.figures = 2;
  // r names the cross-check record, which most of the tiles read.
  auto& r = doc.crosscheck;
  r.authors.available = true;
  r.authors.verified = true;
  r.authors.authors = {{.name = "Ada Lovelace"}, {.name = "Carl Gauss"}};
  r.authors.affiliations = {"Department of Physics, University of Somewhere"};
  // The first field is the entry count and the fourth is the number of entries the two readings
  // end differently. The affiliations test shows this with 5 and 2 in its note.
  r.affiliations_check = crosscheck::AffiliationCheck{1, 1, 0, 0};
  // Both readings give 120 words and agree. The last flag, when true, is the one that yields
  // abstract.goes-on.
  r.abstract_check = crosscheck::AbstractCheck{120, 120, true, true, false};
  r.references.available = true;
  r.references.total = 30;
  // The caption numbers match counts.figures and counts.tables, so neither tile finds a gap or a
  // skip.
  r.figures.defined = {1, 2};
  r.tables.defined = {1};
  return doc;
}

// The map is walked in name order. A verified tile serialises to its state alone, with no reason
// or note keys.
TEST(tiles_states, ASoundStructureHasEightVerifiedTilesWrittenAsStateOnly) {
  const TileMap tiles = states(sound());
  std::vector<std::string> names;
  for (const auto& [name, tile] : tiles) {
    names.push_back(name);
    EXPECT_EQ(to_json(tile), (Json{{"state", "verified"}})) << name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"abstract", "affiliations", "authors", "body", "display", "figures",
                                             "references", "tables"}));
}

// A review tile writes all three keys, with the state spelled needs_review.
TEST(tiles_states, AReviewTileWritesReasonAndNote) {
  EXPECT_EQ(to_json(TileState::review("body.x", "A note.")),
            (Json{{"state", "needs_review"}, {"reason", "body.x"}, {"note", "A note."}}));
}

// One row of the authors table; name becomes the test's suffix through the name generator below.
struct AuthorsCase {
  const char* name;
  bool available;
  size_t authors;
  bool verified;
  const char* state;
  const char* reason;
  const char* note;
};

class tiles_authors : public testing::TestWithParam<AuthorsCase> {};

// The affiliations tile copies a tile that is not verified.
TEST_P(tiles_authors, DecidesTheAuthorsTileAndAffiliationsFollowIt) {
  const auto& c = GetParam();
  auto doc = sound();
  auto& card = doc.crosscheck.authors;
  card.available = c.available;
  card.verified = c.verified;
  // Growing fills the list with default authors, and resizing to 0 empties it.
  card.authors.resize(c.authors);
  const TileMap tiles = states(doc);
  // The braces take reason, note and state in that order.
  const TileState want{c.reason, c.note, c.state};
  EXPECT_EQ(tiles.at("authors"), want);
  // A verified authors tile leaves the affiliations tile to its own checks, so affiliations is
  // compared only in the other cases.
  if (want.state != "verified") {
    EXPECT_EQ(tiles.at("affiliations"), want);
  }
}

constexpr const char* kNoneRead = "No authors were read from the title page.";
constexpr const char* kDisagree =
    "The two readings of the title page name different people; the list is shown, not checked.";

// An unavailable card, or an empty author list, makes the tile unavailable even when verified is
// set. A card with authors that is not verified needs review. Only the last row is verified, with
// an empty reason and note.
INSTANTIATE_TEST_SUITE_P(
    Cases, tiles_authors,
    testing::Values(AuthorsCase{"not_available", false, 3, true, "unavailable", "authors.none-read", kNoneRead},
                    AuthorsCase{"no_author", true, 0, true, "unavailable", "authors.none-read", kNoneRead},
                    AuthorsCase{"three_unverified", true, 3, false, "needs_review", "authors.readers-disagree",
                                kDisagree},
                    AuthorsCase{"verified", true, 2, true, "verified", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the affiliations tile three ways: with no second reading, then with readings that
// disagree, then with a doubtful entry added.
TEST(tiles_affiliations, OneReadingDisagreementAndDoubtWithAVerifiedCard) {
  auto doc = sound();
  // With the check removed, only one reading exists.
  doc.crosscheck.affiliations_check.reset();
  EXPECT_EQ(states(doc).at("affiliations"),
            TileState::review("affiliations.one-reading",
                              "The affiliation list was read once; it is shown, not checked."));

  // There are 5 entries, 2 of them ending differently, and both numbers appear in the note.
  doc.crosscheck.affiliations_check = crosscheck::AffiliationCheck{5, 3, 0, 2};
  EXPECT_EQ(states(doc).at("affiliations"),
            TileState::review("affiliations.readers-disagree",
                              "The two readings of the affiliation list end 2 of its 5 entries differently; the list "
                              "is shown, not checked."));

  // A doubtful entry is told before the readings' disagreement.
  doc.crosscheck.authors.affiliations.push_back("and the other authors");
  // The appended entry opens in lower case, like the running-text cases below.
  EXPECT_EQ(states(doc).at("affiliations").reason, "affiliations.not-an-affiliation");
}

// One list of affiliation texts and the doubt expected for it; name is the test's suffix.
struct DoubtCase {
  const char* name;
  std::vector<std::string> texts;
  const char* reason;  // empty: no doubt
  const char* note;
};

class tiles_affiliation_doubt : public testing::TestWithParam<DoubtCase> {};

TEST_P(tiles_affiliation_doubt, FindsTheFirstEntryThatLooksWrong) {
  const auto& c = GetParam();
  // affiliation_doubt gives an optional pair of reason and note for the first entry that looks
  // wrong.
  const auto doubt = affiliation_doubt(c.texts);
  if (std::string(c.reason).empty()) {
    // The message is streamed only when the expectation fails, so doubt is dereferenced only when
    // it holds a value.
    EXPECT_FALSE(doubt) << doubt->second;
    return;
  }
  ASSERT_TRUE(doubt);
  EXPECT_EQ(doubt->first, c.reason);
  EXPECT_EQ(doubt->second, c.note);
}

// Each note quotes the flagged entry through short_words and then an ellipsis, even when the entry
// is short: "école normale" has two words and still ends in "…". In the first case only the second
// entry is flagged, trimmed, its doubled spaces collapsed and cut after six words. Names alone are
// flagged, but one name, or names with an institution, are not. A capitalised department after a
// letter or digit marker marks two entries run together.
INSTANTIATE_TEST_SUITE_P(
    Cases, tiles_affiliation_doubt,
    testing::Values(
        DoubtCase{"running_text",
                  {"Department of Physics, University of Somewhere",
                   "  department of  internal medicine, faculty of health, Oslo"},
                  "affiliations.not-an-affiliation",
                  "An entry of the affiliation list reads as running text (\"department of internal medicine, "
                  "faculty of…\"); the list is shown, not checked."},
        DoubtCase{"non_ascii_lower_case", {"école normale"}, "affiliations.not-an-affiliation",
                  "An entry of the affiliation list reads as running text (\"école normale…\"); the list is shown, "
                  "not checked."},
        DoubtCase{"names",
                  {"Anna Berg 1, Carl-Otto Dahl2"},
                  "affiliations.not-an-affiliation",
                  "An entry of the affiliation list reads as names (\"Anna Berg 1, Carl-Otto Dahl2…\"); the list is "
                  "shown, not checked."},
        DoubtCase{"names_with_an_institution", {"Anna Berg 1, Carl Dahl 2, Karolinska Institute"}, "", ""},
        DoubtCase{"one_name", {"Anna Berg 1, Stockholm"}, "", ""},
        DoubtCase{"letter_marker_run_on",
                  {"Department of Biology, Lund; b Department of Chemistry, Uppsala"},
                  "affiliations.entries-run-together",
                  "An entry of the affiliation list holds the next one's marker and department (\"Department of "
                  "Biology, Lund; b Department…\"); two entries may have been read as one."},
        DoubtCase{"digit_marker_run_on",
                  {"Institute of Physics, Riga, 2 School of Medicine, Tartu"},
                  "affiliations.entries-run-together",
                  "An entry of the affiliation list holds the next one's marker and department (\"Institute of "
                  "Physics, Riga, 2 School…\"); two entries may have been read as one."},
        // The patterns are case-sensitive.
        DoubtCase{"lower_case_department_after_marker", {"Department of Biology; b department of chemistry"}, "", ""},
        // Running text is tested before names.
        DoubtCase{"running_text_before_names", {"by Anna Berg 1 and Carl Dahl 2"}, "affiliations.not-an-affiliation",
                  "An entry of the affiliation list reads as running text (\"by Anna Berg 1 and Carl…\"); the list "
                  "is shown, not checked."},
        DoubtCase{"blank_entry", {"   ", ""}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Any white space separates words, including tab, newline, the no-break space and the em space.
// Words past the sixth are dropped, and white space alone gives an empty string.
TEST(tiles_short_words, KeepsTheFirstSixWordsJoinedBySingleSpaces) {
  EXPECT_EQ(short_words("  one\ttwo \u00a0three\nfour five six seven"), "one two three four five six");
  EXPECT_EQ(short_words("two words"), "two words");
  EXPECT_EQ(short_words(" \u2003 "), "");
}

// One abstract row: the abstract text, the optional second-reading check and the expected tile.
struct AbstractCase {
  const char* name;
  const char* text;
  std::optional<crosscheck::AbstractCheck> check;
  TileState want;
};

class tiles_abstract : public testing::TestWithParam<AbstractCase> {};

// Only the abstract text and its check change from the sound record.
TEST_P(tiles_abstract, DecidesTheAbstractTile) {
  auto doc = sound();
  doc.abstract_text = GetParam().text;
  doc.crosscheck.abstract_check = GetParam().check;
  EXPECT_EQ(states(doc).at("abstract"), GetParam().want);
}

// Text of white space only is not found even though a check agrees, so the text is tested before
// the check. Without a check the bounds count as one reading, and a set last flag gives goes-on
// even when both readings agree. The first two fields are the two word counts quoted in the note,
// 250 and 180. A false third field means the second reading found nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, tiles_abstract,
    testing::Values(
        AbstractCase{"white_space_only",
                     " \n\u2003",
                     crosscheck::AbstractCheck{0, 0, true, true, false},
                     TileState::unavailable("abstract.not-found", "No abstract was found on the first pages.")},
        AbstractCase{"no_check", "Text.", std::nullopt,
                     TileState::review("abstract.one-reading",
                                       "The abstract's bounds were read once; it is shown, not checked.")},
        AbstractCase{"ends_at_part_over_agreed", "Text.", crosscheck::AbstractCheck{80, 80, true, true, true},
                     TileState::review("abstract.goes-on",
                                       "The abstract is labelled in parts and the text after the end both readings "
                                       "found opens with one more; it may go on. It is shown, not checked.")},
        AbstractCase{"agreed", "Text.", crosscheck::AbstractCheck{80, 80, true, true, false}, TileState::verified()},
        AbstractCase{"found_other_bounds", "Text.", crosscheck::AbstractCheck{250, 180, true, false, false},
                     TileState::review("abstract.readers-disagree",
                                       "The two readings of the abstract's bounds differ (250 and 180 words); the "
                                       "abstract is shown, not checked.")},
        AbstractCase{"not_found_by_model", "Text.", crosscheck::AbstractCheck{250, 0, false, false, false},
                     TileState::review("abstract.readers-disagree",
                                       "The second reading found no such abstract on the page; it is shown, not "
                                       "checked.")}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero body words alone makes the body tile unavailable.
TEST(tiles_body, NoBodyWordsMeansNoText) {
  auto doc = sound();
  doc.counts.body_words = 0;
  EXPECT_EQ(states(doc).at("body"), TileState::unavailable("body.no-text", "No body text was read."));
}

// Builds a references invariant with the given id and message and an empty last member. The figure
// invariant in the last test puts "figures" in the same second field.
invariants::Invariant invariant(std::string id, std::string message) {
  return {std::move(id), "references", std::move(message), {}};
}

// Ids are looked up in a fixed order, not by list position. references.printed is last in the list
// yet wins first, then the page stamp, then the run-on entry. references.printed becomes the
// reason printed-past-parsed, while the others keep their id, and the note is the invariant's own
// message.
TEST(tiles_references, NoListThenEachInvariantIdSearchedOverTheWholeListInTurn) {
  auto doc = sound();
  auto& record = doc.crosscheck;
  record.invariants = {invariant("references.entry-runs-on", "Runs on."),
                       invariant("references.entry-carries-page-stamp", "Stamp."),
                       invariant("references.printed", "Printed past parsed.")};
  EXPECT_EQ(states(doc).at("references"),
            TileState::review("references.printed-past-parsed", "Printed past parsed."));
  record.invariants.pop_back();
  EXPECT_EQ(states(doc).at("references"), TileState::review("references.entry-carries-page-stamp", "Stamp."));
  record.invariants.pop_back();
  EXPECT_EQ(states(doc).at("references"), TileState::review("references.entry-runs-on", "Runs on."));

  // Citations past the last entry: an entry may be lost, so the list is not verified.
  record.invariants = {invariant("references.duplicate", "Twice."),
                       invariant("references.cited", "Cited past the list.")};
  // references.cited maps to the reason cited-past-list.
  EXPECT_EQ(states(doc).at("references"), TileState::review("references.cited-past-list", "Cited past the list."));
  // A reference printed twice is the manuscript's finding, not a doubt about the reading.
  record.invariants.pop_back();
  EXPECT_EQ(states(doc).at("references"), TileState::verified());

  // A total of zero gives list-not-found, whatever invariants remain.
  record.references.total = 0;
  EXPECT_EQ(states(doc).at("references"),
            TileState::unavailable("references.list-not-found", "No reference list was found."));
}

// The caption numbers read, the numbers cited but not captioned, and the tile expected.
struct GapCase {
  const char* name;
  std::vector<uint32_t> defined;
  std::vector<uint32_t> undefined;
  TileState want;
};

class tiles_figures_gaps : public testing::TestWithParam<GapCase> {};

TEST_P(tiles_figures_gaps, OnlyNumbersBelowTheLargestCaptionCount) {
  const auto& c = GetParam();
  auto doc = sound();
  doc.crosscheck.figures.defined = c.defined;
  doc.crosscheck.figures.referenced_not_defined = c.undefined;
  // In every case here the count equals the number of captions read.
  doc.counts.figures = static_cast<uint32_t>(c.defined.size());
  EXPECT_EQ(states(doc).at("figures"), c.want);
}

// Only cited numbers below the largest caption number are gaps. With captions {8}, the cited 9 is
// dropped and 3, 5 and 7 are listed sorted. The note names one figure in the singular, two joined
// by "and", and three with commas and "and". With no captions, two cited figures make the tile
// unavailable, but one does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, tiles_figures_gaps,
    testing::Values(
        GapCase{"one_gap", {1, 2, 4}, {3},
                TileState::review("figures.caption-not-read",
                                  "Figure 3 is cited in the text between captions that were read, but its own caption "
                                  "was not: the count may be short.")},
        GapCase{"two_gaps", {1, 2, 4, 6}, {3, 5},
                TileState::review("figures.caption-not-read",
                                  "Figures 3 and 5 are cited in the text between captions that were read, but their "
                                  "own captions were not: the count may be short.")},
        GapCase{"three_gaps_in_their_order", {8}, {3, 9, 5, 7},
                TileState::review("figures.caption-not-read",
                                  "Figures 3, 5 and 7 are cited in the text between captions that were read, but "
                                  "their own captions were not: the count may be short.")},
        GapCase{"above_the_largest", {1, 8}, {9}, TileState::verified()},
        GapCase{"none_captioned_two_mentioned", {}, {1, 2},
                TileState::unavailable("figures.captions-not-found",
                                       "Figures are mentioned in the text but no figure captions were read.")},
        GapCase{"none_captioned_one_mentioned", {}, {1}, TileState::verified()}),
    [](const auto& info) { return std::string(info.param.name); });

// Tables follow the figure rules. No captions with two cited is unavailable, and with one cited it
// is verified; a cited number below the largest caption is a gap.
TEST(tiles_tables, NoCaptionWithTwoMentionedIsUnavailableWithOneIsVerified) {
  auto doc = sound();
  doc.counts.tables = 0;
  doc.crosscheck.tables.defined.clear();
  doc.crosscheck.tables.referenced_not_defined = {1, 2};
  EXPECT_EQ(states(doc).at("tables"),
            TileState::unavailable("tables.captions-not-found",
                                   "Tables are mentioned in the text but no table captions were read."));
  doc.crosscheck.tables.referenced_not_defined = {1};
  EXPECT_EQ(states(doc).at("tables"), TileState::verified());

  // With captions 1 and 3 and number 2 cited, 2 lies below the largest caption, so it is a gap.
  doc.counts.tables = 2;
  doc.crosscheck.tables.defined = {1, 3};
  doc.crosscheck.tables.referenced_not_defined = {2};
  EXPECT_EQ(states(doc).at("tables"),
            TileState::review("tables.caption-not-read",
                              "Table 2 is cited in the text between captions that were read, but its own caption was "
                              "not: the count may be short."));
}

// The display tile joins the table and figure findings into one tile.
TEST(tiles_display, ThreeUncaptionedTogetherIsUnavailableAndGapsGiveTableThenFigure) {
  auto doc = sound();
  auto& r = doc.crosscheck;
  doc.counts.display_items = 0;
  r.figures.defined.clear();
  r.tables.defined.clear();
  r.figures.referenced_not_defined = {1, 2};
  r.tables.referenced_not_defined = {1};
  // No captions and three cited numbers in all, two figures and one table, make the tile
  // unavailable.
  EXPECT_EQ(states(doc).at("display"),
            TileState::unavailable("display.captions-not-found",
                                   "Figures and tables are mentioned in the text but no captions were read."));
  r.figures.referenced_not_defined = {1};
  // One figure and one table cited, two in all, leave the tile verified.
  EXPECT_EQ(states(doc).at("display"), TileState::verified());

  doc.counts.display_items = 5;
  r.figures.defined = {1, 3};
  r.figures.referenced_not_defined = {2};
  r.tables.defined = {1, 2, 4};
  r.tables.referenced_not_defined = {3};
  // With a gap in each kind, the table's note comes before the figure's, joined by one space.
  EXPECT_EQ(states(doc).at("display"),
            TileState::review("display.caption-not-read",
                              "Table 3 is cited in the text between captions that were read, but its own caption was "
                              "not: the count may be short. Figure 2 is cited in the text between captions that were "
                              "read, but its own caption was not: the count may be short."));
  r.tables.referenced_not_defined.clear();
  // With the table gap gone, only the figure's note remains.
  EXPECT_EQ(states(doc).at("display").note,
            "Figure 2 is cited in the text between captions that were read, but its own caption was not: the count may "
            "be short.");
}

// A tile is verified only when its cross-check found nothing: a caption without a mention
// and a skipped caption number are doubts; a gap comes first.
TEST(tiles_usage_doubts, CaptionsNotMentionedAndSkippedNumbersNeedReview) {
  // Captions not mentioned give needs_review to their own tile and to display. Display again lists
  // the table note before the figure note.
  auto doc = sound();
  auto& r = doc.crosscheck;
  r.tables.defined_not_referenced = {1};
  r.figures.defined_not_referenced = {1, 2};
  EXPECT_EQ(states(doc).at("tables"),
            TileState::review("tables.not-mentioned",
                              "Table 1 is captioned but not mentioned in the text: the count is shown, not checked."));
  EXPECT_EQ(states(doc).at("figures"),
            TileState::review("figures.not-mentioned",
                              "Figures 1 and 2 are captioned but not mentioned in the text: the count is shown, not checked."));
  EXPECT_EQ(states(doc).at("display").reason, "display.not-mentioned");
  EXPECT_EQ(states(doc).at("display").note,
            "Table 1 is captioned but not mentioned in the text: the count is shown, not checked. Figures 1 and 2 are "
            "captioned but not mentioned in the text: the count is shown, not checked.");

  r.tables.defined_not_referenced.clear();
  r.figures.defined_not_referenced.clear();
  r.figures.defined = {1, 3};
  // The invariant's fields are id, kind, message and the skipped numbers; captions 1 and 3 match
  // its message.
  r.invariants = {{"figures.numbering", "figures", "Figure numbering skips 2 — 2 found, numbered up to 3", {2}}};
  // A figures.numbering invariant becomes the reason figures.numbering-skips, with its message as
  // the note. Display follows it, while tables stay verified.
  EXPECT_EQ(states(doc).at("figures"),
            TileState::review("figures.numbering-skips", "Figure numbering skips 2 — 2 found, numbered up to 3"));
  EXPECT_EQ(states(doc).at("display").reason, "display.numbering-skips");
  EXPECT_EQ(states(doc).at("tables"), TileState::verified());

  // Figure 2 is now cited but not captioned, below caption 3.
  r.figures.referenced_not_defined = {2};
  EXPECT_EQ(states(doc).at("figures").reason, "figures.caption-not-read");
}

}  // namespace
}  // namespace vantorel::tiles
