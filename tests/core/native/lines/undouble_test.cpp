/*
 * Checks undouble, which gives a page's runs back rewritten only when enough of them hold text
 * printed twice over in a box too narrow for it, and undecoded, which flags text that looks like
 * it was never decoded. The cases show a rewrite needs three doubled candidates, at least two of
 * them with real words. Only the text of a rewritten run changes. Once a page qualifies, other
 * long runs also lose a tail that repeats earlier text.
 */
#include "native/lines/undouble.h"

#include <gtest/gtest.h>

#include "native/lines/undecoded.h"
#include "runs.h"

namespace {

using namespace vantorel;
using native::lines::undouble;
using test::run;

// 1.6 x 0.05 / (0.65 x 0.012) = 10.3: a run of 11 or more characters in this box is over-full.
pdf::TextRun heading(std::string text, float t) { return run(std::move(text), 0.1f, t, 0.05f, 0.012f); }

// Keeps only the texts, so a whole rewritten page can be compared in one expectation.
std::vector<std::string> run_texts(const std::vector<pdf::TextRun>& runs) {
  std::vector<std::string> out;
  for (const auto& r : runs) out.push_back(r.text);
  return out;
}

TEST(undouble, PagesWithThreeDoubledRunsAreRewritten) {
  std::vector<pdf::TextRun> runs = {heading("ResultsResults", 0.1f), heading("MethodsMethods", 0.2f),
                                    run("plain text that stays", 0.1f, 0.3f, 0.5f, 0.012f)};
  // Two doubled headings are one short of the three a rewrite needs, so undouble gives back no
  // value.
  EXPECT_FALSE(undouble(runs)) << "two doubled runs";

  // A third doubled run. With one space between the halves, the space stays with the first half,
  // which gives "Results ".
  runs.push_back(heading("Results Results", 0.4f));
  auto out = undouble(runs);
  ASSERT_TRUE(out);
  EXPECT_EQ(run_texts(*out), (std::vector<std::string>{"Results", "Methods", "plain text that stays", "Results "}));
  // Left, width and top of every run match the input, so a rewrite keeps each box where it was.
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ((*out)[i].l, runs[i].l);
    EXPECT_EQ((*out)[i].w, runs[i].w);
    EXPECT_EQ((*out)[i].t, runs[i].t);
  }
}

// Each case holds a page of three runs, or none, and whether undouble rewrites it.
TEST(undouble, CandidatesNeedAnOverfullBoxAndRealWords) {
  struct Case {
    const char* name;
    std::vector<pdf::TextRun> runs;
    bool rewritten;
  } cases[] = {
      {"short words never qualify",
       {run("abab", 0.1f, 0.1f, 0.01f, 0.012f), run("cdcd", 0.1f, 0.2f, 0.01f, 0.012f),
        run("efef", 0.1f, 0.3f, 0.01f, 0.012f)},
       false},
      {"one worded candidate of three",
       {heading("ResultsResults", 0.1f), run("abab", 0.1f, 0.2f, 0.01f, 0.012f), run("cdcd", 0.1f, 0.3f, 0.01f, 0.012f)},
       false},
      {"two worded candidates of three",
       {heading("ResultsResults", 0.1f), heading("Méthodes Méthodes", 0.2f), run("abab", 0.1f, 0.3f, 0.01f, 0.012f)},
       true},
      {"two spaces in the middle",
       {heading("ResultsResults", 0.1f), heading("MethodsMethods", 0.2f), heading("Results  Results", 0.3f)},
       false},
      {"room for every character",
       {heading("ResultsResults", 0.1f), heading("MethodsMethods", 0.2f), run("ResultsResults", 0.1f, 0.3f, 0.12f, 0.012f)},
       false},
      {"a zero height has room for anything",
       {heading("ResultsResults", 0.1f), heading("MethodsMethods", 0.2f), run("TablesTables", 0.1f, 0.3f, 0.05f, 0)},
       false},
      {"a zero width has room for nothing",
       {heading("ResultsResults", 0.1f), heading("MethodsMethods", 0.2f), run("TablesTables", 0.1f, 0.3f, 0, 0)},
       true},
      {"one character halves", {heading("ResultsResults", 0.1f), heading("MethodsMethods", 0.2f), heading("aa", 0.3f)},
       false},
      {"empty page", {}, false},
  };
  // Only whether a rewrite happened is checked here, not the texts it produces.
  for (const auto& c : cases) EXPECT_EQ(undouble(c.runs).has_value(), c.rewritten) << c.name;
}

// Every page here qualifies through its three doubled headings, so the last two runs show what a
// rewrite does to the rest of the page.
TEST(undouble, RewrittenPagesLoseRepeatedTails) {
  std::vector<pdf::TextRun> runs = {heading("ResultsResults", 0.1f), heading("MethodsMethods", 0.2f),
                                    heading("TablesTables", 0.3f),
                                    // 30 characters whose last 13 already occur earlier.
                                    run("abcdefghijklmXYZWabcdefghijklm", 0.1f, 0.4f, 0.6f, 0.012f),
                                    // 23 characters are never shortened.
                                    run("abcdefghijkXabcdefghijk", 0.1f, 0.5f, 0.6f, 0.012f)};
  auto out = undouble(runs);
  ASSERT_TRUE(out);
  // The 13-character tail "abcdefghijklm" is dropped from the 30 characters, leaving 17.
  EXPECT_EQ((*out)[3].text, "abcdefghijklmXYZW");
  // At 23 characters this run is kept whole, even though its tail repeats too.
  EXPECT_EQ((*out)[4].text, "abcdefghijkXabcdefghijk");
}

// The cases show undecoded needs at least six characters and a control character that does not end
// the trimmed text, and allows vowels in at most a quarter of the text.
TEST(lines_undecoded, ControlCharactersWithFewVowels) {
  struct Case {
    std::string text;
    bool undecoded;
  } cases[] = {
      {"bcdfg\x01hjklm", true},
      {"bcdfghjklm\x01", false},           // a final control character does not count
      {"  bcdfghjklm\x02 \n", false},      // nor one that ends the trimmed text
      {"b\x01" "c", false},                // too short
      {"bc\x01" "dfg", true},              // six characters
      {"bc\x01" "df", false},              // five
      {"ab\x01" "dfgeh", true},            // 8 characters, 2 vowels: a quarter
      {"ab\x01" "dfeeh", false},           // 3 vowels
      {"bcdfg\thjklm", false},             // tab is no control character here
      {"bcdfg\x1f" "hjklm", true},
      {"bcdfghjklm", false},
  };
  // Each case prints its text when it fails, so the odd bytes show in the output.
  for (const auto& c : cases) EXPECT_EQ(native::lines::undecoded(c.text), c.undecoded) << c.text;
}

}  // namespace
