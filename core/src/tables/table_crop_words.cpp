#include "tables/table_crop_words.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pdf/soft_hyphen.h"
#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::table_read {
namespace {

float median_of(std::span<const table_locate::Word> words, const Line& line,
                float (table_locate::Word::*measure)() const) {
  std::vector<float> v;
  v.reserve(line.size());
  for (size_t i : line) v.push_back((words[i].*measure)());
  return median(std::move(v));
}

}  // namespace

std::string fold(char32_t c) {
  struct Folded {
    char32_t c;
    const char* text;
  };
  static constexpr std::array<Folded, 14> kSingles{{{U'\u00B2', "2"},
                                                    {U'\u00B3', "3"},
                                                    {U'\u00B9', "1"},
                                                    {U'\u2070', "0"},
                                                    {U'\u207A', "+"},
                                                    {U'\u207B', "-"},
                                                    {U'\u00B5', "\u03BC"},
                                                    {U'\u3000', " "},
                                                    {U'\u3002', "."},
                                                    {U'\uFB00', "ff"},
                                                    {U'\uFB01', "fi"},
                                                    {U'\uFB02', "fl"},
                                                    {U'\uFB03', "ffi"},
                                                    {U'\uFB04', "ffl"}}};
  for (const auto& f : kSingles)
    if (f.c == c) return f.text;
  if (c >= U'\u2074' && c <= U'\u2079') return std::string(1, static_cast<char>('4' + (c - U'\u2074')));
  if (c >= U'\u2080' && c <= U'\u2089') return std::string(1, static_cast<char>('0' + (c - U'\u2080')));
  if (c >= U'\uFF01' && c <= U'\uFF5E') return std::string(1, static_cast<char>(c - 0xFEE0));
  return util::to_utf8(c);
}

float median(std::vector<float> values) { return table_locate::median(std::move(values)); }

std::vector<Line> text_lines(std::span<const table_locate::Word> words, std::span<const size_t> indices) {
  Line order;
  for (size_t i : indices)
    if (i < words.size()) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const float ca = words[a].centre(), cb = words[b].centre();
    if (util::total_less(ca, cb)) return true;
    if (util::total_less(cb, ca)) return false;
    return util::total_less(words[a].x0, words[b].x0);
  });
  std::vector<Line> lines;
  for (size_t i : order) {
    const auto& w = words[i];
    if (!lines.empty()) {
      Line& last = lines.back();
      const float centre = median_of(words, last, &table_locate::Word::centre);
      const float height = median_of(words, last, &table_locate::Word::height);
      // fmax: a NaN height does not hide the other one.
      if (std::fabs(w.centre() - centre) <= 0.5f * std::fmax(w.height(), height)) {
        last.push_back(i);
        continue;
      }
    }
    lines.push_back({i});
  }
  for (auto& l : lines)
    std::stable_sort(l.begin(), l.end(),
                     [&](size_t a, size_t b) { return util::total_less(words[a].x0, words[b].x0); });
  return lines;
}

std::vector<table_llm::Seg> note_segments(std::span<const std::pair<std::string, bool>> words) {
  std::vector<table_llm::Seg> segs;
  for (const auto& [text, sup] : words) {
    if (segs.empty()) {
      segs.push_back({text, sup});
    } else if (segs.back().sup == sup) {
      segs.back().text += sup ? text : " " + text;
    } else {
      segs.push_back({sup ? text : " " + text, sup});
    }
  }
  // Healing leaves no line-end marker behind.
  for (auto& s : segs) s.text = soft_hyphen::heal_joined(s.text);
  return segs;
}

}  // namespace vantorel::table_read
