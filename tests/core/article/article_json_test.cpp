// The reading view's records as JSON: members always written, members written only
// when they say something, and the widened float form.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "article/article.h"
#include "util/json.h"

namespace vantorel::article {
namespace {

using Keys = std::set<std::string>;

Keys keys_of(const Json& o) {
  Keys k;
  for (const auto& [key, value] : o.items()) k.insert(key);
  return k;
}

ArticleDisplayItem minimal_item() {
  ArticleDisplayItem d;
  d.kind = "figure";
  d.number = 2;
  d.label = "Figure 2";
  d.caption = "Flow of participants.";
  d.page = 4;
  d.l = 0.1f, d.t = 0.2f, d.w = 0.5f, d.h = 0.25f;
  d.aspect = 1.5f;
  return d;
}

TEST(ArticleJson, EmptyArticleStillWritesEveryListAndAllTwelveCounters) {
  const Json j = to_json(Article{});
  EXPECT_EQ(keys_of(j), (Keys{"abstractParagraphs", "displayItems", "frontMatter", "sections", "typesetting"}));
  EXPECT_EQ(j["abstractParagraphs"], Json::array());
  EXPECT_EQ(j["frontMatter"], Json::array());
  EXPECT_EQ(j["sections"], Json::array());
  EXPECT_EQ(j["displayItems"], Json::array());
  ASSERT_EQ(j["typesetting"].size(), 12u);
  for (const auto& [key, value] : j["typesetting"].items()) EXPECT_EQ(value, 0) << key;
}

TEST(ArticleJson, TypesettingCountersKeepTheirNames) {
  const std::vector<std::pair<const char*, uint32_t TypesettingLog::*>> counters = {
      {"furnitureLines", &TypesettingLog::furniture_lines},
      {"boilerplatePages", &TypesettingLog::boilerplate_pages},
      {"columnedPages", &TypesettingLog::columned_pages},
      {"linesJoined", &TypesettingLog::lines_joined},
      {"paragraphs", &TypesettingLog::paragraphs},
      {"hyphensHealed", &TypesettingLog::hyphens_healed},
      {"captionLines", &TypesettingLog::caption_lines},
      {"cellLines", &TypesettingLog::cell_lines},
      {"itemsInContext", &TypesettingLog::items_in_context},
      {"itemsFromPlates", &TypesettingLog::items_from_plates},
      {"legendCaptions", &TypesettingLog::legend_captions},
      {"itemsFromAttachments", &TypesettingLog::items_from_attachments}};
  TypesettingLog log;
  for (size_t i = 0; i < counters.size(); ++i) log.*counters[i].second = static_cast<uint32_t>(i + 1);
  const Json j = to_json(log);
  ASSERT_EQ(j.size(), counters.size());
  for (size_t i = 0; i < counters.size(); ++i) EXPECT_EQ(j[counters[i].first], i + 1) << counters[i].first;
}

TEST(ArticleJson, MinimalDisplayItemHasExactlyTheTenMembers) {
  const Json j = to_json(minimal_item());
  EXPECT_EQ(keys_of(j), (Keys{"kind", "number", "label", "caption", "page", "l", "t", "w", "h", "aspect"}));
  EXPECT_EQ(j["kind"], "figure");
  EXPECT_EQ(j["number"], 2);
  EXPECT_EQ(j["label"], "Figure 2");
  EXPECT_EQ(j["caption"], "Flow of participants.");
  EXPECT_EQ(j["page"], 4);
  EXPECT_EQ(j["aspect"], 1.5);
}

struct Optional {
  const char* name;
  std::function<void(ArticleDisplayItem&)> set;
  const char* key;
  const char* value;  // the member's JSON text
};

void PrintTo(const Optional& c, std::ostream* os) { *os << c.name; }

class ArticleJsonOptional : public testing::TestWithParam<Optional> {};

TEST_P(ArticleJsonOptional, DisplayItemGainsOnlyThatMember) {
  ArticleDisplayItem d = minimal_item();
  GetParam().set(d);
  const Json j = to_json(d);
  Keys expected = keys_of(to_json(minimal_item()));
  expected.insert(GetParam().key);
  EXPECT_EQ(keys_of(j), expected);
  EXPECT_EQ(util::dump(j[GetParam().key]), GetParam().value);
  EXPECT_EQ(j["l"], to_json(minimal_item())["l"]) << "the box stays";
}

INSTANTIATE_TEST_SUITE_P(
    members, ArticleJsonOptional,
    testing::Values(
        Optional{"in_context", [](auto& d) { d.placement = DisplayPlacement::in_context; }, "placement",
                 R"("in-context")"},
        Optional{"end_of_document", [](auto& d) { d.placement = DisplayPlacement::end_of_document; }, "placement",
                 R"("end-of-document")"},
        Optional{"unmentioned", [](auto& d) { d.placement = DisplayPlacement::unmentioned; }, "placement",
                 R"("unmentioned")"},
        Optional{"inferred", [](auto& d) { d.artwork_inferred = true; }, "artworkInferred", "true"},
        Optional{"sideways", [](auto& d) { d.rotate = 90; }, "rotate", "90"},
        Optional{"absent_table", [](auto& d) { d.kind = "table", d.absent = true; }, "absent", "true"},
        Optional{"typeset",
                 [](auto& d) {
                   d.typeset = table_llm::TypesetTable{2, 1, {{{{{"N"}}, 1, 0}, {{{"12", true}}, 2, 1}}}, {}};
                 },
                 "typeset",
                 R"({"columns":2,"headerRows":1,"rows":[[{"segs":[{"text":"N"}]},{"indent":1,"segs":[{"sup":true,"text":"12"}],"span":2}]]})"},
        Optional{"typeset_notes",
                 [](auto& d) { d.typeset = table_llm::TypesetTable{1, 0, {}, {{{"a Adjusted."}}}}; }, "typeset",
                 R"({"columns":1,"headerRows":0,"notes":[[{"text":"a Adjusted."}]],"rows":[]})"},
        Optional{"continued", [](auto& d) { d.continued.push_back({5, 0.5f, 0, 0.25f, 1, 2}); }, "continued",
                 R"([{"aspect":2.0,"h":1.0,"l":0.5,"page":5,"t":0.0,"w":0.25}])"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArticleJson, FloatsAreWidenedAndNonFiniteOnesAreNull) {
  const CropPart c{3, 0.7f, 0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                   0.1f};
  EXPECT_EQ(util::dump(to_json(c)),
            R"({"aspect":0.10000000149011612,"h":null,"l":0.699999988079071,"page":3,"t":0.5,"w":null})");
  ArticleDisplayItem d = minimal_item();
  d.t = 0.7f;
  d.h = -std::numeric_limits<float>::infinity();
  const Json j = to_json(d);
  EXPECT_EQ(util::dump(j["t"]), "0.699999988079071");
  EXPECT_TRUE(j["h"].is_null());
}

TEST(ArticleJson, ContinuedRegionsEncodeAsTheCropList) {
  ArticleDisplayItem d = minimal_item();
  d.continued = {{5, 0.1f, 0.05f, 0.8f, 0.7f, 1.3f}, {6, 0.1f, 0.05f, 0.8f, 0.2f, 4.1f}};
  const Json list = to_json(d.continued);
  EXPECT_EQ(to_json(d)["continued"], list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], to_json(d.continued[1]));
  EXPECT_EQ(keys_of(list[0]), (Keys{"page", "l", "t", "w", "h", "aspect"}));
}

TEST(ArticleJson, FrontBlocksAndSectionsWriteTheirFixedMembers) {
  FrontBlock plain{"Key points", {"Reminders reduced infections."}, {}, std::nullopt, true};
  const Json p = to_json(plain);
  EXPECT_EQ(keys_of(p), (Keys{"head", "paragraphs", "beforeAbstract"}));
  EXPECT_EQ(p["beforeAbstract"], true);

  FrontBlock full{"", {}, {"First.", "Second."}, CropPart{1, 0.1f, 0.2f, 0.5f, 0.25f, 2}, false};
  const Json f = to_json(full);
  EXPECT_EQ(keys_of(f), (Keys{"head", "paragraphs", "items", "figure", "beforeAbstract"}));
  EXPECT_EQ(f["head"], "");
  EXPECT_EQ(f["paragraphs"], Json::array());
  EXPECT_EQ(f["items"], Json::array({"First.", "Second."}));
  EXPECT_EQ(f["figure"], to_json(*full.figure));

  const Json s = to_json(ArticleSection{"Methods", "", {}});
  EXPECT_EQ(s, (Json{{"head", "Methods"}, {"enumeration", ""}, {"paragraphs", Json::array()}}));
}

TEST(ArticleJson, CitationsAreWrittenOnlyWhenLocated) {
  Article a;
  a.abstract_paragraphs = {"Background.", "Methods."};
  a.sections.push_back({"Introduction", "1", {"Text [1]."}});
  a.display_items.push_back(minimal_item());
  a.citations.push_back({"body:0:0", 5, 8, "[1]", "bracket", {1}, ""});
  a.citations.push_back({"body:0:0", 0, 12, "Lindahl et al.", "narrative", {1, 2}, "Lindahl"});
  const Json j = to_json(a);
  EXPECT_EQ(keys_of(j), (Keys{"abstractParagraphs", "citations", "displayItems", "frontMatter", "sections",
                              "typesetting"}));
  EXPECT_EQ(j["abstractParagraphs"], Json::array({"Background.", "Methods."}));
  EXPECT_EQ(j["sections"][0]["enumeration"], "1");
  EXPECT_EQ(j["displayItems"][0], to_json(minimal_item()));
  ASSERT_EQ(j["citations"].size(), 2u);
  EXPECT_EQ(j["citations"][0],
            (Json{{"block", "body:0:0"}, {"start", 5}, {"end", 8}, {"text", "[1]"}, {"form", "bracket"}, {"refs", Json::array({1})}}));
  EXPECT_EQ(j["citations"][1]["lead"], "Lindahl");
  EXPECT_EQ(j["citations"][1]["refs"], Json::array({1, 2}));
}

}  // namespace
}  // namespace vantorel::article
