// The keyword list: its label on the first pages, the side-column window, the model's
// items kept where printed, wrapped items joined, and each keyword placed on its page.
#include <gtest/gtest.h>

#include "env_var.h"
#include "fixtures.h"
#include "line_table.h"
#include "loopback.h"
#include "models/keywords_llm.h"
#include "util/unicode.h"

namespace vantorel::keywords_llm {
namespace {

using nlohmann::json;
using test::LineTable;

TEST(KeywordsLlm, FindTakesTheFirstLabelLineOnTheFirstFourPages) {
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    std::optional<LabelWindow> found;
  };
  // The window runs from the label line to the end of that page. A leading number and the "Index
  // Terms" form with a dash are accepted. A label on page 5, one after other text on its line, and
  // a longer word that only begins with the label are not found.
  const std::vector<Case> cases = {
      {"numbered, on page 2", {"Title\nAbstract", "Results.\n3 Keywords: sleep; light\nIntroduction"},
       LabelWindow{2, "3 Keywords: sleep; light\nIntroduction"}},
      {"index terms", {"Index Terms\u2014sleep, light"}, LabelWindow{1, "Index Terms\u2014sleep, light"}},
      {"on page 5", {"a", "b", "c", "d", "Keywords: sleep"}, std::nullopt},
      {"after other text on its line", {"Abstract text. Keywords: sleep; light"}, std::nullopt},
      {"a longer word", {"Keywordsmith report"}, std::nullopt},
  };
  for (const auto& c : cases) {
    pages::Texts texts;
    // Pages are numbered from 1 in the order given.
    for (size_t i = 0; i < c.pages.size(); ++i) texts.push_back({static_cast<uint32_t>(i + 1), c.pages[i]});
    auto got = find(texts);
    ASSERT_EQ(got.has_value(), c.found.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->page, c.found->page) << c.name;
    EXPECT_EQ(got->text, c.found->text) << c.name;
  }
  // "Key words." with a space and a period also counts as a label.
  std::string long_page = "Key words. ";
  for (int i = 0; i < 800; ++i) long_page += "é";
  auto got = find({{1, long_page}});
  ASSERT_TRUE(got);
  // The window is cut at 700 characters, counted as characters rather than bytes; each é here
  // takes two bytes.
  EXPECT_EQ(util::char_count(got->text), 700u);
}

// A side column at x 0.05 `width` wide (label and four keywords) beside body text.
LineTable side_column_page(float width) {
  // Each row gives text, left, top, where the line ends, and height. The label and keywords lie
  // between 0.05 and `right`. Twelve body lines start 0.1 to the right of the column, from top
  // 0.215 down.
  const float right = 0.05f + width;
  LineTable rows = {{"Keywords", 0.05f, 0.200f, 0.05f + width * 0.6f, 0.010f},
                    {"sleep quality", 0.05f, 0.230f, right - 0.02f, 0.010f},
                    {"light exposure", 0.05f, 0.260f, right, 0.010f},
                    {"residential care", 0.05f, 0.290f, right, 0.010f},
                    {"older adults", 0.05f, 0.320f, right - 0.05f, 0.010f}};
  for (int i = 0; i < 12; ++i)
    rows.push_back({"Body text of the article " + std::to_string(i), right + 0.1f, 0.215f + 0.03f * static_cast<float>(i),
                    0.9f, 0.010f});
  return rows;
}

TEST(KeywordsLlm, SidebarWindowTakesANarrowSideColumnAndItsContinuation) {
  {
    test::TablePages doc{{1, side_column_page(0.25f)}};
    // Only page 1 holds the column, so asking for page 2 finds none.
    EXPECT_EQ(sidebar_window(1, doc.runs()), "Keywords\nsleep quality\nlight exposure\nresidential care\nolder adults");
    EXPECT_EQ(sidebar_window(2, doc.runs()), std::nullopt);
  }
  {
    // At 0.35 wide the column is rejected, where 0.25 passes.
    test::TablePages doc{{1, side_column_page(0.35f)}};
    EXPECT_EQ(sidebar_window(1, doc.runs()), std::nullopt) << "too wide for a side column";
  }
  {
    // The column goes on at the top of page 2 beside that page's body text.
    const LineTable next = {{"12", 0.05f, 0.02f, 0.07f, 0.006f},
                            {"cluster trial", 0.05f, 0.050f, 0.25f, 0.006f},
                            {"Body text goes on here", 0.40f, 0.055f, 0.90f, 0.006f},
                            {"ageing", 0.05f, 0.064f, 0.15f, 0.006f},
                            {"More body text", 0.40f, 0.080f, 0.90f, 0.006f}};
    // Page 2's rows inside the column's span and beside body text extend the window. The short
    // "12" row at the very top is not taken.
    test::TablePages doc{{1, side_column_page(0.25f)}, {2, next}};
    EXPECT_EQ(sidebar_window(1, doc.runs()),
              "Keywords\nsleep quality\nlight exposure\nresidential care\nolder adults\ncluster trial\nageing");
  }
  {
    LineTable alone = side_column_page(0.25f);
    // Only the label and the four keyword rows are left.
    alone.resize(5);  // no body text beside it
    test::TablePages doc{{1, alone}};
    EXPECT_EQ(sidebar_window(1, doc.runs()), std::nullopt);
  }
}

TEST(KeywordsLlm, AcceptKeepsPrintedItemsOnceEachCleaned) {
  const std::string window =
      "Keywords: heart failure; mortality; older adults; sleep quality in residential care homes for older people\n"
      "Abbreviations: HF, heart failure";
  const std::vector<std::string> items = {"heart-failure", "Keywords",          "\u201Cmortality\u201D;", "diabetes",
                                          "Mortality",     "older   adults.",   "",
                                          "sleep quality in residential care homes for older people now",
                                          "sleep quality in residential care homes for older people"};
  // Items are kept in the model's order, once each, and only if printed in the window.
  // "heart-failure" stays as written. "Keywords" is dropped as the label, "diabetes" and the line
  // ending in "now" as not printed, and "Mortality" as a case-blind repeat. Quotes, the semicolon,
  // the trailing period and extra spaces are removed.
  EXPECT_EQ(accept(items, window), (std::vector<std::string>{"heart-failure", "mortality", "older adults",
                                                             "sleep quality in residential care homes for older people"}));

  // At most twenty are kept.
  std::string many = "Keywords:";
  std::vector<std::string> listed;
  for (int i = 0; i < 25; ++i) {
    listed.push_back("term" + std::to_string(i));
    many += " " + listed.back() + ";";
  }
  // Twenty-five printed terms are cut to the first twenty, term0 through term19.
  const auto kept = accept(listed, many);
  ASSERT_EQ(kept.size(), 20u);
  EXPECT_EQ(kept.back(), "term19");
}

TEST(KeywordsLlm, WrappedItemsJoinOnlyInAMostlyCapitalisedList) {
  const std::string window = "Keywords: Randomized controlled\ntrial; Heart failure; Mortality\n";
  std::vector<std::string> items = {"Randomized controlled", "trial", "Heart failure", "Mortality"};
  // "trial" follows "Randomized controlled" across a line break in the window, and three of the
  // four items are capitalised, so the two are joined with a space.
  join_wraps(items, window);
  EXPECT_EQ(items, (std::vector<std::string>{"Randomized controlled trial", "Heart failure", "Mortality"}));

  std::vector<std::string> lower = {"Randomized controlled", "trial", "heart failure", "Mortality"};
  // With only two of four capitalised, no item is joined.
  join_wraps(lower, window);
  EXPECT_EQ(lower.size(), 4u) << "half capitalised: no joining";

  // The model's words are matched literally, special characters and all.
  std::vector<std::string> odd = {"Risk (HR\\E) [a+", "score", "Heart", "Lung"};
  // Brackets, the backslash and the plus are matched as plain text. The join still happens with a
  // stray 2 at the start of the next line.
  join_wraps(odd, "Keywords: Risk (HR\\E) [a+\n 2 score; Heart; Lung");
  EXPECT_EQ(odd, (std::vector<std::string>{"Risk (HR\\E) [a+ score", "Heart", "Lung"}));
  std::vector<std::string> apart = {"Risk (HR\\E) [a+", "score", "Heart", "Lung"};
  // Here "score" is printed after Lung on the same line, so nothing joins.
  join_wraps(apart, "Keywords: Risk (HR\\E) [a+; Heart; Lung; score");
  EXPECT_EQ(apart.size(), 4u) << "not across a line break";
}

// Builds a text run from left, top, width and height, with height defaulting to 0.01.
pdf::TextRun run(std::string text, float l, float t, float w, float h = 0.01f) { return {std::move(text), l, t, w, h}; }

std::vector<Keyword> keywords_on_page_1(const std::vector<std::string>& texts) {
  std::vector<Keyword> out;
  // Each keyword starts on page 1 with an empty line and no box.
  for (const auto& t : texts) out.push_back({t, "", std::nullopt, 1});
  return out;
}

// Box edges are compared within 1e-5 because they come from float arithmetic.
void expect_box(const Keyword& k, types::Anchor want) {
  ASSERT_TRUE(k.at) << k.text;
  EXPECT_NEAR(k.at->l, want.l, 1e-5) << k.text;
  EXPECT_NEAR(k.at->t, want.t, 1e-5) << k.text;
  EXPECT_NEAR(k.at->w, want.w, 1e-5) << k.text;
  EXPECT_NEAR(k.at->h, want.h, 1e-5) << k.text;
}

TEST(KeywordsLlm, PlaceBoxesEachKeywordAfterThePreviousOne) {
  // 0.01 a character.
  const std::vector<pdf::TextRun> runs = {run("Keywords: sleep; light; sleep", 0.1f, 0.5f, 0.29f),
                                          run("Introduction", 0.1f, 0.7f, 0.12f)};
  auto kws = keywords_on_page_1({"light", "sleep", "absent", "sleep"});
  // Each search starts where the previous keyword ended. "light" is at character 17, giving left
  // 0.1 + 0.17 = 0.27 and width 5 × 0.01 = 0.05. "sleep" is then found at 24, giving 0.34, not at
  // its earlier place at 10. "absent" gets no box, and the last "sleep" finds nothing after
  // character 29.
  place(kws, runs);
  expect_box(kws[0], {0.27f, 0.5f, 0.05f, 0.01f});
  expect_box(kws[1], {0.34f, 0.5f, 0.05f, 0.01f});
  EXPECT_FALSE(kws[2].at);
  EXPECT_FALSE(kws[3].at) << "the cursor has passed both";
  // Every keyword gets the label line, including those left without a box.
  for (const auto& k : kws) EXPECT_EQ(k.line, "Keywords: sleep; light; sleep");
}

TEST(KeywordsLlm, PlaceBoxesAWrappedKeywordOnItsFirstLineOnly) {
  const std::vector<pdf::TextRun> runs = {run("Keywords:", 0.1f, 0.5f, 0.09f), run("randomized controlled", 0.2f, 0.5f, 0.21f),
                                          run("trial; x", 0.1f, 0.515f, 0.008f),
                                          run("Body text at the side", 0.6f, 0.5f, 0.3f)};
  auto kws = keywords_on_page_1({"Randomized controlled trial", "X"});
  // The wrapped keyword gets the box of "randomized controlled" on the label line, matched
  // regardless of case. "x" is at character 7 of "trial; x", where each character is 0.001 wide,
  // so its left edge is 0.1 + 0.007 = 0.107 and its width is raised to 0.005.
  place(kws, runs);
  expect_box(kws[0], {0.2f, 0.5f, 0.21f, 0.01f});
  expect_box(kws[1], {0.107f, 0.515f, 0.005f, 0.01f});  // a glyph 0.001 wide, widened
}

TEST(KeywordsLlm, PlaceLeavesKeywordsAsTheyAreWithoutALabel) {
  auto kws = keywords_on_page_1({"sleep"});
  // When no run holds a label, place sets no line and no box.
  place(kws, {run("Abstract sleep", 0.1f, 0.5f, 0.14f)});
  EXPECT_EQ(kws[0].line, "");
  EXPECT_FALSE(kws[0].at);
}

TEST(KeywordsLlm, ApplyAsksWithTheWindowAndKeepsWhatIsPrinted) {
  test::ModelStandin s({{"models", {"gemma4:12b"}},
                        {"chat",
                         {{{"contains", "KEYWORD LIST"},
                           {"json", {{"keywords", {"sleep quality", 3, "diabetes", "older adults"}}}}}}}});
  const auto cfg = test::standin_config(s);
  test::TablePages doc{{1, side_column_page(0.25f)}};
  // The page text has the label but not "older adults". The prompt below still ends with it, so
  // the window comes from the side-column runs.
  const std::string page_text = "Body text of the article 0\nKeywords\nsleep quality\nlight exposure\nresidential care";
  const pages::Texts texts = {{1, page_text}};

  // KEYWORDS_LLM_DEBUG makes apply print the model's string items and the ones kept.
  test::EnvVar debug("KEYWORDS_LLM_DEBUG", "1");
  testing::internal::CaptureStderr();
  auto got = apply(cfg, texts, doc.runs());
  // The number 3 is dropped even before the debug list, and "diabetes" is not printed in the
  // window.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[keywords_llm] p1 model: [\"sleep quality\", \"diabetes\", \"older adults\"] → kept [\"sleep quality\", "
            "\"older adults\"]\n");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ(to_json(*got), json::parse(R"([{"text":"sleep quality","page":1},{"text":"older adults","page":1}])"));

  const auto reqs = s.requests();
  ASSERT_EQ(reqs.size(), 1u);
  const auto golden = test::fixture_bytes("golden/keywords-prompt.txt");
  // The prompt is the fixture text followed directly by the window.
  EXPECT_EQ(reqs[0]["body"]["messages"][0]["content"],
            std::string(golden.begin(), golden.end()) +
                "Keywords\nsleep quality\nlight exposure\nresidential care\nolder adults");

  // No label: no model call.
  const pages::Texts plain = {{1, "Abstract\nNo list here"}};
  // Without a label there is no result and the request count does not grow.
  EXPECT_EQ(apply(cfg, plain, doc.runs()), std::nullopt);
  EXPECT_EQ(s.requests().size(), 1u);
}

}  // namespace
}  // namespace vantorel::keywords_llm
