// The title read by the text model: what it reads, how its answer is cleaned and tested
// against the printed words, and the small-type label cut from the title's first line.
#include <gtest/gtest.h>

#include "env_var.h"
#include "fixtures.h"
#include "line_table.h"
#include "loopback.h"
#include "models/title_llm.h"
#include "util/unicode.h"

namespace vantorel::title_llm {
namespace {

using nlohmann::json;

// `n` distinct words ("w0 w1 …").
std::string words(size_t n, const std::string& stem = "w") {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? " " : "") + stem + std::to_string(i);
  return out;
}

std::string golden_prompt() {
  const auto bytes = test::fixture_bytes("golden/title-prompt.txt");
  return {bytes.begin(), bytes.end()};
}

// The table fixes the edges of same_word. A spelling variant ("randomised"/"randomized") and a
// plural ("tumor"/"tumors") pass, but the short "cat"/"cats" does not. Swapped letters
// ("trial"/"trail") fail. A prefix ("subcohort") passes, and so does a dropped accent
// ("éclairé"/"éclaire"). A trailing "y" is accepted in either direction. Two changed letters
// ("aaaaaa"/"aabbaa") fail.
TEST(TitleLlm, SameWordAllowsSpellingAndPluralOnLongerWords) {
  struct Case {
    const char* title;
    const char* page;
    bool same;
  };
  for (const Case& c : {Case{"randomised", "randomized", true}, Case{"tumor", "tumors", true},
                        Case{"cat", "cats", false}, Case{"trial", "trail", false}, Case{"effects", "effect", true},
                        Case{"cohort", "subcohort", true}, Case{"éclairé", "éclaire", true},
                        Case{"sleep", "sleepy", true}, Case{"sleepy", "sleep", true}, Case{"aaaaaa", "aabbaa", false}})
    EXPECT_EQ(same_word(c.title, c.page), c.same) << c.title << " / " << c.page;
}

TEST(TitleLlm, TokensAreLowerCaseLetterAndDigitRuns) {
  EXPECT_EQ(tokens("Über-COVID\u00AD19: a 2nd look"), (std::vector<std::string>{"über", "covid19", "a", "2nd", "look"}));
  EXPECT_TRUE(tokens(" — ; ").empty());
}

// A hyphen followed by a space is closed up only when no conjunction such as "and" or "vs"
// follows. Leading labels ("Title:", "FULL TITLE:") and banners glued to the first word ("OPEN
// ACCESS", "OPEN") are removed. Curly quotes, newlines and runs of spaces are flattened. Trailing
// "Running title:" and "Authors:" tails are cut, and the full stop before "Authors" stays.
TEST(TitleLlm, TidyClosesBreaksAndDropsLabelsBannersAndQuotes) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"multi- centre trial", "multi-centre trial"},
                        Case{"pre- and post-operative care", "pre- and post-operative care"},
                        Case{"short- vs long-acting", "short- vs long-acting"},
                        Case{"Title: Effects of X", "Effects of X"},
                        Case{"FULL TITLE:  Effects of X", "Effects of X"},
                        Case{"OPEN ACCESSEffects of X", "Effects of X"},
                        Case{"OPENEffects of X", "Effects of X"},
                        Case{"  \u201CEffects\n of   X\u201D ", "Effects of X"},
                        Case{"Effects of X Running title: X and Y", "Effects of X"},
                        Case{"Effects of X. Authors: A. Smith", "Effects of X."}})
    EXPECT_EQ(tidy(c.in), c.out) << c.in;
}

// The page prints the title above its "Abstract" line. The title must have 4 to 45 tokens:
// "Evening light sleep" has 3 and words(46) has 46, so both fail. A plural or singular variant
// still matches. A title whose closing full stop is not printed after its last word is rejected.
// Any of the sent texts may carry the title, as the case with two texts shows.
TEST(TitleLlm, AcceptWantsFourToFortyFiveTokensPrintedInOrderBeforeTheAbstract) {
  const std::string page = "Journal of Care Research\nEvening light and sleep in care homes\nA. Author\nAbstract\n" +
                           words(30);
  const std::string long_page = words(46);
  struct Case {
    std::string title;
    std::vector<std::string> sent;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"Evening light and sleep in care homes", {page}, true},
      {"Evening light sleep", {page}, false},  // three tokens
      {"Evening light and sleep", {page}, true},
      {"Evening lights and sleep in care home", {page}, true},
      {words(45), {long_page}, true},
      {words(46), {long_page}, false},
      {"We show that the drug was safe.", {"We show that the drug was safe in use."}, false},
      {"We show that the drug was safe", {"We show that the drug was safe in use."}, true},
      {"Evening light and sleep in care homes", {"Journal of Care\nHomes\nAbstract\nEvening light and sleep in care homes"}, false},
      {"Evening light and sleep in care homes", {"Journal\n2 Introduction:\nEvening light and sleep in care homes"}, false},
      {"Evening light and sleep in care homes", {"Abstract\nEvening light and sleep in care homes", page}, true},
      {"Never printed on these pages", {page}, false},
      // Tokens spread over more than 3n + 8 page tokens from the first one.
      {"alpha beta gamma delta", {"alpha beta gamma " + words(17, "x") + " delta"}, false},
      {"alpha beta gamma delta", {"alpha beta gamma " + words(16, "x") + " delta"}, true},
      // A later start of the first token still finds a window.
      {"alpha beta gamma delta", {"alpha " + words(30, "x") + " alpha beta gamma delta"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(accept(c.title, c.sent), c.accepted) << c.title << " | " << c.sent[0];
}

// A first page of 60 words is sent alone. At 59 words the first later page of at least 20 words is
// added, so the 19-word page 2 is skipped and page 3 is taken. A cover sheet always gets a page
// added, and a page opening with the same "Manuscript Number" marker is skipped. Empty input sends
// nothing.
TEST(TitleLlm, FirstPagesTextAddsTheFirstRealPageAfterAShortOrCoverFirstPage) {
  const std::string cover = "Manuscript Number: X-1\nFull Title: Evening light\n" + words(80);
  struct Case {
    const char* name;
    std::vector<PageText> texts;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"60 words alone", {{1, words(60)}, {2, words(30)}}, {words(60)}},
      {"59 words and the next of 20", {{1, words(59)}, {2, words(19)}, {3, words(20)}, {4, words(40)}},
       {words(59), words(20)}},
      {"a cover sheet first", {{1, cover}, {2, "Manuscript Number: X-1 " + words(30)}, {3, words(25)}},
       {cover, words(25)}},
      {"nothing to add", {{1, words(5)}, {2, words(3)}}, {words(5)}},
  };
  for (const auto& c : cases) EXPECT_EQ(first_pages_text(c.texts), c.sent) << c.name;

  // 1500 repeats of "é " make 3000 characters (4500 bytes). The cap is 2000 counted by char_count,
  // so the limit is in characters, not bytes.
  std::string long_text;
  for (int i = 0; i < 1500; ++i) long_text += "é ";
  auto sent = first_pages_text({{1, long_text}});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(util::char_count(sent[0]), 2000u);
}

// Lines carry a text height. The label "Original Article" sits on its own line at 0.010 above
// title lines at 0.020, so the label is cut from the title. The first line holds label and title
// together, and that alone does not justify a cut. A leading space run and a colon after the label
// are also dropped.
TEST(TitleLlm, WithoutLabelCutsASmallTypeLabelOverAMultiLineTitle) {
  const std::vector<LabelLine> lines = {
      {"Original Article Effects of warm light on sleep in care homes", 0.008f},  // one line alone does not decide
      {"Journal of Care", 0.012f},
      {"Original Article", 0.010f},
      {"Effects of warm light on", 0.020f},
      {"sleep in care homes", 0.020f},
  };
  EXPECT_EQ(without_label("Original Article Effects of warm light on sleep in care homes", lines),
            "Effects of warm light on sleep in care homes");
  EXPECT_EQ(without_label("  Original Article: Effects of warm light on sleep in care homes", lines),
            "Effects of warm light on sleep in care homes");

  // Three tokens would stay: the title is left whole.
  const std::vector<LabelLine> short_title = {{"Original Article", 0.010f}, {"Sleep in", 0.020f}, {"homes", 0.020f}};
  EXPECT_EQ(without_label("Original Article Sleep in homes", short_title), "Original Article Sleep in homes");
  // The same height throughout, or only a one-line match: nothing to cut.
  const std::vector<LabelLine> even = {{"Original Article", 0.020f}, {"Effects of warm light on", 0.020f}};
  EXPECT_EQ(without_label("Original Article Effects of warm light on", even), "Original Article Effects of warm light on");
  EXPECT_EQ(without_label("Effects of warm light on", even), "Effects of warm light on");
}

// A page of hand-built lines whose text is the given line texts.
test::LineTable page_of(const std::vector<std::string>& lines) {
  // Each line spans x 0.1 to 0.9 with height 0.012 and is stacked 0.03 below the last. For
  // example, the third line starts at y = 0.1 + 0.06 = 0.16.
  test::LineTable rows;
  for (size_t i = 0; i < lines.size(); ++i)
    rows.push_back({lines[i], 0.1f, 0.1f + 0.03f * static_cast<float>(i), 0.9f, 0.012f});
  return rows;
}

// p1 has 70 words, so the first ask sends it alone. The first rule answers an empty title exactly
// once ("times": 1). That triggers one more ask carrying p2 (25 words) and p3, joined by "\n[next
// page]\n". The second answer's "Title:" label is removed by tidy and the result passes accept.
// The first request must ask for temperature 0.
TEST(TitleLlm, AnEmptyFirstAnswerIsAskedOnceMoreWithTheAddedPages) {
  const std::string p1 = words(70, "a");
  const std::string p2 = words(25, "b");
  const std::string p3 = "Evening light and sleep in care homes\n" + words(30, "c");
  const json rules = {{"models", {"gemma4:12b"}},
                      {"chat",
                       {{{"contains", "These are the first pages"}, {"times", 1}, {"json", {{"title", ""}}}},
                        {{"contains", "These are the first pages"},
                         {"json", {{"title", "Title: Evening light and sleep in care homes"}}}}}}};
  test::ModelStandin s(rules);
  const std::vector<PageText> texts = {{1, p1}, {2, p2}, {3, p3}};
  EXPECT_EQ(apply(test::standin_config(s), texts, "Rules title"), "Evening light and sleep in care homes");
  const auto reqs = s.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0]["body"]["messages"][0]["content"], golden_prompt() + p1);
  EXPECT_EQ(reqs[1]["body"]["messages"][0]["content"],
            golden_prompt() + p1 + "\n[next page]\n" + p2 + "\n[next page]\n" + p3);
  EXPECT_EQ(reqs[0]["body"]["options"]["temperature"], 0.0);
}

// Each case must fall back to the rules title: a hallucinated title not on the page, a reply that
// is not JSON, a non-string title, HTTP 500, and a 3000 ms delay against a 1 s time-out. Stderr
// stays silent without the debug switch. Exactly one request is made, since one page leaves
// nothing to add.
TEST(TitleLlm, AFailedOrUnusableAnswerLeavesTheRulesTitle) {
  const std::vector<PageText> texts = {{1, "Evening light and sleep in care homes\n" + words(70)}};
  struct Case {
    const char* name;
    json rule;
  };
  const std::vector<Case> cases = {
      {"hallucinated", {{"json", {{"title", "Morning light and mood in schools"}}}}},
      {"garbage", {{"reply", "no json here"}}},
      {"not a string", {{"json", {{"title", 7}}}}},
      {"server error", {{"status", 500}}},
      {"slower than the time-out", {{"json", {{"title", "Evening light and sleep in care homes"}}}, {"delay_ms", 3000}}},
  };
  for (const auto& c : cases) {
    test::ModelStandin s({{"models", {"gemma4:12b"}}, {"chat", {c.rule}}});
    auto cfg = test::standin_config(s);
    cfg.timeout_secs = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(apply(cfg, texts, "Rules title"), "Rules title") << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    EXPECT_EQ(s.requests().size(), 1u) << c.name << ": one page, so no retry";
  }
  // A free loopback port has nothing listening, so the connection fails. With no page texts at all
  // the rules title is also returned.
  llm::VlmConfig down;
  down.url = "http://127.0.0.1:" + std::to_string(test::free_loopback_port());
  down.timeout_secs = 1;
  EXPECT_EQ(apply(down, texts, "Rules title"), "Rules title");
  EXPECT_EQ(apply(down, {}, "Rules title"), "Rules title");
}

// The switch is set to an empty string and still prints, so only its presence is tested. Both
// titles are written as escaped strings, which turns a tab into \t and a quote into \".
TEST(TitleLlm, TheDebugSwitchPrintsTheRulesAndModelTitles) {
  test::ModelStandin s({{"models", {"gemma4:12b"}}, {"chat", {{{"json", {{"title", "Evening \"light\" and sleep"}}}}}}});
  const std::vector<PageText> texts = {{1, "Evening light and sleep\n" + words(70)}};
  test::EnvVar debug("TITLE_LLM_DEBUG", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(apply(test::standin_config(s), texts, "Rules\ttitle"), "Evening \"light\" and sleep");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[title_llm] rules: \"Rules\\ttitle\"\n[title_llm] model: \"Evening \\\"light\\\" and sleep\" → accepted\n");
}

// The label line is 0.008 high and the title lines are 0.02. The 70-word body keeps page_of's x
// and height but is moved to y 0.3 below the title. The model's answer includes the label and
// passes accept; read then cuts the label using the page's line heights.
TEST(TitleLlm, ReadCutsTheLabelFromTheAcceptedModelTitle) {
  test::TablePages doc;
  test::LineTable p1 = {{"Original Article", 0.1f, 0.08f, 0.3f, 0.008f},
                        {"Effects of warm light on", 0.1f, 0.11f, 0.8f, 0.02f},
                        {"sleep in care homes", 0.1f, 0.14f, 0.7f, 0.02f}};
  for (auto& row : page_of({words(70)})) p1.push_back({row.text, row.x0, 0.3f, row.x1, row.h});
  doc.add(1, p1);
  test::ModelStandin s({{"models", {"gemma4:12b"}},
                        {"chat", {{{"json", {{"title", "Original Article Effects of warm light on sleep in care homes"}}}}}}});
  EXPECT_EQ(read(test::standin_config(s), doc.runs(), "Rules title"), "Effects of warm light on sleep in care homes");
}

}  // namespace
}  // namespace vantorel::title_llm
