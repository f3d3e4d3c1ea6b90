// Line-end hyphen markers in the lines of the heading signals.
#include <gtest/gtest.h>

#include "pdf/signals.h"
#include "pdf/soft_hyphen.h"

namespace pdf = vantorel::pdf;
namespace sh = vantorel::soft_hyphen;

namespace {

const sh::Lexicon& lexicon() {
  static const sh::Lexicon lex = sh::Lexicon::from_texts({"the treatment of well-known cases"});
  return lex;
}

using Lines = std::vector<std::pair<uint32_t, std::string>>;

Lines healed(Lines lines) {
  pdf::HeadingSignals s;
  s.bold_lines = std::move(lines);
  sh::heal_signals(lexicon(), s);
  return s.bold_lines;
}

}  // namespace

TEST(heading_signals_heal, LineEndMarkersLookAtTheNextLineOfThePage) {
  struct Case {
    const char* what;
    Lines lines, want;
  } cases[] = {
      {"joined halves get no hyphen", {{1, "Treat\x02"}, {1, "ment of cases"}}, {{1, "Treat"}, {1, "ment of cases"}}},
      {"a known compound keeps its hyphen",
       {{1, "Well\x02"}, {1, "known results"}},
       {{1, "Well-"}, {1, "known results"}}},
      {"a last line on its page gets none",
       {{1, "Well\x02"}, {2, "known results"}},
       {{1, "Well"}, {2, "known results"}}},
      {"nor does the last line", {{3, "Well\x02"}}, {{3, "Well"}}},
      {"trailing white space goes too", {{1, "Well\x02 "}, {1, "known"}}, {{1, "Well-"}, {1, "known"}}},
      {"a marker inside is settled with the text", {{1, "Treat\x02ment plans"}}, {{1, "Treatment plans"}}},
      {"a line without a marker is left alone", {{1, "Plain  text "}}, {{1, "Plain  text "}}},
  };
  for (const auto& c : cases) EXPECT_EQ(healed(c.lines), c.want) << c.what;
}

TEST(heading_signals_heal, LineFontsAreHealedWithinTheirOwnList) {
  pdf::HeadingSignals s;
  s.bold_lines = {{1, "Well\x02"}};
  s.line_fonts = {{1, {"Well\x02", "F-Bold", 12, true}}, {1, {"known cases", "F", 10, false}}};
  sh::heal_signals(lexicon(), s);
  EXPECT_EQ(s.bold_lines, (Lines{{1, "Well"}}));  // its list has no next line
  EXPECT_EQ(s.line_fonts[0].second.text, "Well-");
  EXPECT_EQ(s.line_fonts[0].second.font, "F-Bold");
  EXPECT_EQ(s.line_fonts[1].second.text, "known cases");
}
