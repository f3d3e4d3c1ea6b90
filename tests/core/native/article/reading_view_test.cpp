// The reading view's text flow on hand-built pages: one run per line, a line pitch of
// 0.016, body lines from x 0.1 to 0.9.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "env_var.h"
#include "line_table.h"
#include "native/article/article.h"
#include "native/article/text_flow.h"
#include "page_texts.h"

namespace {

using namespace vantorel;
using article::Article;
using test::LineTable;

using Strings = std::vector<std::string>;

// All vertical spacing is in multiples of this pitch; a Row gap of 2 leaves about one empty line,
// and 0.9 sets a line slightly tighter than the body.
constexpr float kPitch = 0.016f;

// A printed line; with its defaults it is a full-measure body line one pitch below the row before
// it.
struct Row {
  std::string text;
  float gap = 1;  // in pitches below the row before
  // Narrowing x1 makes a short last line, and raising x0 indents the line.
  float x0 = 0.1f, x1 = 0.9f;
};

// A body line of nine words, open at its end unless `end` closes it; its letters tell
// it from every other such line, so that none reads as a running line.
std::string line(int i, const std::string& end = "") {
  std::string tag;
  // The tag is built in base 26 with the lowest digit first, and the empty check makes 0 give "a"
  // rather than nothing. For example, 26 gives "ab" and 27 gives "bb".
  for (int n = i; tag.empty() || n > 0; n /= 26) tag += static_cast<char>('a' + n % 26);
  return "line " + tag + " of the running text goes on here" + end;
}

// Lines from..to joined as the flow joins them.
std::string joined(int from, int to, const std::string& last_end = "") {
  std::string out;
  // Lines are joined by single spaces, and only the last line gets last_end. For example,
  // joined(1, 2, ".") is line(1) + " " + line(2, ".").
  for (int i = from; i <= to; ++i) out += (i > from ? " " : "") + line(i, i == to ? last_end : "");
  return out;
}

// Builds the same lines as joined with the default gap and width, so body_rows(a, b, end) is
// printed as joined(a, b, end) should read.
std::vector<Row> body_rows(int from, int to, const std::string& last_end = "") {
  std::vector<Row> out;
  for (int i = from; i <= to; ++i) out.push_back({line(i, i == to ? last_end : "")});
  return out;
}

LineTable rows(const std::vector<Row>& list, float top = 0.08f) {
  LineTable out;
  // The first row sits at top whatever its gap, and each later row moves down by gap * kPitch. For
  // example, from 0.08 a row with gap 2 sits at 0.112. Every row is 0.011 high.
  float y = top;
  for (const Row& r : list) {
    if (!out.empty()) y += r.gap * kPitch;
    out.push_back({r.text, r.x0, y, r.x1, 0.011f});
  }
  return out;
}

// Takes the left side by value so that a temporary row list can be extended and returned.
std::vector<Row> operator+(std::vector<Row> a, const std::vector<Row>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Keeps the runs, the page texts and the structure input side by side, so each test can build the
// article from all three at once.
struct Doc {
  test::TablePages pages;
  test::PageTexts texts;
  structure::StructureInput input;

  // The page's runs, and its text as the lines joined by line feeds.
  void add(uint32_t page, const LineTable& table) {
    // The page text is every line followed by a line feed, so it holds the same lines as the runs;
    // pages are stored in the order add is called.
    std::string text;
    for (const auto& r : table) text += r.text + "\n";
    texts.pages.emplace_back(page, text);
    pages.add(page, table);
  }
  void heading(std::string label, uint32_t page) {
    // Only the label and page are given, and every location field stays empty, so the builder must
    // find the heading among the printed lines. A label printed nowhere, like "9 Printed nowhere"
    // below, yields no section.
    input.headings.push_back({.label = std::move(label), .page = page, .at = {}, .also = {}, .confidence = 0.9f,
                              .level = 1, .locate = {}, .imrad = {}});
  }
  // Being const, build can run again after the input changes; the tests rebuild one Doc with the
  // abstract cleared and with different debug settings.
  Article build() const { return native::article::build_inner(input, texts.texts(), pages.runs()); }
};

Strings heads_of(const Article& a) {
  Strings out;
  for (const auto& s : a.sections) out.push_back(s.head);
  return out;
}

Strings all_paragraphs(const Article& a) {
  Strings out;
  for (const auto& s : a.sections) out.insert(out.end(), s.paragraphs.begin(), s.paragraphs.end());
  return out;
}

// Searches all sections' paragraphs by substring; abstract paragraphs and front matter are not
// searched.
bool any_paragraph_holds(const Article& a, const std::string& text) {
  return std::ranges::any_of(all_paragraphs(a), [&](const std::string& p) { return p.contains(text); });
}

TEST(ReadingView, SectionsFollowTheLocatedHeadingsAndBreakIntoParagraphs) {
  Doc doc;
  doc.add(1, rows(std::vector<Row>{{"A Study of Walking and Sleep"}, {"1 Introduction", 2}} + body_rows(1, 3) +
                     std::vector<Row>{{line(4) + ".", 1, 0.1f, 0.5f},  // a short last line
                                      {line(5)},
                                      {line(6) + ".", 1, 0.13f},  // indented
                                      {line(7) + ".", 2},         // after a gap
                                      {"Two words.", 2},
                                      {"2 Methods", 2},
                                      {line(8) + "."}}));
  doc.heading("1 Introduction", 1);
  doc.heading("2 Methods", 1);
  doc.heading("9 Printed nowhere", 1);
  const Article a = doc.build();
  ASSERT_EQ(heads_of(a), (Strings{"1 Introduction", "2 Methods"}));
  EXPECT_EQ(a.sections[0].paragraphs,
            (Strings{joined(1, 4, "."), line(5), line(6) + ".", line(7) + "."}));
  EXPECT_EQ(a.sections[1].paragraphs, (Strings{line(8) + "."}));
  EXPECT_FALSE(any_paragraph_holds(a, "A Study"));  // before the first heading
  // Five paragraphs: the four in the first section and the one under "2 Methods".
  EXPECT_EQ(a.typesetting.paragraphs, 5u);          // "Two words." is not one
  EXPECT_EQ(a.typesetting.lines_joined, 9u);
  EXPECT_TRUE(a.display_items.empty());
  EXPECT_TRUE(a.citations.empty());
}

TEST(ReadingView, WrappedHeadingIsLocatedAtItsFirstLine) {
  Doc doc;
  // The first "3.1" line is followed by text that does not complete the label, so the heading is
  // found at the second copy, and the two lines before it are dropped together with everything
  // above the first heading.
  doc.add(2, rows(std::vector<Row>{{"3.1 Secondary outcomes and"},  // a prefix the next line does not complete
                                      {"other events of the trial period"},
                                      {"3.1 Secondary outcomes and", 2},
                                      {"adverse events"}} +
                     body_rows(1, 2, ".")));
  doc.heading("3.1 Secondary outcomes and adverse events", 2);
  const Article a = doc.build();
  ASSERT_EQ(heads_of(a), (Strings{"3.1 Secondary outcomes and adverse events"}));
  EXPECT_EQ(a.sections[0].paragraphs, (Strings{joined(1, 2, ".")}));
}

TEST(ReadingView, LineEndHyphensAreHealed) {
  struct Case {
    const char* first;
    const char* second;
    const char* paragraph;
    uint32_t healed;
  };
  // Traced from the expectations: "mod-" before a lowercase word keeps its hyphen, joins without a
  // space and counts as healed. The \x02 byte before a lowercase word vanishes and the words join.
  // Before a capital the byte is dropped and a space is kept, yet it still counts. "well-" before
  // a capital stays as printed and is not counted.
  const Case cases[] = {
      {"we saw the mod-", "ern ways of it.", "we saw the mod-ern ways of it.", 1},
      {"we saw the inter\x02", "national ways of it.", "we saw the international ways of it.", 1},
      {"we saw the inter\x02", "National ways of it.", "we saw the inter National ways of it.", 1},
      {"we saw the well-", "Known ways of it.", "we saw the well- Known ways of it.", 0},
  };
  for (const Case& c : cases) {
    Doc doc;
    doc.add(1, rows({{"1 Methods"}, {c.first}, {c.second}}));
    doc.heading("1 Methods", 1);
    const Article a = doc.build();
    EXPECT_EQ(all_paragraphs(a), (Strings{c.paragraph})) << c.first;
    EXPECT_EQ(a.typesetting.hyphens_healed, c.healed) << c.first;
  }
}

TEST(ReadingView, CaptionsCellsAndSetAsideLinesStayOutOfTheText) {
  Doc doc;
  const LineTable page = rows(std::vector<Row>{{"2 Results"}} + body_rows(1, 6, " as") +
                              std::vector<Row>{{"Figure 2 (top) shows the flow."},  // continues the sentence above
                                               {"Figure 1. Flow of participants through the trial", 2},
                                               {"and the numbers analysed", 0.9f},
                                               {line(7), 2},
                                               {"12.5 (3.1) 14.2 (2.8) 0.04"},  // a table cell
                                               {line(8)},
                                               {"panel text set aside"},
                                               {"12 of 40 (30%) and 15 of 38 (39%)."},  // kept as prose
                                               {line(9) + "."}});
  doc.add(1, page);
  doc.heading("2 Results", 1);
  // The panel text is passed as a display line and is removed. The counts line is passed as
  // number-heavy, yet it stays in the text, while the unflagged cell row 11 is still dropped.
  doc.input.display_lines.push_back({1, page[13].y, page[13].x0});
  doc.input.number_heavy_lines.push_back({1, page[14].y, page[14].x0});
  const Article a = doc.build();
  EXPECT_EQ(all_paragraphs(a), (Strings{joined(1, 6, " as") + " Figure 2 (top) shows the flow.",
                                        joined(7, 8) + " 12 of 40 (30%) and 15 of 38 (39%). " + line(9) + "."}));
  EXPECT_EQ(a.typesetting.caption_lines, 2u);
  EXPECT_EQ(a.typesetting.cell_lines, 2u);
}

TEST(ReadingView, ACaptionEndsAtAPageWithoutText) {
  // A caption at the foot of page 1 whose last line ends in a stray subscript, then a page a
  // sideways table fills (no upright line): the text page 3 goes on with is body text.
  Doc doc;
  doc.add(1, rows(std::vector<Row>{{"2 Results"}} + body_rows(1, 6) +
                  std::vector<Row>{{"Figure 1. Flow of participants through the trial", 2},
                                   {"and the numbers analysed in (b). c", 0.9f}}));
  doc.add(2, {});
  doc.add(3, rows(body_rows(7, 9, ".")));
  doc.heading("2 Results", 1);
  const Article a = doc.build();
  EXPECT_EQ(all_paragraphs(a), (Strings{joined(1, 9, ".")}));
  EXPECT_EQ(a.typesetting.caption_lines, 2u);
}

TEST(ReadingView, ArticleEndsAtBackMatterAfterTheBodyOrAtASecondAbstract) {
  const std::vector<Row> long_body = body_rows(1, 25, ".");  // 225 words
  const std::vector<Row> short_body = body_rows(1, 10, ".");
  // "Appendix" is never passed as a heading, so only back-matter detection can end the text there.
  const std::vector<Row> after = {{"Appendix", 2}, {line(90) + "."}};
  struct Case {
    const char* name;
    std::vector<Row> rows;
    bool later_heading;
    bool ended;
  };
  const Case cases[] = {
      {"after 200 words", long_body + after, false, true},
      {"before 200 words", short_body + after, false, false},
      {"before a later body heading", long_body + after + std::vector<Row>{{"4 Discussion", 2}, {line(91) + ".", 1}},
       true, false},
  };
  for (const Case& c : cases) {
    Doc doc;
    doc.add(1, rows(std::vector<Row>{{"1 Introduction"}} + c.rows, 0.05f));
    doc.heading("1 Introduction", 1);
    if (c.later_heading) doc.heading("4 Discussion", 1);
    const Article a = doc.build();
    EXPECT_EQ(any_paragraph_holds(a, line(90)), !c.ended) << c.name;
    EXPECT_EQ(any_paragraph_holds(a, "Appendix"), !c.ended) << c.name;
  }

  // A second "Abstract" two pages after the first abstract page is a second manuscript.
  for (uint32_t second : {2u, 3u}) {
    Doc doc;
    doc.add(1, rows({{"Abstract"}, {"1 Introduction", 2}, {line(1) + "."}}));
    // The page that is not `second` holds only line(4), so line(3) is read only when the second
    // "ABSTRACT" sits on page 2.
    for (uint32_t p = 2; p <= 3; ++p)
      doc.add(p, p == second ? rows({{line(2) + "."}, {"ABSTRACT", 2}, {line(3) + ".", 2}}) : rows({{line(4) + "."}}));
    doc.heading("1 Introduction", 1);
    EXPECT_EQ(any_paragraph_holds(doc.build(), line(3)), second == 2) << "second abstract on page " << second;
  }
}

TEST(ReadingView, ReadingStopsAtTheReferenceList) {
  const LineTable page2 = rows({{line(2) + "."}, {"References", 2}, {"1. Alder P. Sleep in later life. 2019."}});
  struct Case {
    const char* name;
    // The captureless lambdas below convert to this pointer; entry_top lets a case place the first
    // bibliography entry at the entry line of page 2.
    void (*set)(structure::StructureInput&, float entry_top);
    bool page2_read, entry_read;
  };
  // Expected: with the first entry placed, reading stops at the entry, so line(2) is kept and the
  // entry is not. With only the reference page given, page 2 is read in full. With neither,
  // line(2) is lost as well. Page 3 is never read.
  const Case cases[] = {
      {"first entry placed", [](structure::StructureInput& in, float top) {
         in.parsed.bibliography.entries.push_back({});
         in.parsed.bibliography.entries[0].position = bib::Place{2, 0.1f, top, 0.8f, 0.01f};
       }, true, false},
      {"reference page only", [](structure::StructureInput& in, float) { in.parsed.references_page = 3; }, true, true},
      {"heading in the page text", [](structure::StructureInput&, float) {}, false, false},
  };
  for (const Case& c : cases) {
    Doc doc;
    doc.add(1, rows({{"1 Introduction"}, {line(1) + "."}}));
    doc.add(2, page2);
    doc.add(3, rows({{line(3) + "."}}));
    doc.heading("1 Introduction", 1);
    c.set(doc.input, page2.back().y);
    const Article a = doc.build();
    EXPECT_TRUE(any_paragraph_holds(a, line(1))) << c.name;
    EXPECT_EQ(any_paragraph_holds(a, line(2)), c.page2_read) << c.name;
    EXPECT_EQ(any_paragraph_holds(a, "Alder"), c.entry_read) << c.name;
    EXPECT_FALSE(any_paragraph_holds(a, line(3))) << c.name;
  }
}

TEST(ReadingView, LeftColumnBelowAReferenceListStartingOnTheRightIsRead) {
  // The left column runs to the foot of the page; the list starts halfway down the right one.
  LineTable page = {{"4 Discussion", 0.08f, 0.08f, 0.3f, 0.011f}};
  // Index 0 is the heading, 1 to 14 are the left column and 15 to 28 are the right column: six
  // body lines, then "References" at index 21, then entries from index 22.
  for (int i = 0; i < 14; ++i)
    page.push_back({line(i), 0.08f, 0.1f + kPitch * static_cast<float>(i), 0.46f, 0.011f});
  for (int i = 0; i < 14; ++i) {
    const std::string text = i < 6 ? line(40 + i) : i == 6 ? "References" : "[" + std::to_string(i) + "] Alder P. Sleep in later life.";
    page.push_back({text, 0.54f, 0.1f + kPitch * static_cast<float>(i), 0.93f, 0.011f});
  }
  Doc doc;
  doc.add(4, page);
  doc.heading("4 Discussion", 4);
  doc.input.parsed.bibliography.entries.push_back({});
  // The entry's top is page[22].y = 0.1 + 7 * 0.016 = 0.212, while left-column line(13) lies at
  // 0.308. Reading must therefore stop by column and not by height alone.
  doc.input.parsed.bibliography.entries[0].position = bib::Place{4, 0.54f, page[22].y, 0.39f, 0.011f};
  const Article a = doc.build();
  EXPECT_TRUE(any_paragraph_holds(a, line(13)));  // left column, below the first entry's top
  EXPECT_TRUE(any_paragraph_holds(a, line(45)));  // right column, above it
  EXPECT_FALSE(any_paragraph_holds(a, "Alder"));
}

// The three abstract_rows lines joined by spaces equal this text, so the printed abstract can be
// matched with the given one.
const char kAbstract[] =
    "Walking is cheap and safe for older adults living at home. We followed 240 adults for eight weeks and "
    "recorded their steps and their sleep with wrist monitors. Daily walkers slept twenty minutes longer at "
    "night and woke less often than the others.";

// The abstract as printed, one sentence a line.
std::vector<Row> abstract_rows() {
  return {{"Walking is cheap and safe for older adults living at home. We followed 240 adults for eight weeks and"},
          {"recorded their steps and their sleep with wrist monitors. Daily walkers slept twenty minutes longer at"},
          {"night and woke less often than the others."}};
}

TEST(ReadingView, AbstractSummaryAndJournalInformationLeaveTheBody) {
  Doc doc;
  doc.input.abstract_text = kAbstract;
  doc.add(1, rows(std::vector<Row>{{"Abstract"}} + abstract_rows() +
                     std::vector<Row>{{"Plain language summary: older people who walked every day slept longer at night and "
                                       "felt rested. \xc2\xa9 2023 Invented Press. All rights reserved.",
                                       1, 0.13f},  // each paragraph indented
                                      {"Received 3 March 2023; accepted 9 June 2023.", 1, 0.13f},
                                      {"Copyright \xc2\xa9 2023 The Authors, under an invented licence.", 1, 0.13f}}));
  doc.add(2, rows(std::vector<Row>{{"1 Introduction"}} + body_rows(1, 2, ".")));
  // Page 3 exists only as page text, without runs; its "Key points" block still reaches the front
  // matter.
  doc.texts.pages.emplace_back(3, "Key points\n* A point made after the abstract\n");
  doc.heading("Abstract", 1);
  doc.heading("1 Introduction", 2);
  const Article a = doc.build();
  EXPECT_EQ(a.abstract_paragraphs, (Strings{kAbstract}));
  EXPECT_EQ(heads_of(a), (Strings{"1 Introduction"}));
  ASSERT_EQ(a.front_matter.size(), 3u);
  EXPECT_EQ(a.front_matter[0].head, "Plain language summary");
  EXPECT_EQ(a.front_matter[0].paragraphs, (Strings{"older people who walked every day slept longer at night and felt rested."}));
  EXPECT_FALSE(a.front_matter[0].before_abstract);
  EXPECT_EQ(a.front_matter[1].head, "Key points");
  EXPECT_EQ(a.front_matter[2].head, "Article information");
  EXPECT_EQ(a.front_matter[2].paragraphs, (Strings{"Received 3 March 2023; accepted 9 June 2023.",
                                                    "Copyright \xc2\xa9 2023 The Authors, under an invented licence."}));
}

TEST(ReadingView, UnheadedIntroductionAfterTheAbstract) {
  // Seventeen nine-word lines plus "The" give 154 words; "too short" keeps only 15 lines.
  std::vector<Row> intro = body_rows(1, 17, ".");  // 153 words
  intro[0].text = "The " + intro[0].text;
  struct Case {
    const char* name;
    std::vector<Row> after;
    bool intro_heading;
    bool moved;
  };
  const Case cases[] = {
      {"moved", intro, false, true},
      {"an introduction heading elsewhere", intro, true, false},
      {"too short", std::vector<Row>(intro.begin(), intro.begin() + 15), false, false},
  };
  for (const Case& c : cases) {
    Doc doc;
    doc.input.abstract_text = kAbstract;
    std::vector<Row> after = c.after;
    // A gap of two pitches separates the introduction from the keywords line.
    after.front().gap = 2;
    const std::vector<Row> page1 = std::vector<Row>{{"Abstract"}} + abstract_rows() +
                                   std::vector<Row>{{"Keywords: walking; sleep; older adults", 2}} + after;
    doc.add(1, rows(page1, 0.05f));
    doc.add(2, rows(std::vector<Row>{{"2 Methods"}, {"Background of the methods"}} + body_rows(30, 31, ".")));
    doc.heading("Abstract", 1);
    doc.heading("2 Methods", 2);
    if (c.intro_heading) doc.heading("Background of the methods", 2);
    const Article a = doc.build();
    // The unheaded text gets its own "Introduction" section only when it is long enough and no
    // introduction-like heading is located elsewhere; otherwise it stays in the Abstract section
    // next to the keywords line.
    const Strings want_heads = c.moved ? Strings{"Abstract", "Introduction", "2 Methods"}
                                       : c.intro_heading ? Strings{"Abstract", "2 Methods", "Background of the methods"}
                                                         : Strings{"Abstract", "2 Methods"};
    EXPECT_EQ(heads_of(a), want_heads) << c.name;
    EXPECT_EQ(a.sections[0].paragraphs.front(), "Keywords: walking; sleep; older adults") << c.name;
    EXPECT_EQ(a.sections[0].paragraphs.size(), c.moved ? 1u : 2u) << c.name;
  }
}

TEST(ReadingView, AbstractRepeatsLeaveOnlyAbstractSections) {
  const std::string abstract = std::string(kAbstract) + " A daily walk may help them sleep better at home.";
  Doc doc;
  doc.input.abstract_text = abstract;  // 44 words, its end printed nowhere, so the abstract never closes
  doc.add(1, rows(std::vector<Row>{{"Summary:"}} + abstract_rows() +
                     std::vector<Row>{{"1 Introduction", 2}} + abstract_rows()));
  doc.heading("Summary:", 1);
  doc.heading("1 Introduction", 1);
  const Article a = doc.build();
  ASSERT_EQ(heads_of(a), (Strings{"1 Introduction"}));
  EXPECT_EQ(a.sections[0].paragraphs.size(), 1u);
}

TEST(ReadingView, TextBeforeTheFirstHeading) {
  // Without a located heading the text starts at once when there is an abstract.
  Doc no_heads;
  no_heads.input.abstract_text = kAbstract;
  no_heads.add(1, rows(std::vector<Row>{{"Walking and sleep in older age"}} + body_rows(1, 2, ".")));
  no_heads.heading("1 Introduction", 1);  // printed nowhere
  Article a = no_heads.build();
  // With an abstract but no printed heading, one untitled section starts at the first line, and
  // the title line joins the body paragraph.
  ASSERT_EQ(heads_of(a), (Strings{""}));
  EXPECT_EQ(a.sections[0].paragraphs, (Strings{"Walking and sleep in older age " + joined(1, 2, ".")}));
  // Nothing starts it without an abstract.
  no_heads.input.abstract_text.clear();
  // Without abstract text and without a printed heading, nothing is read.
  EXPECT_TRUE(no_heads.build().sections.empty());

  // After the abstract's last line and before the first heading: journal information
  // joins the front matter, anything else opens an untitled section.
  for (const bool journal : {true, false}) {
    Doc doc;
    doc.input.abstract_text = kAbstract;
    doc.add(1, rows(std::vector<Row>{{"A title line"}} + abstract_rows() +
                       std::vector<Row>{{journal ? "Received 3 March 2023; accepted 9 June 2023." : line(1) + ".", 2},
                                        {"1 Introduction", 2}} +
                       body_rows(2, 3, ".")));
    doc.heading("1 Introduction", 1);
    a = doc.build();
    EXPECT_EQ(heads_of(a), (journal ? Strings{"1 Introduction"} : Strings{"", "1 Introduction"})) << journal;
    EXPECT_EQ(a.front_matter.size(), journal ? 1u : 0u) << journal;
    EXPECT_FALSE(any_paragraph_holds(a, "Walking is cheap")) << journal;
  }
}

TEST(ReadingView, PageCountsOfColumnsFurnitureAndRunningLines) {
  Doc doc;
  for (uint32_t p = 1; p <= 3; ++p) {
    // Each page carries a running head near the top and its number near the foot, and page 2 alone
    // has two columns of twelve lines.
    LineTable page = {{"Running head: walking and sleep", 0.1f, 0.03f, 0.6f, 0.01f}};
    if (p == 2) {
      for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 12; ++i)
          page.push_back({line(i), side ? 0.54f : 0.08f, 0.1f + 0.016f * static_cast<float>(i), side ? 0.93f : 0.46f,
                          0.011f});
    } else {
      page.push_back({p == 1 ? "1 Introduction" : line(50) + ".", 0.1f, 0.1f, 0.9f, 0.011f});
    }
    page.push_back({std::to_string(p), 0.5f, 0.95f, 0.52f, 0.01f});
    doc.add(p, page);
  }
  doc.heading("1 Introduction", 1);
  const Article a = doc.build();
  EXPECT_EQ(a.typesetting.columned_pages, 1u);
  // Three pages with two furniture lines each give six: the running heads and the page numbers.
  EXPECT_EQ(a.typesetting.furniture_lines, 6u);
  EXPECT_FALSE(any_paragraph_holds(a, "Running head"));
}

TEST(ReadingView, GraphicalAbstractTakesThePictureOnlyOverArtwork) {
  const LineTable page = {{"Graphical abstract", 0.1f, 0.1f, 0.4f, 0.02f},
                          {"Abstract", 0.1f, 0.4f, 0.3f, 0.02f},
                          {line(1) + ".", 0.1f, 0.43f, 0.9f, 0.011f}};
  for (const bool drawn : {true, false}) {
    Doc doc;
    doc.add(1, page);
    // A page with 30 drawn paths produces the graphical abstract block and one with 29 does not;
    // the abstract text below it never goes into the block.
    doc.input.artwork.push_back({1, pdf::Artwork{.regions = {}, .marks = {}, .image_area = 0, .paths = drawn ? 30u : 29u}});
    const Article a = doc.build();
    ASSERT_EQ(a.front_matter.size(), drawn ? 1u : 0u);
    if (!drawn) continue;
    const auto& block = a.front_matter[0];
    EXPECT_TRUE(block.paragraphs.empty() && block.items.empty());
    ASSERT_TRUE(block.figure);
    EXPECT_EQ(block.figure->page, 1u);
    // The region starts 0.004 below the head's bottom (0.1 + 0.02 + 0.004 = 0.124) and ends 0.008
    // above the "Abstract" head, so h is 0.268.
    EXPECT_FLOAT_EQ(block.figure->t, 0.124f);
    EXPECT_FLOAT_EQ(block.figure->h, 0.4f - 0.008f - 0.124f);
  }
}

TEST(ReadingView, DebugSwitchNamesOnePage) {
  const std::pair<const char*, std::optional<uint32_t>> values[] = {
      {"3", 3}, {"+3", 3}, {"3a", std::nullopt}, {"-3", std::nullopt}, {"", std::nullopt}, {"99999999999", std::nullopt}};
  for (const auto& [value, page] : values) EXPECT_EQ(native::article::debug_page_of(value), page) << value;
  EXPECT_EQ(native::article::debug_page_of(std::nullopt), std::nullopt);

  Doc doc;
  doc.add(1, rows({{"1 Introduction"}, {line(1)}}));
  for (uint32_t p = 2; p <= 4; ++p) doc.add(p, rows({{line(static_cast<int>(p))}}));
  doc.heading("1 Introduction", 1);
  // Only "+3" turns debugging on, and then only page 3 is printed; the rejected values leave
  // stderr entirely empty.
  for (const char* value : {"+3", "3a", "-3"}) {
    test::EnvVar debug("ARTICLE_DEBUG", value);
    testing::internal::CaptureStderr();
    (void)doc.build();
    const std::string out = testing::internal::GetCapturedStderr();
    const bool on = std::string_view(value) == "+3";
    EXPECT_EQ(out.contains("  p3 t="), on) << value;
    EXPECT_FALSE(out.contains("  p2 t=") || out.contains("  p4 t=")) << value;
    if (!on) {
      EXPECT_EQ(out, "") << value;
    }
  }
}

}  // namespace
