// The native reading of a whole manuscript and the structure record built from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "authors/em_cover.h"
#include "fixtures.h"
#include "inspect_tool.h"
#include "line_table.h"
#include "native/pages.h"
#include "native/structure.h"
#include "pdf/intake.h"
#include "pdf/signals.h"
#include "structure/structure.h"
#include "util/json.h"

namespace {

using namespace vantorel;

struct Read {
  std::vector<pdf::PageImage> images;
  pages::Runs runs;
  pages::Texts texts;
  pdf::HeadingSignals signals;
};

std::unique_ptr<Read> read_fixture(const std::string& name) {
  auto r = std::make_unique<Read>();
  const auto bytes = test::fixture_bytes(name);
  r->signals = pdf::heading_signals(bytes);
  auto images = pdf::rasterize_bytes_streaming(std::vector<uint8_t>(bytes), 60, 0.1f, {});
  if (!images) return nullptr;
  r->images = std::move(*images);
  r->runs = pages::runs_of(r->images);
  r->texts = pages::texts_of(r->images);
  return r;
}

TEST(StructureReadWith, TheTwoColumnArticleGivesItsReferencesAbstractBodyAndHeadings) {
  const auto r = read_fixture("article-2col.pdf");
  ASSERT_TRUE(r);
  const auto input = native::structure::read_with(r->texts, r->runs, &r->signals, std::nullopt);
  EXPECT_TRUE(input.text_layer);
  EXPECT_FALSE(input.abstract_override);
  EXPECT_EQ(input.parsed.bibliography.entries.size(), 12u);
  ASSERT_TRUE(input.parsed.references_page);
  EXPECT_EQ(*input.parsed.references_page, input.parsed.bibliography.entries.front().position->page);
  EXPECT_TRUE(input.parsed.bibliography.list_start);
  EXPECT_TRUE(input.parsed.bibliography.abstract_at);
  EXPECT_TRUE(input.parsed.bibliography.body_start);
  EXPECT_GT(input.abstract_words, 0u);
  EXPECT_GT(input.body_words, 0u);
  EXPECT_FALSE(input.headings.empty());
  EXPECT_FALSE(input.title.empty());
  EXPECT_EQ(input.captions.figures, std::vector<uint32_t>{1});
  EXPECT_EQ(input.captions.tables, std::vector<uint32_t>{1});
}

TEST(StructureReadWith, AnOverrideIsPassedOnAndNoSignalsGiveNoArtwork) {
  const auto r = read_fixture("article-2col.pdf");
  ASSERT_TRUE(r);
  const std::string override_text = "An abstract settled by the model reading, kept as given.";
  const auto input = native::structure::read_with(r->texts, r->runs, nullptr, override_text);
  EXPECT_TRUE(input.abstract_override);
  EXPECT_EQ(input.abstract_text, override_text);
  EXPECT_EQ(input.abstract_words, 10u);
  EXPECT_TRUE(input.artwork.empty());
  EXPECT_EQ(input.parsed.bibliography.entries.size(), 12u);
}

TEST(StructureReadWith, TheSecondCallWithAnOverrideRecomputesEveryField) {
  const auto r = read_fixture("article-2col.pdf");
  ASSERT_TRUE(r);
  const auto first = native::structure::read_with(r->texts, r->runs, &r->signals, std::nullopt);
  ASSERT_FALSE(first.abstract_text.empty());
  const auto second = native::structure::read_with(r->texts, r->runs, &r->signals, first.abstract_text);
  EXPECT_TRUE(second.abstract_override);
  auto before = structure::to_json(first), after = structure::to_json(second);
  before.erase("abstract_override");
  after.erase("abstract_override");
  EXPECT_EQ(util::dump(before), util::dump(after));
  EXPECT_FALSE(first.artwork.empty());
  EXPECT_EQ(pdf::to_json(first.artwork), pdf::to_json(r->signals.artwork));
}

// Page texts of the given word counts; runs are not needed to count them.
TEST(StructureReadWith, TheTextLayerNeedsTwoHundredWordsOverAllPages) {
  struct Case {
    std::vector<size_t> words;
    bool text_layer;
  };
  const std::vector<Case> cases = {{{199}, false}, {{200}, true}, {{150, 49}, false}, {{150, 50}, true}, {{}, false}};
  const char* separators[] = {" ", "\n", " \t "};
  for (const auto& c : cases) {
    std::vector<std::string> store;
    for (size_t n : c.words) {
      std::string text = "  ";
      for (size_t i = 0; i < n; ++i) text += "w" + std::to_string(i) + separators[i % 3];
      store.push_back(std::move(text));
    }
    pages::Texts texts;
    for (size_t i = 0; i < store.size(); ++i) texts.push_back({static_cast<uint32_t>(i + 1), store[i]});
    EXPECT_EQ(native::structure::read_with(texts, {}, nullptr, std::nullopt).text_layer, c.text_layer)
        << ::testing::PrintToString(c.words);
  }
}

const test::LineTable kTitlePage = {
    {"Evening light exposure and sleep in care homes", 0.1f, 0.10f, 0.9f, 0.03f},
    {"Bright evening light was given to residents of four homes, as cited in [1] and", 0.1f, 0.20f, 0.9f, 0.011f},
    {"shown in Figure 1, and their sleep was measured over twelve weeks of the trial.", 0.1f, 0.22f, 0.9f, 0.011f},
};

TEST(StructureReadWith, WithoutReferenceEntriesThereIsNoListStartNoMarkersAndNoReferencePage) {
  const test::TablePages doc{{1, kTitlePage}};
  const pages::Texts texts = {{1, "Bright evening light, as cited in [1] and shown in Figure 1."}};
  const auto input = native::structure::read_with(texts, doc.runs(), nullptr, std::nullopt);
  const auto& bib = input.parsed.bibliography;
  EXPECT_TRUE(bib.entries.empty());
  EXPECT_FALSE(bib.list_start);
  EXPECT_FALSE(bib.first_page);
  EXPECT_TRUE(bib.markers.empty());
  EXPECT_FALSE(input.parsed.references_page);
  EXPECT_TRUE(input.parsed.byline.keyed_affiliations.empty());
}

// A stand-in cover-sheet reader: a page text "COVER <title>" is a cover sheet with that title.
std::optional<em_cover::EmCover> cover_of(std::string_view text) {
  if (!text.starts_with("COVER ")) return std::nullopt;
  em_cover::EmCover cover;
  cover.title = std::string(text.substr(6));
  return cover;
}

TEST(StructureReadWith, ACoverSheetTitleNeedsTwoWordsOnPageOne) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, std::string>> texts;
    std::string title;
  };
  const std::string largest_type = "Evening light exposure and sleep in care homes";
  const std::vector<Case> cases = {
      {"two words", {{1, "COVER Light trial"}, {2, "body"}}, "Light trial"},
      {"one word", {{1, "COVER Light"}}, largest_type},
      {"no cover sheet", {{1, "Evening light"}}, largest_type},
      {"cover sheet on page 2 only", {{2, "COVER Light trial"}}, largest_type},
      {"the first text of page 1 is read", {{1, "plain"}, {1, "COVER Light trial"}}, largest_type},
  };
  const test::TablePages doc{{1, kTitlePage}};
  for (const auto& c : cases) {
    pages::Texts texts;
    for (const auto& [page, text] : c.texts) texts.push_back({page, text});
    EXPECT_EQ(native::structure::read_with(texts, doc.runs(), nullptr, std::nullopt, &cover_of).title, c.title)
        << c.name;
  }
}

TEST(StructureReadWith, ShortTextHasNoTextLayer) {
  const auto r = read_fixture("short-text.pdf");
  ASSERT_TRUE(r);
  EXPECT_FALSE(native::structure::read_with(r->texts, r->runs, &r->signals, std::nullopt).text_layer);
}

TEST(StructureReadWithInspect, PrintsTheInputAndTheRecordAsJson) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  const std::string pdf = test::fixture_path("article-2col.pdf");
  const auto input = test::run_inspect("--input " + pdf);
  ASSERT_EQ(input.status, 0) << input.text;
  const auto in = util::parse_json(input.text);
  ASSERT_TRUE(in) << input.text;
  EXPECT_EQ((*in)["source"], "native");
  EXPECT_EQ((*in)["parsed"]["bibliography"]["entries"].size(), 12u);

  const auto record = test::run_inspect("--structure " + pdf);
  ASSERT_EQ(record.status, 0) << record.text;
  const auto doc = util::parse_json(record.text);
  ASSERT_TRUE(doc) << record.text;
  EXPECT_EQ((*doc)["counts"]["references"], 12);
  EXPECT_EQ(std::ranges::count_if((*doc)["sections"], [](const Json& s) { return s["label"] == "References"; }), 1);
  EXPECT_NE(test::run_inspect("--structure").status, 0);
}

TEST(StructureBuildFrom, TheTwoColumnArticleCountsAndOpensItsSectionsWithTheAbstract) {
  const auto r = read_fixture("article-2col.pdf");
  ASSERT_TRUE(r);
  const auto input = native::structure::read_with(r->texts, r->runs, &r->signals, std::nullopt);
  const auto doc = structure::build_from(input, r->texts, r->runs);
  EXPECT_EQ(doc.counts.references, 12u);
  EXPECT_EQ(doc.counts.figures, 1u);
  EXPECT_EQ(doc.counts.tables, 1u);
  EXPECT_EQ(doc.counts.display_items, 2u);
  EXPECT_GT(doc.counts.abstract_words, 0u);
  EXPECT_EQ(doc.counts.body_words, input.body_words);
  EXPECT_EQ(doc.title, input.title);
  ASSERT_FALSE(doc.sections.empty());
  EXPECT_EQ(doc.sections.front().label, "Abstract");
  EXPECT_TRUE(std::ranges::is_sorted(doc.sections, {}, &types::Section::page));
  EXPECT_EQ(std::ranges::count(doc.sections, std::string("References"), &types::Section::label), 1);
  // The figure is placed by its drawing, not by the figure legends at the end.
  const auto figure = std::ranges::find(doc.sections, std::string("Figure 1"), &types::Section::label);
  ASSERT_NE(figure, doc.sections.end());
  EXPECT_EQ(figure->page, 3u);
  EXPECT_EQ(figure->locate, "Figure 1. Mean global sleep quality scores by week.");
  ASSERT_EQ(figure->also.size(), 1u);
  EXPECT_EQ(figure->also[0].page, 5u);
  EXPECT_FALSE(figure->also[0].differs);
  const auto table = std::ranges::find(doc.sections, std::string("Table 1"), &types::Section::label);
  ASSERT_NE(table, doc.sections.end());
  EXPECT_TRUE(table->locate.starts_with("Table 1. Baseline characteristics of the enrolled residents"));
  const auto boxed = std::ranges::count_if(doc.sections, [](const types::Section& s) { return s.at.has_value(); });
  EXPECT_GT(2 * boxed, std::ssize(doc.sections));
}

TEST(StructureAddLocated, KeysFixedLabelsWithoutTheirPageAndOthersWithIt) {
  std::vector<types::Section> sections;
  std::set<std::string> keys;
  structure::add_located(sections, keys, " Methods ", 2, {});
  structure::add_located(sections, keys, "Methods", 3, {});     // another page: kept
  structure::add_located(sections, keys, "methods", 2, {});     // same key
  structure::add_located(sections, keys, "References", 4, {});
  structure::add_located(sections, keys, "References", 5, {});  // fixed label: once
  structure::add_located(sections, keys, "Keywords:", 1, {});
  structure::add_located(sections, keys, "Keywords", 1, {});    // colon kept in the key
  structure::add_located(sections, keys, "Table 2", 3, "Table 2. Doses");
  structure::add_located(sections, keys, "Table 2", 6, {});
  structure::add_located(sections, keys, "Running title: Doses", 1, {});
  structure::add_located(sections, keys, "  ", 1, {});
  std::vector<std::string> labels;
  for (const auto& s : sections) labels.push_back(s.label + "@" + std::to_string(s.page));
  EXPECT_EQ(labels, (std::vector<std::string>{"Methods@2", "Methods@3", "References@4", "Keywords:@1", "Keywords@1",
                                              "Table 2@3"}));
  EXPECT_FLOAT_EQ(sections.front().confidence, 1.0f);
  EXPECT_EQ(sections.back().locate, "Table 2. Doses");
}

}  // namespace
