// Checked layout grids typeset from phrases built in code.
#include <gtest/gtest.h>

#include "tables/table_llm.h"

namespace vantorel::table_llm {
namespace {

Phrase phrase(std::vector<Seg> segs, size_t line, float x0, float x1 = -1) {
  const float top = 0.1f + 0.02f * static_cast<float>(line);
  return {std::move(segs), line, x0, x1 < 0 ? x0 + 0.05f : x1, top, top + 0.01f};
}

Phrase plain(std::string text, size_t line, float x0) { return phrase({{std::move(text), false}}, line, x0); }

GridCell cell(std::vector<size_t> fragments, size_t span = 1) { return {std::move(fragments), span}; }

// The cell's segments, "^" before a superscript one, "|" between them.
std::string shown(const std::vector<Seg>& segs) {
  std::string s;
  for (const auto& g : segs) s += (s.empty() ? "" : "|") + std::string(g.sup ? "^" : "") + g.text;
  return s;
}

TEST(LayoutTypeset, RowLabelsAreIndentedByTheirDistanceFromTheLeftmostLabel) {
  // One heading row whose label starts right of the body labels, then labels at the offsets.
  struct Case {
    float offset;
    uint8_t indent;
  };
  const std::vector<Case> cases{{0.0f, 0}, {0.005f, 0}, {0.0065f, 1}, {0.02f, 2}, {0.05f, 3}};
  std::vector<Phrase> p{plain("Characteristic", 0, 0.13f), plain("n", 0, 0.3f)};
  Grid g{{{cell({0}), cell({1})}}, {}, 2, 1};
  for (const auto& c : cases) {
    const size_t line = g.rows.size();
    p.push_back(plain("label", line, 0.1f + c.offset));
    p.push_back(plain("12", line, 0.3f));
    g.rows.push_back({cell({p.size() - 2}), cell({p.size() - 1})});
  }
  ASSERT_EQ(check(p, g), std::nullopt);
  const auto t = typeset(p, g);
  EXPECT_EQ(t.columns, 2u);
  EXPECT_EQ(t.header_rows, 1u);
  ASSERT_EQ(t.rows.size(), cases.size() + 1);
  EXPECT_EQ(t.rows[0][0].indent, 0) << "heading rows are never indented";
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].offset);
    EXPECT_EQ(t.rows[k + 1][0].indent, cases[k].indent);
    EXPECT_EQ(t.rows[k + 1][1].indent, 0);
  }
}

TEST(LayoutTypeset, CellTextsKeepSuperscriptsAndJoinWrappedLines) {
  const std::vector<Phrase> p{
      plain("Female sex", 0, 0.1f),
      phrase({{"12.3", false}, {"b", true}}, 0, 0.3f),
      plain("Chronic pyelo\x02", 1, 0.1f),
      plain("9", 1, 0.3f),
      plain("nephritis", 2, 0.1f),
      phrase({{"c", true}}, 2, 0.15f),
  };
  const Grid g{{{cell({0}), cell({1})}, {cell({4, 2, 5}), cell({3})}}, {}, 2, 0};
  ASSERT_EQ(check(p, g), std::nullopt);
  const auto t = typeset(p, g);
  EXPECT_EQ(shown(t.rows[0][1].segs), "12.3|^b");
  EXPECT_EQ(shown(t.rows[1][0].segs), "Chronic pyelonephritis|^c") << "in line order, the marked halves joined";
  const auto json = to_json(t);
  EXPECT_EQ(json["rows"][0][1]["segs"][1], (Json{{"text", "b"}, {"sup", true}}));
  EXPECT_FALSE(json["rows"][0][1]["segs"][0].contains("sup"));
  EXPECT_FALSE(json.contains("notes"));
}

TEST(LayoutTypeset, NotesEndAtSentencePunctuation) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases{
      {"a stop, then two lines without one",
       {{"a", "Adjusted for age."}, {"Abbreviations: BMI, body"}, {"mass index"}},
       {"a Adjusted for age.", "Abbreviations: BMI, body mass index"}},
      {"colons and semicolons", {{"Data are n (%):"}, {"SD, standard deviation;"}, {"IQR, range"}},
       {"Data are n (%):", "SD, standard deviation;", "IQR, range"}},
      {"a comma at the end", {{"Values are means,"}}, {"Values are means,"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Phrase> p{plain("Age", 0, 0.1f), plain("52", 0, 0.3f)};
    Grid g{{{cell({0}), cell({1})}}, {}, 2, 0};
    // Notes given right to left: they are put in reading order.
    for (size_t n = 0; n < c.lines.size(); ++n)
      for (size_t k = c.lines[n].size(); k-- > 0;) {
        p.push_back(plain(c.lines[n][k], n + 1, 0.1f + 0.1f * static_cast<float>(k)));
        g.notes.push_back(p.size() - 1);
      }
    ASSERT_EQ(check(p, g), std::nullopt);
    std::vector<std::string> got;
    for (const auto& note : typeset(p, g).notes) got.push_back(shown(note));
    EXPECT_EQ(got, c.notes);
  }
}

TEST(LayoutTypeset, SpansAndEmptyCellsAsTheRecordWritesThem) {
  const std::vector<Phrase> p{plain("Treatment arm", 0, 0.3f), plain("Age", 1, 0.1f), plain("52", 1, 0.3f),
                              plain("51", 1, 0.5f)};
  const Grid g{{{cell({}), cell({0}, 2)}, {cell({1}), cell({2}), cell({3})}}, {}, 3, 1};
  ASSERT_EQ(check(p, g), std::nullopt);
  const auto json = to_json(typeset(p, g));
  EXPECT_EQ(json["rows"][0], Json::parse(R"([{}, {"segs": [{"text": "Treatment arm"}], "span": 2}])"));
  EXPECT_EQ(json["headerRows"], 1);
  EXPECT_EQ(json["columns"], 3);
}

}  // namespace
}  // namespace vantorel::table_llm
