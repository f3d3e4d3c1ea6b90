// The OCR reader's helpers on crop words: folding, the median, lines of word indices and
// the segments of a note line.
#include <gtest/gtest.h>

#include <cmath>

#include "tables/table_crop_words.h"

namespace vantorel::table_read {
namespace {

using table_locate::Word;

TEST(CropWords, FoldsOnlyTheCharactersOfItsTable) {
  const std::vector<std::pair<char32_t, std::string>> cases{
      {U'\u00B2', "2"},      {U'\u00B3', "3"},   {U'\u00B9', "1"},   {U'\u2070', "0"},   {U'\u2074', "4"},
      {U'\u2079', "9"},      {U'\u2080', "0"},   {U'\u2089', "9"},   {U'\u207A', "+"},   {U'\u207B', "-"},
      {U'\u00B5', "\u03BC"}, {U'\u3000', " "},   {U'\u3002', "."},   {U'\uFB00', "ff"},  {U'\uFB01', "fi"},
      {U'\uFB02', "fl"},     {U'\uFB03', "ffi"}, {U'\uFB04', "ffl"}, {U'\uFF01', "!"},   {U'\uFF21', "A"},
      {U'\uFF5E', "~"},
      // Left alone: subscript signs and brackets, superscript brackets, the forms beside the ranges.
      {U'\u208A', "\u208A"}, {U'\u208B', "\u208B"}, {U'\u207D', "\u207D"}, {U'\u208D', "\u208D"},
      {U'\uFF00', "\uFF00"}, {U'\uFF5F', "\uFF5F"}, {U'\uFB05', "\uFB05"}, {U'a', "a"}, {U'\u03B2', "\u03B2"},
  };
  for (const auto& [c, folded] : cases) EXPECT_EQ(fold(c), folded) << std::hex << static_cast<uint32_t>(c);
}

TEST(CropWords, MedianIsTheUpperMiddle) {
  EXPECT_EQ(median({3, 1, 2, 4}), 3.0f);
  EXPECT_EQ(median({5, 1, 2}), 2.0f);
  EXPECT_EQ(median({}), 0.0f);
}

Word at(float x0, float y0, float y1, float width = 0.1f) { return {"w", x0, x0 + width, y0, y1}; }

TEST(CropWords, TextLinesJoinWithinHalfTheLargerHeight) {
  // Heights 1: a centre 0.5 away joins (0.45 would not), a hair more opens a line.
  const std::vector<Word> words{at(0.5f, 0.0f, 1.0f),        at(0.0f, 0.5f, 1.5f), at(0.0f, 3.0f, 4.0f),
                                at(0.3f, 3.5001f, 4.5001f), at(0.1f, 9.0f, 9.2f), at(0.9f, 8.95f, 9.95f)};
  const std::vector<size_t> all{0, 1, 2, 3, 4, 5};
  EXPECT_EQ(text_lines(words, all), (std::vector<Line>{{1, 0}, {2}, {3}, {4, 5}}))
      << "the last line: a short word, then a tall one whose height reaches it";
  EXPECT_EQ(text_lines(words, std::vector<size_t>{3, 0}), (std::vector<Line>{{0}, {3}})) << "only the given words";
  EXPECT_TRUE(text_lines(words, {}).empty());
}

TEST(CropWords, NoteSegmentsSplitAtEachChangeOfStyle) {
  using Pairs = std::vector<std::pair<std::string, bool>>;
  const auto segs = [](const Pairs& p) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& s : note_segments(p)) out.emplace_back(s.text, s.sup);
    return out;
  };
  EXPECT_EQ(segs({{"a", true}, {"Adjusted", false}, {"for", false}, {"age", false}}),
            (Pairs{{"a", true}, {" Adjusted for age", false}}));
  EXPECT_EQ(segs({{"1", true}, {"2", true}}), (Pairs{{"12", true}}));
  EXPECT_EQ(segs({{"Mean", false}, {"b", true}, {"SD", false}}), (Pairs{{"Mean", false}, {"b", true}, {" SD", false}}));
  EXPECT_EQ(segs({{"hyper\x02", false}, {"tension", false}, {"n\x02", true}}),
            (Pairs{{"hypertension", false}, {"n", true}}))
      << "line-end markers healed or dropped";
  EXPECT_TRUE(note_segments({}).empty());
}

}  // namespace
}  // namespace vantorel::table_read
