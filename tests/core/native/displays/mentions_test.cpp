// Supplementary captions and in-text mentions on hand-built pages.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "display_pages.h"
#include "native/displays/displays.h"

namespace {

using namespace vantorel;
namespace displays = native::displays;
using Key = std::pair<std::string, uint32_t>;
using SupplementaryKey = std::pair<std::string, std::string>;

// The keys of a mentions result in the containers' own order, with figures listed before tables in
// main.
struct Found {
  std::vector<Key> main;
  std::vector<SupplementaryKey> supplementary;
};

Found keys_of(const parsed::DisplayMentions& m) {
  Found out;
  for (const auto& [n, list] : m.figures) out.main.push_back({"figure", n});
  for (const auto& [n, list] : m.tables) out.main.push_back({"table", n});
  for (const auto& [key, list] : m.supplementary) out.supplementary.push_back(key);
  return out;
}

TEST(DisplaysMentions, LabelsThatAreAndAreNotMentions) {
  struct Case {
    std::string line;
    std::vector<Key> main;
    std::vector<SupplementaryKey> supplementary;
  };
  // Only the first number of a list or range counts: "Figs. 5, 6" gives 5 and "Tables 1 and 2"
  // gives 1. Supplementary, online, Extended Data or a lone "e" before the label removes it, as do
  // the numbers 61 and 0 and a non-ASCII digit. A label opening its line as a caption is no
  // mention. Ids starting with S go to the supplementary keys, even after "Supplementary".
  const std::vector<Case> cases = {
      {"as shown in Figure 3 and", {{"figure", 3}}, {}},
      {"the curves (Figs. 5, 6) fall", {{"figure", 5}}, {}},
      {"Figures 2–4 compare the doses", {{"figure", 2}}, {}},  // ranges are not expanded
      {"Tables 1 and 2 list them", {{"table", 1}}, {}},
      {"Supplementary Figure 3 gives the sites", {}, {}},
      {"the online Table 2 lists them", {}, {}},
      {"Extended Data Fig. 4 shows it", {}, {}},
      {"given in e Table 1 of the protocol", {}, {}},
      {"as in Fig. 61 and Table 0 there", {}, {}},
      {"in Figure \u0663 we", {}, {}},
      {"Figure 3. The caption of the figure", {}, {}},  // a caption is no mention
      {"shown in FigS1 and Table S2b here", {}, {{"figure", "S1"}, {"table", "S2b"}}},
      {"see Supplementary Figure S1.2 and Fig. 2", {{"figure", 2}}, {{"figure", "S1.2"}}},
      {"Supplementary Table S4. Doses by site", {}, {}},  // a supplementary caption
  };
  for (const Case& c : cases) {
    // Each line stands alone as page 1 with no reference start, so no part of it is cut off.
    test::TablePages doc{{1, test::column_of({c.line})}};
    const Found got = keys_of(displays::mentions(doc.runs(), std::nullopt));
    EXPECT_EQ(got.main, c.main) << c.line;
    EXPECT_EQ(got.supplementary, c.supplementary) << c.line;
  }
}

TEST(DisplaysMentions, ThirtyMentionsAtMostUnderOneNumber) {
  std::vector<std::string> lines;
  // 31 mentions of figure 2 are spread as 20 on page 1 and 11 on page 2. Only the first 30 in
  // reading order are kept, so the last one kept is lines[29], the tenth line of page 2.
  for (int k = 0; k < 31; ++k) lines.push_back("Group " + std::to_string(k) + " is drawn in Figure 2 as well");
  test::TablePages doc{{1, test::column_of(std::vector(lines.begin(), lines.begin() + 20))},
                       {2, test::column_of(std::vector(lines.begin() + 20, lines.end()))}};
  const auto got = displays::mentions(doc.runs(), std::nullopt);
  ASSERT_EQ(got.figures.at(2).size(), 30u);
  EXPECT_EQ(got.figures.at(2).front().snippet, lines.front());
  EXPECT_EQ(got.figures.at(2).back().snippet, lines[29]);
  EXPECT_EQ(got.figures.at(2).back().page, 2u);
}

TEST(DisplaysMentions, NothingFromTheReferenceListOnInEitherColumn) {
  // The list starts at row 10 of the left column of page 2.
  const displays::ReferenceStart list{2, test::row_top(10), 0.08f};
  test::TablePages doc{
      {1, test::column_of({"see Figure 1 for the flow"})},
      {2, test::two_columns({{4, "as in Figure 2 above"}, {12, "cited in Figure 3 below"}},
                            {{6, "and Figure 4 above"}, {14, "and Figure 5 below"}})},
      {3, test::column_of({"Figure 6 is on a later page"})},
  };
  std::vector<Key> bounded = keys_of(displays::mentions(doc.runs(), list)).main;
  EXPECT_EQ(bounded, (std::vector<Key>{{"figure", 1}, {"figure", 2}, {"figure", 4}}));
  // Without a list every page is read.
  EXPECT_EQ(keys_of(displays::mentions(doc.runs(), std::nullopt)).main.size(), 6u);
}

TEST(DisplaysMentions, SnippetsAndBoxes) {
  std::string long_line;
  for (int k = 0; k < 30; ++k) long_line += "speed ";
  test::TablePages doc{{1, test::column_of({
                               "The mean walking speed rose in every group over the weeks, as drawn",
                               "in Figure 4.",
                               "Figure 1. Caption of the first figure",
                               "and Table 2.",
                               long_line + "Table 3",
                           })}};
  const auto got = displays::mentions(doc.runs(), std::nullopt);
  // A short line takes up the last six words of the line above...
  const auto& short_line = got.figures.at(4).at(0);
  // The snippet joins the six words above to the mention line, yet its box is the mention line's
  // alone: row 1, one row high, right edge at 0.9.
  EXPECT_EQ(short_line.snippet, "group over the weeks, as drawn in Figure 4.");
  EXPECT_EQ(short_line.page, 1u);
  EXPECT_FLOAT_EQ(short_line.t, test::row_top(1));
  EXPECT_FLOAT_EQ(short_line.h, test::kRowHeight);
  EXPECT_NEAR(short_line.l + short_line.w, 0.9f, 1e-5f);
  // ...unless that line is a caption.
  EXPECT_EQ(got.tables.at(2).at(0).snippet, "and Table 2.");
  // A snippet is the first 120 characters of its line.
  EXPECT_EQ(got.tables.at(3).at(0).snippet, long_line.substr(0, 120));
}

// Page 1 gives three captions, with ":", "(left)" and "." after the id. Page 3 repeats S1.2 in
// lower case, which is dropped as already listed, and adds S5, the first time S5 stands as a
// caption.
TEST(DisplaysSupplementaryCaptions, CaptionsWithTheirIdsAndWrappedMentionsSkipped) {
  test::TablePages doc{
      {1, test::column_of({"Supplementary Table S1.2: Doses by site", "Figure S3b (left) Speed by age",
                           "Figure S4. Dose re\u0002 sponse by age"})},
      // A long line ending in a comma wraps onto the label: running text, not a caption
      // (too far below to continue its sentence, within 1.3 pitches).
      {2, test::column_of({"The dose response of the oldest patients is drawn for each site in,",
                           "Figure S5. and the curves of the youngest in another one."},
                          test::kRowHeight, 0.025f)},
      {3, test::column_of({"Table s1.2. Doses by site, repeated", "Figure S5. Late caption"})},
  };
  const auto items = displays::supplementary_captions(doc.runs());
  std::vector<std::pair<std::string, uint32_t>> labels;
  for (const auto& s : items) labels.push_back({s.label, s.page});
  // Labels come out in page order, each with the page of its first caption.
  EXPECT_EQ(labels, (std::vector<std::pair<std::string, uint32_t>>{
                        {"Table S1.2", 1}, {"Figure S3b", 1}, {"Figure S4", 1}, {"Figure S5", 3}}));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].kind, "table");
  EXPECT_EQ(items[0].id, "S1.2");
  EXPECT_EQ(items[2].caption, "Figure S4. Dose response by age");  // line-end hyphen settled
  // The page 3 caption keeps the top of its own row, the second row of that column.
  EXPECT_FLOAT_EQ(items[3].t, test::row_top(1));
}

}  // namespace
