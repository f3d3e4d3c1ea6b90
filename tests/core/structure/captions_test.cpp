// Figure, table and supplementary sections from the caption lines of the page texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/pages.h"
#include "page_texts.h"
#include "pdf/signals.h"
#include "structure/captions.h"
#include "structure/structure.h"

namespace {

using namespace vantorel;

using Pages = test::PageTexts;

Pages numbered(std::vector<std::string> texts) {
  Pages p;
  for (size_t i = 0; i < texts.size(); ++i) p.pages.emplace_back(static_cast<uint32_t>(i + 1), std::move(texts[i]));
  return p;
}

std::vector<types::Section> sections_of(const structure::StructureInput& input, const Pages& pages) {
  return structure::build_from(input, pages.texts(), {}).sections;
}

std::optional<types::Section> section(const std::vector<types::Section>& sections, std::string_view label) {
  const auto it = std::ranges::find(sections, label, &types::Section::label);
  return it == sections.end() ? std::nullopt : std::optional(*it);
}

pdf::Artwork artwork(float image_area, uint32_t paths) {
  pdf::Artwork a;
  a.image_area = image_area;
  a.paths = paths;
  return a;
}

TEST(StructureSameCaption, GoldenTable) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Figure 2. Survival of treated mice", "Figure 2. Survival of treated mice", true},
      // Only the first sentence counts, whatever the label's spelling.
      {"Figure 2. Survival of treated mice. Panel A shows males.", "Fig. 2: Survival of treated mice. Both sexes.",
       true},
      {"Figure 2. Survival of treated mice", "Figure 2. Weight of the control animals", false},
      // A bare label has nothing to disagree with.
      {"Figure 2.", "Figure 2. Weight of the control animals", true},
      // A stop in the first eight bytes is a panel letter: the text stays whole.
      {"Fig. 1. A. Dose response in liver", "Fig. 1. A. Dose response in kidney", false},
      // A colon from the eighth byte on ends the first part.
      {"Table 2: Adverse events: grade 3", "Table 2: Adverse events: all grades", true},
      // The first 24 characters of the shorter key decide.
      {"Table 1. Baseline characteristics of the study population",
       "Table 1. Baseline characteristics of the study participants", true},
      {"Table 1. Baseline data by group", "Table 1. Baseline characteristics by group", false},
      // Words of digits only drop out of the key.
      {"Figure 3. Results from 2019 cohort", "Figure 3. Results from 2020 cohort", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(structure::same_caption(c.a, c.b), c.same) << c.a << " | " << c.b;
    EXPECT_EQ(structure::same_caption(c.b, c.a), c.same) << c.b << " | " << c.a;
  }
}

TEST(StructureBuildFromCaptions, ACaptionPrintedTwiceIsPlacedByItsArtworkPage) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, pdf::Artwork>> artwork;
    uint32_t page;
    uint32_t other;
  };
  const Case cases[] = {
      {"large image on the later page", {{9, artwork(0.3f, 0)}}, 9, 5},
      {"image coverage at the bar on the earlier page", {{5, artwork(0.04f, 0)}}, 5, 9},
      {"30 paths on the earlier page", {{5, artwork(0, 30)}}, 5, 9},
      {"below both bars: the last caption", {{5, artwork(0.039f, 29)}}, 9, 5},
      {"only the first record of a page counts", {{5, artwork(0, 0)}, {5, artwork(0.5f, 0)}}, 9, 5},
  };
  Pages pages;
  pages.pages = {{5, "Results\nFigure 2. Survival of treated mice over ten weeks\n"},
                 {9, "Figure 2. Weight of the control animals\n"}};
  for (const auto& c : cases) {
    structure::StructureInput input;
    input.artwork = c.artwork;
    const auto s = section(sections_of(input, pages), "Figure 2");
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(s->page, c.page) << c.name;
    EXPECT_EQ(s->locate, c.page == 9 ? "Figure 2. Weight of the control animals"
                                     : "Figure 2. Survival of treated mice over ten weeks")
        << c.name;
    ASSERT_EQ(s->also.size(), 1u) << c.name;
    EXPECT_EQ(s->also[0].page, c.other) << c.name;
    EXPECT_FALSE(s->also[0].at) << c.name;
    EXPECT_TRUE(s->also[0].differs) << c.name;
  }
}

TEST(StructureBuildFromCaptions, TextsDifferingAfterTheFirstSentenceAreTheSameCaption) {
  const auto pages = numbered({"Figure 1. Tumour growth in treated mice. Bars show the mean.\n", "Discussion\n",
                               "Figure 1. Tumour growth in treated mice. Error bars give SD.\n"});
  const auto s = section(sections_of({}, pages), "Figure 1");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->page, 3u);
  ASSERT_EQ(s->also.size(), 1u);
  EXPECT_EQ(s->also[0].page, 1u);
  EXPECT_FALSE(s->also[0].differs);
}

TEST(StructureBuildFromCaptions, ALabelAloneIsACaptionUnlessProseRunsIntoIt) {
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    bool caption;
  };
  const Case cases[] = {
      {"after a line ending in a letter", {"The weight fell in all treated animals as shown in\nFig. 3.\n"}, false},
      {"after a semicolon", {"The weight fell in all treated animals;\nFig. 3.\n"}, false},
      {"after a comma", {"The weight fell in all treated animals,\nFig. 3.\n"}, false},
      {"after a full stop", {"The weight fell in all treated animals.\nFig. 3.\n"}, true},
      {"after a short line", {"Results in brief\nFig. 3.\n"}, true},
      {"after a margin number and three words", {"14 as shown in\nFig. 3.\n"}, true},
      {"page furniture skipped", {"The weight fell in all treated animals as shown in\n* * *\nFig. 3.\n"}, false},
      {"prose at the end of the previous page", {"The weight fell in all treated animals as shown in\n", "Fig. 3.\n"},
       false},
      {"first text of the document", {"\n  \nFig. 3.\n"}, true},
      {"a caption text after a prose line", {"The weight fell in all treated animals as shown in\nFigure 3: Survival curves\n"},
       true},
      {"a caption text on a prose line", {"Figure 3: Survival curves of all treated animals\n"}, true},
  };
  for (const auto& c : cases) {
    const auto s = section(sections_of({}, numbered(c.pages)), "Figure 3");
    EXPECT_EQ(s.has_value(), c.caption) << c.name;
  }
}

TEST(StructureBuildFromCaptions, LegendListsLoseToCaptionsElsewhereAndCarryOverAPage) {
  const auto read = [](std::string page_11) {
    Pages pages;
    pages.pages = {{2, "Figure 2. Body weight of all animals\n"},
                   {6, "Figure 1. Tumour growth in treated mice\n"},
                   {10, "Figure legends\nFigure 1. Tumour growth over time\n"},
                   {11, std::move(page_11)}};
    return sections_of({}, pages);
  };
  const auto continued = read("11\nFigure 2. Body weight of the animals\n");
  ASSERT_TRUE(section(continued, "Figure 1"));
  EXPECT_EQ(section(continued, "Figure 1")->page, 6u);
  EXPECT_EQ(section(continued, "Figure 1")->also[0].page, 10u);
  ASSERT_TRUE(section(continued, "Figure 2"));
  EXPECT_EQ(section(continued, "Figure 2")->page, 2u);

  // A page that opens with other text ends the list.
  const auto ended = read("Discussion of the results\nFigure 2. Body weight of the animals\n");
  ASSERT_TRUE(section(ended, "Figure 2"));
  EXPECT_EQ(section(ended, "Figure 2")->page, 11u);
}

TEST(StructureBuildFromCaptions, EntriesListFiguresThenTablesByNumberOnePerPage) {
  const auto pages = numbered({"Tab. 1. Doses given\n", "Figure 2. Weights\n",
                               "Figure 1. Growth\nsome text between\nFIGURE 1. Growth of the treated tumours\n"});
  const auto entries = structure::display_entries(pages.texts(), {});
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].label, "Figure 1");
  EXPECT_EQ(entries[0].caption, "FIGURE 1. Growth of the treated tumours");  // the later one on the page
  EXPECT_TRUE(entries[0].others.empty());
  EXPECT_EQ(entries[1].label, "Figure 2");
  EXPECT_EQ(entries[2].label, "Table 1");
  EXPECT_EQ(entries[2].caption, "Tab. 1. Doses given");
  EXPECT_EQ(entries[2].page, 1u);
}

TEST(StructureBuildFromCaptions, SupplementaryItemsGetTheirBoxAndFirstWords) {
  structure::StructureInput input;
  crosscheck::SupplementaryItem item;
  item.kind = "figure";
  item.label = "Figure S1";
  item.id = "S1";
  item.page = 7;
  item.caption = "Figure S1. Gating strategy for the sorted cell populations used in every experiment";
  item.l = 0.1f;
  item.t = 0.2f;
  item.w = 0.3f;
  item.h = 0.05f;
  auto again = item;  // the same label printed on a later page keeps the first box
  again.page = 12;
  again.t = 0.7f;
  input.supplementary = {item, again};
  const auto sections = sections_of(input, numbered({"Methods\n"}));
  EXPECT_EQ(std::ranges::count(sections, std::string("Figure S1"), &types::Section::label), 1);
  const auto s = section(sections, "Figure S1");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->page, 7u);
  EXPECT_EQ(s->locate, "Figure S1. Gating strategy for the sorted cell populations used");
  ASSERT_TRUE(s->at);
  EXPECT_FLOAT_EQ(s->at->l, 0.1f);
  EXPECT_FLOAT_EQ(s->at->t, 0.2f);
  EXPECT_FLOAT_EQ(s->at->w, 0.3f);
  EXPECT_FLOAT_EQ(s->at->h, 0.05f);
}

}  // namespace
