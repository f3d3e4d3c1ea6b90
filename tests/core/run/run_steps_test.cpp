// The run's own small rules: crop aspects, the cover-page test, repeated number
// findings, the tables-stage condition and the page words of the tables stage.
#include <gtest/gtest.h>

#include "run/analysis_steps.h"
#include "util/json.h"

namespace vantorel::analysis {
namespace {

pdf::PageImage page(uint32_t number, uint32_t width, uint32_t height, std::string text = "") {
  pdf::PageImage p;
  p.page = number;
  p.width = width;
  p.height = height;
  p.text = std::move(text);
  return p;
}

article::ArticleDisplayItem item(uint32_t on_page, float w, float h) {
  article::ArticleDisplayItem d;
  d.kind = "figure";
  d.number = 1;
  d.page = on_page;
  d.w = w;
  d.h = h;
  d.aspect = 9;
  return d;
}

TEST(analysis_run_steps, CropAspectsUseTheRenderedPageOrALetterPage) {
  const std::vector<pdf::PageImage> pages = {page(1, 1200, 1600), page(2, 500, 0)};
  article::Article a;
  a.front_matter.push_back({"Graphical abstract", {}, {}, article::CropPart{1, 0, 0, 0.5f, 0.25f, 9}, true});
  a.front_matter.push_back({"Highlights", {"Fewer records were lost."}, {}, std::nullopt, false});
  a.display_items = {item(1, 0.5f, 0.25f),  // 0.75 × 2
                     item(1, 0.5f, 0),      // no height
                     item(1, 0.5f, -0.1f),  // a negative height counts as none
                     item(65, 0.5f, 0.5f),  // page 65 of 60 rendered
                     item(2, 0.5f, 0.5f)};  // an image without height counts with height 1
  a.display_items[0].continued.push_back({2, 0, 0, 0.5f, 0.5f, 3});
  set_crop_aspects(a, pages);

  EXPECT_EQ(a.front_matter[0].figure->aspect, 1.5f);
  EXPECT_FALSE(a.front_matter[1].figure);
  std::vector<std::string> aspects;
  for (const auto& d : a.display_items) aspects.push_back(util::f32_text(d.aspect));
  EXPECT_EQ(aspects, (std::vector<std::string>{"1.5", "1", "1", "0.7727273", "500"}));
  EXPECT_EQ(a.display_items[0].continued[0].aspect, 3);  // continuation crops keep their producer's aspect
}

struct Cover {
  const char* name;
  std::vector<pdf::PageImage> pages;
  size_t authors;
  bool reads;
};

void PrintTo(const Cover& c, std::ostream* os) { *os << c.name; }

class analysis_run_cover : public testing::TestWithParam<Cover> {};

TEST_P(analysis_run_cover, ReadsANearEmptyFirstPageWithoutAuthors) {
  authors::AuthorUsage card;
  card.authors.resize(GetParam().authors);
  EXPECT_EQ(reads_cover_page(GetParam().pages, card), GetParam().reads);
}

std::vector<pdf::PageImage> first_page(std::string text) {
  return {page(1, 10, 10, std::move(text)), page(2, 10, 10, std::string(5000, 'x'))};
}

std::string repeated(const std::string& piece, size_t n) {
  std::string out;
  while (n--) out += piece;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    cases, analysis_run_cover,
    testing::Values(Cover{"Short", first_page(std::string(150, 'a')), 0, true},
                    Cover{"Long", first_page(std::string(250, 'a')), 0, false},
                    Cover{"ShortWithAnAuthor", first_page(std::string(150, 'a')), 1, false},
                    Cover{"TrimmedBelow", first_page("\n  " + std::string(199, 'a') + " \n"), 0, true},
                    Cover{"TwoHundredBytes", first_page(std::string(200, 'a')), 0, false},
                    // 100 characters but 200 bytes: the limit counts bytes
                    Cover{"BytesNotCharacters", first_page(repeated("é", 100)), 0, false},
                    Cover{"NoPage", {}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

numbers::NumberFinding finding(const char* check, std::vector<std::string> snippets) {
  numbers::NumberFinding f;
  f.check = check;
  for (auto& s : snippets) f.places.push_back({"Abstract", std::move(s), std::nullopt});
  return f;
}

struct Repeat {
  const char* name;
  std::vector<numbers::NumberFinding> known;
  numbers::NumberFinding fresh;
  bool kept;
};

void PrintTo(const Repeat& r, std::ostream* os) { *os << r.name; }

class analysis_run_repeats : public testing::TestWithParam<Repeat> {};

TEST_P(analysis_run_repeats, AppendsOnlyFindingsThatAreNoRepeat) {
  auto findings = GetParam().known;
  append_new_findings(findings, {GetParam().fresh});
  EXPECT_EQ(findings.size(), GetParam().known.size() + (GetParam().kept ? 1 : 0));
}

const std::vector<numbers::NumberFinding> kKnown = {
    finding("percent", {"42 of 120 (35%) had a fall", "the rate was 35% overall"})};

INSTANTIATE_TEST_SUITE_P(
    cases, analysis_run_repeats,
    testing::Values(
        Repeat{"SecondPlaceHoldsAKnownSnippet", kKnown,
               finding("abstract.result", {"x", "In all, 42 of 120 (35%) had a fall during the year."}), false},
        Repeat{"SecondPlaceInsideAKnownSnippet", kKnown, finding("abstract.result", {"x", "rate was 35%"}), false},
        Repeat{"OnlyTheFirstPlaceMatches", kKnown, finding("abstract.result", {"the rate was 35%", "unrelated"}),
               true},
        Repeat{"Unrelated", kKnown, finding("abstract.result", {"x", "median stay 4 days"}), true},
        // An empty known snippet lies inside every text: it must not drop everything.
        Repeat{"EmptyKnownSnippet", {finding("percent", {"", ""})}, finding("abstract.result", {"a", "b"}), true},
        Repeat{"EmptyFreshSnippet", kKnown, finding("abstract.result", {"x", ""}), true},
        // A finding with one place is compared by that place, and never read past its end.
        Repeat{"OnePlaceRepeat", kKnown, finding("abstract.result", {"the rate was 35% overall"}), false},
        Repeat{"OnePlaceNew", kKnown, finding("abstract.result", {"median stay 4 days"}), true},
        Repeat{"NoPlace", kKnown, finding("abstract.result", {}), true},
        Repeat{"NothingKnown", {}, finding("abstract.result", {"x", "y"}), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(analysis_run_repeats, FreshFindingsAreNotComparedWithEachOther) {
  auto findings = kKnown;
  append_new_findings(findings, {finding("abstract.result", {"a", "same text"}),
                                 finding("abstract.result", {"b", "same text"})});
  EXPECT_EQ(findings.size(), 3u);
}

TEST(analysis_run_steps, TheTablesStageNeedsANumberedTable) {
  article::Article a;
  EXPECT_FALSE(has_numbered_table(a));
  a.display_items = {item(1, 1, 1)};
  a.display_items.push_back(item(1, 1, 1));
  a.display_items.back().kind = "table";
  a.display_items.back().number = 0;
  EXPECT_FALSE(has_numbered_table(a));  // a figure and an unnumbered table
  a.display_items.back().number = 2;
  EXPECT_TRUE(has_numbered_table(a));
}

TEST(analysis_run_steps, ArtworkPagesNeedFourPercentOfImagesOrThirtyPaths) {
  auto art = [](float image_area, uint32_t paths) { return pdf::Artwork{{}, {}, image_area, paths}; };
  const std::vector<std::pair<uint32_t, pdf::Artwork>> records = {
      {1, art(0.04f, 0)}, {2, art(0.039f, 29)}, {3, art(0, 30)}, {4, art(1, 0)}, {5, art(0, 1)}};
  EXPECT_EQ(pdf::artwork_pages(records), (std::vector<uint32_t>{1, 3, 4}));
}

TEST(analysis_run_steps, PageWordsFallBackOnTheStoredRunsAndKnowOnlyRenderedPages) {
  const std::vector<pdf::TextRun> stored = {{"Table", 0.1f, 0.2f, 0.05f, 0.01f}, {"1", 0.16f, 0.2f, 0.01f, 0.01f}};
  const pages::Runs runs = {{1, &stored}};
  const auto words = page_word_runs({}, soft_hyphen::Lexicon{});
  auto on_one = words(runs, 1);
  ASSERT_TRUE(on_one);
  ASSERT_EQ(on_one->size(), 2u);
  EXPECT_EQ((*on_one)[0].text, "Table");
  EXPECT_FALSE(words(runs, 3));
}

}  // namespace
}  // namespace vantorel::analysis
