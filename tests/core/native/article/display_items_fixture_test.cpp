// The figures and tables of the reading view of typeset fixtures, as vt-inspect prints them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "inspect_tool.h"
#include "util/json.h"

namespace {

using namespace vantorel;

Json items_of(const std::string& fixture, Json* log = nullptr) {
  const auto out = test::run_inspect("article " + test::fixture_path(fixture));
  EXPECT_EQ(out.status, 0) << out.text;
  const auto json = util::parse_json(out.text);
  EXPECT_TRUE(json) << out.text;
  if (!json) return Json::array();
  if (log) *log = (*json)["typesetting"];
  return (*json)["displayItems"];
}

std::vector<std::string> labels_of(const Json& items) {
  std::vector<std::string> out;
  for (const Json& d : items) out.push_back(d["label"]);
  return out;
}

struct Crop {
  float l, t, r, b;
};

Crop crop_of(const Json& d) {
  const float l = d["l"], t = d["t"], w = d["w"], h = d["h"];
  return {l, t, l + w, t + h};
}

TEST(ViewDisplayItems, TwoColumnArticleCropsItsFigureAndTable) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  Json log;
  const Json items = items_of("article-2col.pdf", &log);
  ASSERT_EQ(labels_of(items), (std::vector<std::string>{"Figure 1", "Table 1"}));
  for (const Json& d : items) {
    EXPECT_EQ(d["page"], 3);
    EXPECT_EQ(d["placement"], "in-context");
    EXPECT_EQ(d["artworkInferred"], true);
  }
  EXPECT_EQ(items[0]["caption"].get<std::string>().substr(0, 41), "Mean global sleep quality scores by week.");
  // The drawing from its panel letters (top 0.090) to the "Week" labels (bottom 0.219);
  // the right-hand column starts at 0.517.
  const Crop fig = crop_of(items[0]);
  EXPECT_LT(fig.t, 0.09f);
  EXPECT_GT(fig.b, 0.219f);
  EXPECT_LT(fig.b, 0.237f);  // the caption line
  EXPECT_LT(fig.l, 0.165f);
  EXPECT_GT(fig.r, 0.458f);
  EXPECT_LT(fig.r, 0.517f);
  // The rows from the column heads (0.354) to the last row; the caption stays out.
  const Crop table = crop_of(items[1]);
  EXPECT_GT(table.t, 0.334f);
  EXPECT_LT(table.t, 0.354f);
  EXPECT_GT(table.b, 0.44f);
  EXPECT_LT(table.r, 0.517f);
  EXPECT_EQ(log["itemsInContext"], 2);
}

TEST(ViewDisplayItems, SubmissionPackageFromLegendsPlatesAndAttachments) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  Json log;
  const Json items = items_of("submission-package.pdf", &log);
  ASSERT_EQ(labels_of(items), (std::vector<std::string>{"Figure 1", "Figure 2", "Figure 3", "Figure 4", "Figure 5"}));
  const char* placements[] = {"end-of-document", "end-of-document", "end-of-document", "unmentioned", "unmentioned"};
  const bool inferred[] = {false, false, true, true, true};
  for (size_t k = 0; k < items.size(); ++k) {
    EXPECT_EQ(items[k]["placement"], placements[k]) << k;
    EXPECT_EQ(items[k].value("artworkInferred", false), inferred[k]) << k;
  }
  EXPECT_EQ(items[4]["caption"], "");
  EXPECT_LE(crop_of(items[4]).b, 1.0f);
  EXPECT_EQ(log["legendCaptions"], 2);
  EXPECT_EQ(log["itemsFromPlates"], 2);
  EXPECT_EQ(log["itemsFromAttachments"], 1);
}

TEST(ViewDisplayItems, AppendixRomanAndSidewaysTables) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  const Json items = items_of("appendix-supp.pdf");
  // Figures first, then tables, each by number; the appendix figures 3 and 4 and the
  // supplementary Figure S2A make no item.
  ASSERT_EQ(labels_of(items), (std::vector<std::string>{"Figure 1", "Figure 2", "Table 1", "Table 2", "Table 4"}));
  EXPECT_EQ(items[4]["number"], 4);
  EXPECT_EQ(items[3]["rotate"], 90);
  EXPECT_FALSE(items[3].contains("artworkInferred"));
}

TEST(ViewDisplayItems, TableRowsOnTheNextPageAndAttachmentPages) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  Json log;
  const Json items = items_of("display-items.pdf", &log);
  ASSERT_EQ(labels_of(items), (std::vector<std::string>{"Figure 1", "Figure 2", "Figure 3", "Table 1"}));
  // The caption closes page 1; the crop is the rows at the top of page 2.
  EXPECT_EQ(items[3]["page"], 2);
  const Crop rows = crop_of(items[3]);
  EXPECT_LT(rows.t, 0.1f);
  EXPECT_GT(rows.b - rows.t, 0.1f);
  EXPECT_EQ(items[3]["caption"], "Doses given in each week of the study, by arm");
  // Figures 1 and 2 take the attachment pages stamped with their numbers; Figure 3 is new.
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(items[k]["page"], k + 3) << k;
    EXPECT_LE(crop_of(items[k]).b, 1.0f) << k;
  }
  EXPECT_EQ(items[2]["caption"], "");
  EXPECT_EQ(items[2]["placement"], "unmentioned");
  EXPECT_EQ(log["itemsFromAttachments"], 3);
}

}  // namespace
