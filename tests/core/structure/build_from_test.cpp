// The structure record built from hand-made native readings: the cross-check it carries,
// the sections it adds or removes, where they land and their boxes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "line_table.h"
#include "native/pages.h"
#include "structure/structure.h"

namespace {

using namespace vantorel;

// Page texts that own their strings.
class Texts {
 public:
  // store_ is declared before texts_, so it is filled first. texts_ is then built from the strings
  // store_ holds, which live as long as this object.
  Texts(std::vector<std::pair<uint32_t, std::string>> pages) : store_(std::move(pages)) {
    for (const auto& [page, text] : store_) texts_.push_back({page, text});
  }
  // The view handed to build_from as its page texts.
  const pages::Texts& get() const { return texts_; }

 private:
  std::vector<std::pair<uint32_t, std::string>> store_;
  pages::Texts texts_;
};

types::Section heading(std::string label, uint32_t page, std::optional<types::Anchor> at = std::nullopt) {
  // Only the label, page and optional box are set; every other field keeps its default.
  types::Section s;
  s.label = std::move(label);
  s.page = page;
  s.at = at;
  return s;
}

// An abstract settled elsewhere, opening on `abstract_page`.
structure::StructureInput input_with(std::vector<types::Section> headings, uint32_t abstract_page = 1) {
  // The abstract text is given with its override set and placed on abstract_page. build_from thus
  // has an Abstract section without reading it from the page texts.
  structure::StructureInput in;
  in.abstract_text = "We screened manuscripts before review and report what the screening found.";
  in.abstract_override = true;
  in.parsed.bibliography.abstract_at = pages::PageTop{abstract_page, 0.2f};
  in.headings = std::move(headings);
  return in;
}

// Each section as label@page, in the order build_from left them.
std::vector<std::string> placed(const structure::DocStructure& doc) {
  std::vector<std::string> out;
  for (const auto& s : doc.sections) out.push_back(s.label + "@" + std::to_string(s.page));
  return out;
}

// A mention on the given page with its other numbers zero.
crosscheck::Mention mention(std::string snippet, uint32_t page) { return {std::move(snippet), page, 0, 0, 0, 0}; }

bib::BibEntry entry(std::string title, std::optional<bib::Place> position = std::nullopt) {
  bib::BibEntry e;
  e.title = std::move(title);
  e.position = position;
  return e;
}

// The keys, in the map's ascending order.
std::vector<uint32_t> keys_of(const std::map<uint32_t, std::vector<crosscheck::Mention>>& m) {
  std::vector<uint32_t> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

// Builds the cross-check from two bibliography entries, figure and table captions, appendix
// captions, display mentions and supplementary items. It then checks what each list keeps.
TEST(StructureBuildFrom, CrossCheckListsTheReferencesAndTheMentionedDisplaysLessTheAppendix) {
  auto in = input_with({});
  // Only the second entry carries a place, so only it gets a bib box.
  in.parsed.bibliography.entries = {entry("A first title"), entry("A second title", bib::Place{9, 0.1f, 0.2f, 0.3f, 0.04f})};
  in.captions.figures = {1, 2};
  in.captions.tables = {1};
  in.captions.appendix = {{"figure", 3}, {"table", 2}};
  auto& dm = in.parsed.display_mentions;
  dm.figures = {{1, {mention("see Figure 1", 2)}}, {3, {mention("Figure 3", 7)}}, {4, {mention("Figure 4", 3)}}};
  dm.tables = {{2, {mention("Table 2", 8)}}};
  // Supplementary keys pair a kind and a label. s1 and S2 differ in case from the items' labels S1
  // and s2 yet still match, while "Figure" against "figure" does not.
  dm.supplementary = {{{"figure", "s1"}, {mention("a sup\x02 plementary view", 4)}},
                      {{"Figure", "S9"}, {mention("kind differs", 4)}},
                      {{"table", "S2"}, {mention("Table S2", 5)}}};
  crosscheck::SupplementaryItem s1{"figure", "Figure S1", "S1", 10, "Figure S1. Doses", 0, 0, 0, 0, {}};
  crosscheck::SupplementaryItem s2{"table", "Table S2", "s2", 11, "Table S2. Sites", 0, 0, 0, 0, {}};
  // Figures S1 and S9 fall to the figures list, and Table S2 to the tables list.
  crosscheck::SupplementaryItem s9{"figure", "Figure S9", "S9", 12, "Figure S9. Maps", 0, 0, 0, 0, {}};
  in.supplementary = {s1, s2, s9};

  // Appendix figure 3 and table 2 are mentioned too.
  const Texts texts({{2, "as in Figure 1 and Figure 4, see Figure 3 and Table 2"}});
  const auto doc = structure::build_from(in, texts.get(), {});
  const auto& refs = doc.crosscheck.references;
  EXPECT_EQ(refs.total, 2u);
  ASSERT_EQ(refs.references.size(), 2u);
  // References are numbered from 1 in entry order.
  EXPECT_EQ(refs.references[0].number, 1u);
  EXPECT_FALSE(refs.references[0].bib);
  EXPECT_EQ(refs.references[1].number, 2u);
  EXPECT_EQ(refs.references[1].title, "A second title");
  ASSERT_TRUE(refs.references[1].bib);
  EXPECT_EQ(refs.references[1].bib->page, 9u);
  EXPECT_FLOAT_EQ(refs.references[1].bib->w, 0.3f);

  const auto& fig = doc.crosscheck.figures;
  EXPECT_EQ(fig.defined, (std::vector<uint32_t>{1, 2}));
  // Figure 3 is mentioned, but appendix figure 3 is captioned, so it is left out. Figure 4 has no
  // caption anywhere and stays.
  EXPECT_EQ(fig.referenced, (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(fig.defined_not_referenced, std::vector<uint32_t>{2});
  EXPECT_EQ(fig.referenced_not_defined, std::vector<uint32_t>{4});
  EXPECT_EQ(keys_of(fig.mentions), (std::vector<uint32_t>{1, 4}));
  const auto& tab = doc.crosscheck.tables;
  EXPECT_EQ(tab.defined, std::vector<uint32_t>{1});
  // Table 2's only mention is of the appendix table, so the main tables have no mention.
  EXPECT_TRUE(tab.referenced.empty());
  EXPECT_EQ(tab.defined_not_referenced, std::vector<uint32_t>{1});
  EXPECT_TRUE(tab.mentions.empty());

  ASSERT_EQ(fig.supplementary.size(), 2u);
  ASSERT_EQ(fig.supplementary[0].mentions.size(), 1u);
  // The \x02 byte and the space after it are removed from the snippet.
  EXPECT_EQ(fig.supplementary[0].mentions[0].snippet, "a supplementary view");
  EXPECT_TRUE(fig.supplementary[1].mentions.empty());  // the kind must match exactly
  ASSERT_EQ(tab.supplementary.size(), 1u);
  EXPECT_EQ(tab.supplementary[0].mentions.size(), 1u);

  EXPECT_EQ(doc.counts.references, 2u);
  // The counts follow the captions, 2 figures and 1 table, not the mentions.
  EXPECT_EQ(doc.counts.figures, 2u);
  EXPECT_EQ(doc.counts.tables, 1u);
  EXPECT_EQ(doc.counts.authors, 0u);
}

struct SectionCase {
  const char* name;
  std::vector<types::Section> headings;
  uint32_t abstract_page;
  std::vector<std::pair<uint32_t, std::string>> pages;
  std::vector<std::string> expected;
  bool without_abstract = false;
};

// A structured-abstract heading on the abstract's page becomes Abstract. A summary heading on that
// page replaces an abstract known only from its text, but not one printed as a boxed heading. When
// no heading names an introduction, an introduction or background line is searched for. The search
// runs from the abstract's page up to six pages after it, and not past the first heading's page. A
// line found there, such as 1. INTRODUCTION, adds a section with its label capitalised.
TEST(StructureBuildFrom, AbstractRepeatsSummariesAndTheIntroductionFallback) {
  const types::Anchor box{0.1f, 0.2f, 0.3f, 0.02f};
  const std::vector<SectionCase> cases = {
      {"a structured abstract heading repeats the Abstract on its page only",
       {heading("Structured Abstract:", 2), heading("Graphical abstract", 3), heading("Introduction", 3)},
       2,
       {},
       {"Abstract@2", "Graphical abstract@3", "Introduction@3"}},
      {"without an Abstract section it stays",
       {heading("Structured Abstract", 1), heading("Introduction", 2)},
       1,
       {},
       {"Structured Abstract@1", "Introduction@2"},
       true},
      {"a summary heading displaces an Abstract found only by its text",
       {heading("Summary:", 1), heading("Introduction", 2)},
       1,
       {},
       {"Summary:@1", "Introduction@2"}},
      {"an Abstract printed as a heading stays beside a summary",
       {heading("Abstract", 1, box), heading("Summary", 1), heading("Introduction", 2)},
       1,
       {},
       {"Abstract@1", "Summary@1", "Introduction@2"}},
      {"a summary on another page changes nothing",
       {heading("Summary", 4), heading("Introduction", 2)},
       1,
       {},
       {"Abstract@1", "Introduction@2", "Summary@4"}},
      {"an introduction line before the first heading is added",
       {heading("Methods", 3)},
       1,
       {{1, "Title\nAbstract text"}, {2, "1. INTRODUCTION\nWe study screening."}, {3, "Methods\nWe did."}},
       {"Abstract@1", "Introduction@2", "Methods@3"}},
      {"a margin line number and a section number before it are allowed",
       {},
       1,
       {{1, "Title\n 12 2) background \r\nText"}},
       {"Abstract@1", "Background@1"}},
      {"an introduction past the first heading's page is not searched",
       {heading("Methods", 3)},
       1,
       {{2, "Nothing here"}, {4, "Introduction"}},
       {"Abstract@1", "Methods@3"}},
      {"without headings the window ends six pages after the abstract",
       {},
       2,
       {{1, "Introduction"}, {9, "Introduction"}},
       {"Abstract@2"}},
      {"the sixth page after the abstract is still searched",
       {},
       2,
       {{1, "Introduction"}, {8, "Background"}},
       {"Abstract@2", "Background@8"}},
      {"an introduction inside a sentence is no heading",
       {heading("Methods", 3)},
       1,
       {{2, "Introduction of the drug was slow"}},
       {"Abstract@1", "Methods@3"}},
      {"a detected background heading stops the fallback",
       {heading("Background and aims", 2)},
       1,
       {{1, "Introduction"}},
       {"Abstract@1", "Background and aims@2"}},
      {"so does a numbered one, whose own line the search would find again",
       {heading("1. Introduction", 2)},
       1,
       {{2, "1. Introduction"}},
       {"Abstract@1", "1. Introduction@2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Texts texts(c.pages);
    auto in = input_with(c.headings, c.abstract_page);
    // Clearing the text leaves no abstract, so the Structured Abstract heading keeps its own
    // label.
    if (c.without_abstract) in.abstract_text.clear();
    // Sections come out in page order, as Summary@4 after Introduction@2 shows.
    EXPECT_EQ(placed(structure::build_from(in, texts.get(), {})), c.expected);
  }
}

struct ReferencesCase {
  const char* name;
  std::vector<types::Section> headings;
  std::vector<bib::BibEntry> entries;
  std::optional<uint32_t> references_page;
  std::vector<std::pair<uint32_t, std::string>> pages;
  std::string locate;  // of the References section; "-" when there is none
  std::optional<types::Anchor> at;
};

// With a heading already naming the list, no References section is added. When entries exist and
// none does, one is added on the list page, or on the last section's page when that is unknown. A
// heading word printed on that page is quoted, with no box. Otherwise the first entry with a
// non-blank title is quoted by its first ten words and boxed only when the entry sits on that same
// page.
TEST(StructureBuildFrom, ReferencesQuoteTheirHeadingWordElseTheFirstTitleBoxedOnItsEntry) {
  const bib::Place on6{6, 0.1f, 0.3f, 0.8f, 0.05f};
  const bib::Place on5{5, 0.1f, 0.3f, 0.8f, 0.05f};
  const std::string title = "Deep learning for screening manuscripts before review by editors and referees";
  const std::vector<ReferencesCase> cases = {
      {"a heading that names the list is the entry",
       {heading("5. Reference list:", 6)}, {entry(title, on6)}, 6, {}, "-", std::nullopt},
      {"no entries, no section", {}, {}, std::nullopt, {}, "-", std::nullopt},
      {"the printed heading word is quoted and no box is taken from the entry",
       {}, {entry(title, on6)}, 6, {{6, "Text ends.\n  4. Bibliography \nSmith J."}}, "Bibliography", std::nullopt},
      {"else the first titled reference is quoted and boxed",
       {}, {entry("  ", on6), entry(title, on6)}, 6, {{6, "Smith J. Deep learning"}},
       "Deep learning for screening manuscripts before review by editors and", types::Anchor{0.1f, 0.3f, 0.8f, 0.05f}},
      {"an entry printed on another page gives no box",
       {}, {entry(title, on5)}, 6, {}, "Deep learning for screening manuscripts before review by editors and",
       std::nullopt},
      {"without a list page the last section's page is used",
       {heading("Methods", 2), heading("Discussion", 4)}, {entry(title, on6)}, std::nullopt,
       {{4, "References"}}, "References", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = input_with(c.headings);
    in.parsed.bibliography.entries = c.entries;
    in.parsed.references_page = c.references_page;
    const Texts texts(c.pages);
    const auto doc = structure::build_from(in, texts.get(), {});
    std::vector<const types::Section*> refs;
    for (const auto& s : doc.sections)
      if (s.label == "References") refs.push_back(&s);
    // A "-" means no section labelled References is expected.
    if (c.locate == "-") {
      EXPECT_TRUE(refs.empty());
      continue;
    }
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0]->locate, c.locate);
    // Without a list page the expected page is 4, the page of Discussion, the last heading.
    EXPECT_EQ(refs[0]->page, c.references_page.value_or(4));
    ASSERT_EQ(refs[0]->at.has_value(), c.at.has_value());
    if (c.at) {
      // Only the top of the box is compared.
      EXPECT_FLOAT_EQ(refs[0]->at->t, c.at->t);
    }
  }
}

// Statistical analysis, given on page 3, is printed on page 4, one away, and page 6, three away,
// and it moves to page 4. Data collection moves from page 5 to page 6, where it appears inside a
// sentence in lower case. Sampling frame keeps its page and box.
TEST(StructureBuildFrom, ASectionPrintedOneOrTwoPagesAwayMovesThereAndLosesItsBox) {
  const types::Anchor box{0.1f, 0.2f, 0.3f, 0.02f};
  const Texts texts({{1, "Title page"},
                     {2, "Abstract\nWe screened."},
                     {4, "Statistical analysis was planned."},
                     {6, "2.3 Statistical analysis\nSee also the data collection."},
                     {9, "Data collection\nForms."}});
  const auto in = input_with({heading("Statistical analysis", 3, box), heading("Data collection", 5, box),
                              heading("Sampling frame", 1, box)});
  const auto doc = structure::build_from(in, texts.get(), {});
  // The abstract stays on page 1 though the word Abstract is printed on page 2.
  EXPECT_EQ(placed(doc), (std::vector<std::string>{"Abstract@1", "Sampling frame@1", "Statistical analysis@4",
                                                   "Data collection@6"}));
  EXPECT_FALSE(doc.sections[2].at);  // moved by one page to the nearer of two pages
  EXPECT_TRUE(doc.sections[1].at);   // printed nowhere: stays
  // Data collection is printed one page off (page 6) as well as four pages off; the nearer wins.
  EXPECT_FALSE(doc.sections[3].at);
}

// Three pages is too far, so the section keeps page 3 and its box.
TEST(StructureBuildFrom, ASectionThreePagesFromItsPrintedLabelStaysAndTheAbstractKeepsItsPage) {
  const types::Anchor box{0.1f, 0.2f, 0.3f, 0.02f};
  const Texts texts({{1, "Title page"}, {2, "Abstract\nWe screened."}, {6, "Statistical analysis"}});
  const auto doc = structure::build_from(input_with({heading("Statistical analysis", 3, box)}), texts.get(), {});
  EXPECT_EQ(placed(doc), (std::vector<std::string>{"Abstract@1", "Statistical analysis@3"}));
  EXPECT_TRUE(doc.sections[1].at);
}

// The label, the lines of page 3, and the row expected to give the box, if any.
struct BoxCase {
  const char* name;
  std::string label;
  test::LineTable lines;
  std::optional<size_t> boxed_on;  // the row that gives the box
};

// The page texts are empty, so only the line table can box the heading. A line's key drops leading
// numbering such as 2.1. (a). A box comes only when exactly one line of the page starts with the
// label, or, for a label longer than its line, when a key of twelve bytes or more starts the
// label. Labels under four characters are never searched.
TEST(StructureBuildFrom, ASectionIsBoxedOnTheOnlyLineOfItsPageThatStartsWithIt) {
  const std::vector<BoxCase> cases = {
      {"numbering words are not part of the line's key",
       "Study design",
       {{"Body text that runs along the page.", 0.1f, 0.1f, 0.9f, 0.012f},
        {"2.1. (a) Study design and setting", 0.1f, 0.2f, 0.6f, 0.014f}},
       1},
      {"a second line starting the same gives no box",
       "Study design",
       {{"2.1 Study design", 0.1f, 0.1f, 0.4f, 0.014f}, {"Study design was open.", 0.1f, 0.3f, 0.6f, 0.012f}},
       std::nullopt},
      {"a label longer than its line fits a line key of twelve bytes or more",
       "Results of the randomised controlled trial",
       {{"III. Results of the randomised", 0.1f, 0.1f, 0.6f, 0.014f}},
       0},
      {"a line key under twelve bytes does not",
       "Methods and materials",
       {{"Methods", 0.1f, 0.1f, 0.3f, 0.014f}},
       std::nullopt},
      {"a key under four characters is not searched", "Aim", {{"Aim", 0.1f, 0.1f, 0.3f, 0.014f}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TablePages pages{{3, c.lines}};
    const auto doc = structure::build_from(input_with({heading(c.label, 3)}), {}, pages.runs());
    // The Abstract comes first, then the heading under test.
    ASSERT_EQ(doc.sections.size(), 2u);
    const auto& at = doc.sections[1].at;
    ASSERT_EQ(at.has_value(), c.boxed_on.has_value());
    if (!at) continue;
    const auto& row = c.lines[*c.boxed_on];
    // The box takes x0 as its left, y as its top, x1 minus x0 as its width and the row's height.
    EXPECT_FLOAT_EQ(at->l, row.x0);
    EXPECT_FLOAT_EQ(at->t, row.y);
    EXPECT_NEAR(at->w, row.x1 - row.x0, 1e-6);
    EXPECT_FLOAT_EQ(at->h, row.h);
  }
}

}  // namespace
