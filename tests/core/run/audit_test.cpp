// The audit ledger: the counts line, then invariants, orphan and never-cited references,
// headings found twice, uncaptioned or unmentioned displays and the abstract disagreement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/audit.h"

namespace vantorel::audit {
namespace {

using Lines = std::vector<std::string>;

// With empty input, the ledger is just the counts line: zeros, empty figure and table lists, and a
// middle dot between fields.
TEST(audit_ledger, NothingFoundIsTheSingleCountsLine) {
  EXPECT_EQ(report_from(structure::StructureInput{}, {}, {}),
            (Lines{"counts: refs 0 \u00b7 abstract 0w \u00b7 body 0w \u00b7 figs [] \u00b7 tabs []"}));
}

// Each pair in `also` gives another page where the heading was found and whether its text differs
// there. The middle field of `Elsewhere` stays empty.
types::Section heading(std::string label, uint32_t page, std::vector<std::pair<uint32_t, bool>> also) {
  types::Section s;
  s.label = std::move(label);
  s.page = page;
  for (auto [p, differs] : also) s.also.push_back(types::Elsewhere{p, std::nullopt, differs});
  return s;
}

// The 140 passed to `ledger` is the reader's abstract word count. Against the 210 counted, the gap
// of 70 is more than a quarter, so the DISAGREE line closes the list.
TEST(audit_ledger, WritesEveryKindOfLineInOrder) {
  structure::DocStructure doc;
  doc.counts = {.abstract_words = 210, .body_words = 3500, .references = 3};
  auto& r = doc.crosscheck;
  r.figures.defined = {1, 2};
  r.figures.referenced_not_defined = {3};
  r.tables.defined = {1, 2};
  r.tables.defined_not_referenced = {2};
  r.tables.referenced_not_defined = {4, 5};
  // Invariants print in the order given, each with its id in brackets. The numbers in their last
  // field do not show in the line.
  r.invariants = {{"references.cited", "references", "The text cites [9].", {9, 3}},
                  {"figures.order", "figures", "Out of order.", {2}}};
  // 100 characters, the last 64 of them counted in code points, between spaces.
  const std::string snippet = "  " + std::string(36, 'a') + "\u00e9" + std::string(62, 'b') + "\u2014 \n";
  // After the spaces and the newline are trimmed, the snippet is 100 code points. The last 64 are
  // the é, 62 b's and the dash, and they are kept behind an ellipsis. The short "[12]" still gets
  // the ellipsis, and page 0 prints as p0.
  r.references.unmatched_citations = {crosscheck::Mention{snippet, 4}, crosscheck::Mention{"[12]", 0}};
  r.references.uncited = {2, 7};
  // Number 2 appears twice, and only the first entry's title is used, cut to 56 characters. Number
  // 7 has no entry, so its line ends after the bracket and a space.
  r.references.references = {
      {.number = 1, .title = "Cited"},
      {.number = 2, .title = "A very long title of a reference that runs on well beyond the cut here"},
      {.number = 2, .title = "A second entry with the same number"},
  };
  // "Results" repeats with the same text and gives no line. "Methods" and "ÉTUDE" get lowercased
  // lines that list every page in ascending order, the duplicate p2 included. One differing repeat
  // is enough for a line.
  doc.sections = {heading("Methods", 7, {{3, true}}), heading("Results", 5, {{9, false}}),
                  heading("\u00c9TUDE", 4, {{2, false}, {8, true}, {2, false}})};

  EXPECT_EQ(ledger(doc, 140),
            (Lines{
                "counts: refs 3 \u00b7 abstract 210w \u00b7 body 3500w \u00b7 figs [1, 2] \u00b7 tabs [1, 2]",
                "invariant [references.cited] The text cites [9].",
                "invariant [figures.order] Out of order.",
                "orphan-citation p4 \u2026\u00e9" + std::string(62, 'b') + "\u2014",
                "orphan-citation p0 \u2026[12]",
                "never-cited [2] A very long title of a reference that runs on well beyon",
                "never-cited [7] ",
                "methods captioned twice with different text: p3, p7",
                "\u00e9tude captioned twice with different text: p2, p2, p4, p8",
                "figure mentioned but never captioned: [3]",
                "table mentioned but never captioned: [4, 5]",
                "table captioned but never mentioned: [2]",
                "DISAGREE abstract words: counts 210 vs reader 140",
            }));
}

// `counted` is the structure's abstract word count, `reader` the other reading, and `disagree`
// whether a DISAGREE line is expected.
struct AbstractCase {
  uint32_t counted;
  uint32_t reader;
  bool disagree;
};

class audit_abstract_words : public testing::TestWithParam<AbstractCase> {};

// By these cases, a gap of 50 on 300 and of 40 between 160 and 200 pass, while a gap of 100
// disagrees. A reader of 0 never disagrees, and the two ends of the uint32 range do disagree.
TEST_P(audit_abstract_words, DisagreesWhenTheCountIsMoreThanAQuarterOff) {
  const auto& c = GetParam();
  structure::DocStructure doc;
  doc.counts.abstract_words = c.counted;
  const Lines lines = ledger(doc, c.reader);
  // The counts line always comes first, so a disagreement makes exactly two lines.
  ASSERT_EQ(lines.size(), c.disagree ? 2u : 1u);
  if (c.disagree) {
    EXPECT_EQ(lines[1], "DISAGREE abstract words: counts " + std::to_string(c.counted) + " vs reader " +
                            std::to_string(c.reader));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, audit_abstract_words,
                         testing::Values(AbstractCase{300, 250, false}, AbstractCase{300, 200, true},
                                         AbstractCase{300, 0, false}, AbstractCase{100, 200, true},
                                         AbstractCase{160, 200, false}, AbstractCase{UINT32_MAX, 1, true},
                                         AbstractCase{0, UINT32_MAX, true}));

}  // namespace
}  // namespace vantorel::audit
