// The native reading of a whole manuscript and the structure record built from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "native/structure.h"
#include "pages.h"
#include "pdf.h"
#include "pdf_signals.h"
#include "structure.h"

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
  EXPECT_TRUE(input.artwork.empty());
  EXPECT_EQ(input.parsed.bibliography.entries.size(), 12u);
}

TEST(StructureReadWith, ShortTextHasNoTextLayer) {
  const auto r = read_fixture("short-text.pdf");
  ASSERT_TRUE(r);
  EXPECT_FALSE(native::structure::read_with(r->texts, r->runs, &r->signals, std::nullopt).text_layer);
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
