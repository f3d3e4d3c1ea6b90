// The abstract's extent read by the text model: the window it reads, the phrases found
// in the printed words, the grounded abstract and its comparison with the rules one.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "line_table.h"
#include "loopback.h"
#include "models/abstract_llm.h"
#include "util/unicode.h"

namespace vantorel::abstract_llm {
namespace {

using nlohmann::json;
using test::LineRow;
using test::LineTable;
using test::TablePages;

// A line of exactly `chars` characters, most of them two bytes long. The tag keeps
// every line's letters its own, so none reads as a running line.
std::string line_text(size_t chars) {
  // The counter persists across calls, so each line gets a fresh tag: 'q' and three letters giving
  // n in base 26, most significant first. For n = 27 the tag is "qabb" (27/676 = 0, 27/26 = 1, 27
  // % 26 = 1).
  static size_t next = 0;
  const size_t n = next++;
  std::string s = {'q', static_cast<char>('a' + n / 676 % 26), static_cast<char>('a' + n / 26 % 26),
                   static_cast<char>('a' + n % 26)};
  // Positions 4, 14, 24 and so on get a space, unless that would be the last character, so a line
  // never ends in one. The rest are "é", which is two bytes in UTF-8. For chars = 10 the line is
  // the tag, a space and five "é": 10 characters, 15 bytes. Below four characters the tag alone is
  // returned.
  for (size_t i = s.size(); i < chars; ++i) s += (i % 10 == 4 && i + 1 < chars) ? " " : "é";
  return s;
}

// `count` body lines of `chars` characters down a one-column page.
LineTable body_lines(size_t count, size_t chars, float top = 0.05f, float step = 0.017f) {
  // Only the vertical value changes, growing by `step` per row. With the defaults, 49 rows run
  // from 0.05 down to about 0.87.
  LineTable rows;
  for (size_t i = 0; i < count; ++i)
    rows.push_back({line_text(chars), 0.1f, top + step * static_cast<float>(i), 0.9f, 0.008f});
  return rows;
}

// Strips the footnote mark from the front of each word and rejoins the words with single spaces,
// so any run of whitespace comes back as one space.
std::string without_marks(std::string_view text) {
  std::string out;
  for (auto w : util::words(text)) {
    if (w.starts_with(kFootnoteMark)) w.remove_prefix(kFootnoteMark.size());
    out += (out.empty() ? "" : " ") + std::string(w);
  }
  return out;
}

size_t page_count(std::string_view window) {
  size_t n = 1;
  // Each "[next page]" separator adds one page to the starting count of one. Stepping `at` past
  // each hit keeps the search moving. A window with no separator, even an empty one, counts as one
  // page.
  for (size_t at = 0; (at = window.find("\n[next page]\n", at)) != std::string_view::npos; ++at) ++n;
  return n;
}

TEST(AbstractLlm, WindowTakesTwoPagesAlwaysAndMoreOnlyWhileShort) {
  struct Case {
    const char* name;
    std::vector<LineTable> pages;
    size_t taken;
  };
  // 49 lines of 100 counted characters, then a page break of 13 and one line.
  auto after_4900 = [](size_t chars) {
    // The second page's line decides the outcome. 4900 + 13 for the break + 85 characters + its
    // newline = 4999, just short of 5000, so a third page is read. With 86 characters the total is
    // 5000 and the window stops at two pages.
    return std::vector<LineTable>{body_lines(49, 99), body_lines(1, chars), body_lines(1, 20), body_lines(1, 20)};
  };
  // A first page of 52 full lines already passes 5000 counted characters, so only the second page
  // joins it.
  const std::vector<Case> cases = {
      {"five short pages", {body_lines(2, 30), body_lines(2, 30), {}, body_lines(2, 30), body_lines(2, 30)}, 4},
      {"a long first page", {body_lines(52, 99), body_lines(1, 20), body_lines(1, 20)}, 2},
      {"4999 after two pages", after_4900(85), 3},
      {"5000 after two pages", after_4900(86), 2},
  };
  for (const auto& c : cases) {
    TablePages doc;
    for (size_t p = 0; p < c.pages.size(); ++p) doc.add(static_cast<uint32_t>(p + 1), c.pages[p]);
    const std::string w = window(doc.runs());
    EXPECT_EQ(page_count(w), c.taken) << c.name;
    // None of these pages yields a line the window marks as a footnote.
    EXPECT_EQ(w.find(kFootnoteMark), std::string::npos) << c.name;
  }
}

TEST(AbstractLlm, WindowEndsBeforeTheLineThatWouldPass9000Characters) {
  // 4500 counted on page 1; the break and 40 lines bring 8513, four footnote lines 8913.
  // The footnote lines count as printed, not in their longer marked form.
  for (auto [last, kept] : {std::pair<size_t, bool>{87, true}, {88, false}}) {
    // Body rows spaced 0.018 apart end near 0.75, above the notes that start at 0.80.
    LineTable page2 = body_lines(40, 99, 0.05f, 0.018f);
    LineTable notes;
    for (size_t i = 0; i < 6; ++i) {
      // Four full notes come first, then the note of `last` characters that decides the cut, then
      // a five-character note that would still fit.
      const size_t chars = i < 4 ? 99 : i == 4 ? last : 5;
      // The notes are smaller (0.006) and packed tighter than body rows at the foot of the page,
      // and the window marks them as footnotes.
      notes.push_back({line_text(chars), 0.1f, 0.80f + 0.0095f * static_cast<float>(i), 0.9f, 0.006f});
    }
    page2.insert(page2.end(), notes.begin(), notes.end());
    // Page 3 exists, so the window stopping at two pages is caused by the cut, not by the end of
    // the text.
    TablePages doc{{1, body_lines(45, 99)}, {2, page2}, {3, body_lines(2, 20)}};

    const std::string w = window(doc.runs());
    const auto lines = util::lines(w);
    ASSERT_GE(lines.size(), 2u);
    // The window ends in a newline, so the split leaves an empty last entry, and the final text
    // line is the one before it.
    EXPECT_EQ(lines.back(), "");
    const std::string_view final_line = lines[lines.size() - 2];
    EXPECT_TRUE(final_line.starts_with(kFootnoteMark)) << "footnote lines are marked";
    // line_text separates words with single spaces, so rejoining the unmarked words reproduces the
    // note exactly.
    EXPECT_EQ(without_marks(final_line), kept ? notes[4].text : notes[3].text) << last;
    EXPECT_EQ(w.find(notes[5].text), std::string::npos) << "nothing after the cut, though it would fit";
    EXPECT_EQ(page_count(w), 2u);
  }
}

TEST(AbstractLlm, FindPhrasesInThePrintedWords) {
  const std::string text = "The quick, brown — FOXES jump over the lazy dog";
  // Indexes: 0 "The", 1 "quick", 2 "brown", 3 "FOXES", 4 "jump", 5 "over", 6 "the", 7 "lazy", 8
  // "dog".
  const auto words = words_of(text);
  ASSERT_EQ(words.size(), 9u) << "the dash has no letters and is no word";
  struct Case {
    const char* phrase;
    size_t start, least;
    std::optional<size_t> at;
  };
  // find gives the index where the phrase begins, searching from `start`, and gives nothing for a
  // phrase of fewer than `least` words. Case and punctuation are ignored, and the phrase's last
  // word need only begin a printed word: "fox" matches "FOXES" and "d" matches "dog". A phrase
  // running past the last word, a start beyond the end, or a phrase with no letters gives nothing.
  for (const Case& c : {Case{"quick brown fox", 0, 3, 1}, Case{"Quick; brown FOXES", 0, 3, 1},
                        Case{"quick brown", 0, 3, std::nullopt}, Case{"quick brwn foxes", 0, 3, std::nullopt},
                        Case{"the", 1, 1, 6}, Case{"the", 7, 1, std::nullopt}, Case{"d", 0, 1, 8},
                        Case{"lazy dog cat", 0, 1, std::nullopt}, Case{"dog", 20, 1, std::nullopt},
                        Case{"— ,", 0, 0, std::nullopt}}) {
    EXPECT_EQ(find(words, c.phrase, c.start, c.least), c.at) << c.phrase << " from " << c.start;
  }
  // The stored word keeps its printed case; only matching ignores it.
  EXPECT_EQ(words[3].printed, "FOXES");
}

// Joins the prefix plus each number in [from, to) with spaces; numbered("w", 0, 3) is "w0 w1 w2",
// and from >= to gives an empty string.
std::string numbered(const std::string& prefix, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) out += (out.empty() ? "" : " ") + prefix + std::to_string(i);
  return out;
}

TEST(AbstractLlm, CompareOpeningsAndWordCounts) {
  struct Case {
    const char* name;
    std::string rules;
    std::optional<std::string> grounded;
    json expect;
  };
  // The allowance on word counts is larger for longer texts: 10 off 310 agrees and 20 off 320 does
  // not, while at ten words 3 off agrees and 4 off does not. The openings may differ by three
  // words later or one earlier, but not by five. "Background:" counts as a word and the dash does
  // not, giving 103. An empty rules abstract never agrees, and no grounded text means found is
  // false with zero model words.
  const std::vector<Case> cases = {
      {"300 against 310", numbered("w", 0, 310), numbered("w", 0, 300),
       {{"nativeWords", 310}, {"modelWords", 300}, {"found", true}, {"agreed", true}}},
      {"300 against 320", numbered("w", 0, 320), numbered("w", 0, 300),
       {{"nativeWords", 320}, {"modelWords", 300}, {"found", true}, {"agreed", false}}},
      {"at least three words of room", numbered("w", 0, 10), numbered("w", 0, 7),
       {{"nativeWords", 10}, {"modelWords", 7}, {"found", true}, {"agreed", true}}},
      {"four words off", numbered("w", 0, 10), numbered("w", 0, 6),
       {{"nativeWords", 10}, {"modelWords", 6}, {"found", true}, {"agreed", false}}},
      {"starts three words later", "Background: — x y " + numbered("w", 0, 100), numbered("w", 0, 100),
       {{"nativeWords", 103}, {"modelWords", 100}, {"found", true}, {"agreed", true}}},
      {"starts five words later", numbered("x", 0, 5) + " " + numbered("w", 0, 100), numbered("w", 0, 100),
       {{"nativeWords", 105}, {"modelWords", 100}, {"found", true}, {"agreed", false}}},
      {"starts one word earlier", numbered("w", 0, 100), numbered("w", 1, 101),
       {{"nativeWords", 100}, {"modelWords", 100}, {"found", true}, {"agreed", true}}},
      {"another opening", numbered("w", 0, 100), numbered("w", 50, 150),
       {{"nativeWords", 100}, {"modelWords", 100}, {"found", true}, {"agreed", false}}},
      {"no rules abstract", "", "a b c",
       {{"nativeWords", 0}, {"modelWords", 3}, {"found", true}, {"agreed", false}}},
      {"nothing grounded", numbered("w", 0, 40), std::nullopt,
       {{"nativeWords", 40}, {"modelWords", 0}, {"found", false}, {"agreed", false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(crosscheck::to_json(compare(c.rules, c.grounded)), c.expect) << c.name;
}

TEST(AbstractLlm, CopyrightLinesCutOnlyAfterMoreThan29Words) {
  const std::string thirty = numbered("w", 0, 30);
  const std::string twenty_nine = numbered("w", 0, 29);
  struct Case {
    const char* name;
    std::string text;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"a sign and a year", thirty + " end. © 2021 The Authors", thirty + " end."},
      {"the word and a year", thirty + " end!  Copyright 2019 Elsevier", thirty + " end!"},
      {"a licence sentence", thirty + " ends here. 2020 The Authors. Published by Others Ltd.", thirty + " ends here."},
      {"an ellipsis before it", thirty + " so... 2020 Some Press. All rights reserved.", thirty + " so..."},
      {"within the first 29 words", twenty_nine + " © 2021 The Authors", twenty_nine + " © 2021 The Authors"},
      {"an early line, then a late one", "© 2020 A. " + thirty + " Copyright: B", "© 2020 A. " + thirty},
      {"none", thirty + " the year 2020 went by.", thirty + " the year 2020 went by."},
  };
  for (const auto& c : cases) EXPECT_EQ(without_copyright(c.text), c.expect) << c.name;
}

// A front text whose abstract runs 24 words from "Poor sleep" to the keywords.
const std::string kWindow =
    "Evening light and sleep\nAbstract\nBackground: Poor sleep is common among older adults in care, and evening "
    "light\nMethods: twelve homes took part in this trial.\nConclusions: Warm light helps.\n[next page]\n"
    "Keywords: sleep; light\n1 Introduction\n";
// The rules-side abstract for the same text; its "Background:" label makes it 25 words.
const std::string kAbstract =
    "Background: Poor sleep is common among older adults in care, and evening light Methods: twelve homes took "
    "part in this trial. Conclusions: Warm light helps.";

// What grounding keeps when the reply's end is the conclusions line: the 20 words from "Poor" to
// "trial.".
const std::string kEndsBeforeConclusions =
    "Poor sleep is common among older adults in care, and evening light Methods: twelve homes took part in this "
    "trial.";

TEST(AbstractLlm, JudgeReplies) {
  struct Case {
    const char* name;
    json reply;
    std::string rules;
    std::optional<json> check;  // nothing: no check at all
    std::optional<std::string> grounded;
  };
  const std::string two_fifty = numbered("w", 0, 250);
  // A reply without "first" gives no check. An empty or non-string "first" still gives one, with
  // found false, and it agrees when the rules text has no words either.
  const std::vector<Case> cases = {
      {"no first", {{"after", "Keywords"}}, kAbstract, std::nullopt, std::nullopt},
      {"no abstract, none by the rules", {{"first", ""}, {"after", " "}}, " ",
       json{{"nativeWords", 0}, {"modelWords", 0}, {"found", false}, {"agreed", true}}, std::nullopt},
      {"no abstract, 250 words by the rules", {{"first", ""}, {"after", ""}}, two_fifty,
       json{{"nativeWords", 250}, {"modelWords", 0}, {"found", false}, {"agreed", false}}, std::nullopt},
      {"a first that is no text", {{"first", 5}, {"after", ""}}, "",
       json{{"nativeWords", 0}, {"modelWords", 0}, {"found", false}, {"agreed", false}}, std::nullopt},
      {"found and agreed, the last word cut short",
       {{"first", "Poor sleep is common among older adults in ca"}, {"after", "Keywords: sleep; light"}}, kAbstract,
       json{{"nativeWords", 25}, {"modelWords", 24}, {"found", true}, {"agreed", true}},
       "Poor sleep is common among older adults in care, and evening light Methods: twelve homes took part in this "
       "trial. Conclusions: Warm light helps."},
      {"an end before the closing part",
       {{"first", "Poor sleep is common"}, {"after", "Conclusions: Warm light helps."}}, kAbstract,
       json{{"nativeWords", 25}, {"modelWords", 20}, {"found", true}, {"agreed", false}, {"endsAtPart", true}},
       kEndsBeforeConclusions},
      {"a closing part, but one part label in the rules",
       {{"first", "Poor sleep is common"}, {"after", "Conclusions: Warm light helps."}}, "Methods: " + two_fifty,
       json{{"nativeWords", 251}, {"modelWords", 20}, {"found", true}, {"agreed", false}}, kEndsBeforeConclusions},
      {"an end within 15 words of the start", {{"first", "Poor sleep is common"}, {"after", "evening light"}},
       kAbstract, json{{"nativeWords", 25}, {"modelWords", 0}, {"found", false}, {"agreed", false}}, std::nullopt},
      {"a first of two words", {{"first", "Poor sleep"}, {"after", "Keywords"}}, kAbstract,
       json{{"nativeWords", 25}, {"modelWords", 0}, {"found", false}, {"agreed", false}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The cut-short "ca" still grounds on "care,". Grounding starts at "Poor" and leaves out the
    // label, and 24 words agree with 25. With kAbstract's three part labels, an end at a part is
    // flagged endsAtPart; a rules text labelled only "Methods:" is not. An end within 15 words of
    // the start, or a two-word first, finds nothing.
    auto got = judge(c.reply, kWindow, c.rules);
    ASSERT_EQ(got.has_value(), c.check.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(crosscheck::to_json(got->check), *c.check) << c.name;
    EXPECT_EQ(got->grounded, c.grounded) << c.name;
  }
}

// Page 1: title, authors, the abstract's start and an affiliation footnote at the
// foot of the page; page 2: the rest of the abstract, the keywords and the body.
const TablePages& front_pages() {
  // Built on the first call and never deleted, so the returned reference stays valid for every
  // test.
  static const TablePages* doc = [] {
    // The lines from 0.80 down are smaller than the abstract lines and fall between the abstract's
    // two halves in reading order; grounding skips them.
    LineTable p1 = {
        {"Evening light and sleep in care homes", 0.1f, 0.06f, 0.9f, 0.022f},
        {"Mara Lindqvist1 and Ines Varga2", 0.1f, 0.10f, 0.7f, 0.012f},
        {"Abstract", 0.1f, 0.16f, 0.3f, 0.012f},
        {"Poor sleep is common among older adults who live in residential", 0.1f, 0.60f, 0.9f, 0.011f},
        {"care, and the light they receive in the evening is one of the few", 0.1f, 0.62f, 0.9f, 0.011f},
        {"factors that staff can change. We asked whether warm, dim evening", 0.1f, 0.64f, 0.9f, 0.011f},
        {"1 Department of Ageing, University of Eastmoor", 0.1f, 0.80f, 0.8f, 0.008f},
        {"2 Correspondence: ines.varga@valdry.example.org", 0.1f, 0.815f, 0.8f, 0.008f},
        {"Received 3 May; accepted 9 June", 0.1f, 0.83f, 0.8f, 0.008f},
        {"Published online 1 July", 0.1f, 0.845f, 0.8f, 0.008f},
    };
    LineTable p2 = {
        {"lighting in shared rooms improves night-time sleep quality.", 0.1f, 0.06f, 0.9f, 0.011f},
        {"Keywords: sleep quality; light exposure; residential care", 0.1f, 0.09f, 0.9f, 0.011f},
        {"1 Introduction", 0.1f, 0.13f, 0.4f, 0.013f},
        {"Light in the evening shifts the body clock of older adults.", 0.1f, 0.16f, 0.9f, 0.011f},
    };
    auto* d = new TablePages;
    d->add(1, p1);
    d->add(2, p2);
    return d;
  }();
  return *doc;
}

// The abstract joined across the page break without the footnote lines: 44 words, as the check
// below expects.
const std::string kFrontAbstract =
    "Poor sleep is common among older adults who live in residential care, and the light they receive in the "
    "evening is one of the few factors that staff can change. We asked whether warm, dim evening lighting in "
    "shared rooms improves night-time sleep quality.";

TEST(AbstractLlm, FootnotesAreLeftOutOfTheAbstractButTheModelReadsThem) {
  json reply = {{"first", "Poor sleep is common among older adults who"},
                {"after", "Keywords: sleep quality; light exposure; residential care"}};
  test::ModelStandin s(json{{"models", {"gemma4:12b"}},
                            {"chat", {{{"contains", "Find its ABSTRACT"}, {"json", reply}}}}});
  llm::VlmConfig cfg;
  cfg.url = s.url();
  cfg.model = "gemma4:12b";
  auto checked = check(cfg, front_pages().runs(), kFrontAbstract);
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->grounded, kFrontAbstract);
  EXPECT_EQ(crosscheck::to_json(checked->check),
            (json{{"nativeWords", 44}, {"modelWords", 44}, {"found", true}, {"agreed", true}}));

  const auto reqs = s.requests();
  ASSERT_EQ(reqs.size(), 1u);
  const json& body = reqs[0]["body"];
  EXPECT_EQ(body["options"]["temperature"], 0.0);
  EXPECT_EQ(body["format"], "json");
  const auto bytes = test::fixture_bytes("golden/abstract-prompt.txt");
  const std::string golden(bytes.begin(), bytes.end());
  // Stops with a plain failure when the stored prompt file is missing or empty.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(body["messages"][0]["content"], golden);

  // The same footnote lines are marked in the window itself.
  const std::string w = window(front_pages().runs());
  // Every word of a footnote line carries the mark, the leading "1" included; abstract words carry
  // none.
  EXPECT_NE(w.find("\uE0001 \uE000Department"), std::string::npos) << w;
  EXPECT_EQ(w.find("\uE000Poor"), std::string::npos);
}

TEST(AbstractLlm, NoCheckWithoutFrontTextOrAModelAnswer) {
  // The reply has "start" but no "first".
  test::ModelStandin s(json{{"models", {"gemma4:12b"}},
                            {"chat", {{{"contains", "Find its ABSTRACT"}, {"json", {{"start", 1}}}}}}});
  llm::VlmConfig cfg;
  cfg.url = s.url();
  cfg.model = "gemma4:12b";
  TablePages blank{{1, {{"12", 0.5f, 0.95f, 0.52f, 0.01f}}}};  // a page number only
  EXPECT_FALSE(check(cfg, blank.runs(), kFrontAbstract));
  EXPECT_TRUE(s.requests().empty()) << "an empty window asks nothing";
  EXPECT_FALSE(check(cfg, front_pages().runs(), kFrontAbstract)) << "a reply without \"first\"";
  cfg.model = "absent:1";
  EXPECT_FALSE(check(cfg, front_pages().runs(), kFrontAbstract)) << "a model error";
}

}  // namespace
}  // namespace vantorel::abstract_llm
