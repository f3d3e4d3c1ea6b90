// An accepted OCR reading laid out row by row, every cell's text taken from the PDF words
// under it, with raised words as superscripts, indented row labels and the notes below.
#include <algorithm>
#include <optional>

#include "tables/table_crop_words.h"
#include "tables/table_ground.h"
#include "tables/table_read.h"
#include "util/unicode.h"

namespace vantorel::table_read {
namespace {

constexpr float kIndent = 0.008f;
using Pieces = std::vector<std::pair<std::string, bool>>;

// A word is raised when its centre sits well above its line's and it is smaller.
std::vector<bool> raised(std::span<const table_locate::Word> words) {
  std::vector<size_t> all(words.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<bool> sup(words.size(), false);
  for (const auto& line : text_lines(words, all)) {
    std::vector<float> heights, centres;
    for (size_t i : line) {
      heights.push_back(words[i].height());
      centres.push_back(words[i].centre());
    }
    const float hm = median(heights), cm = median(centres);
    for (size_t i : line) sup[i] = words[i].centre() < cm - 0.15f * hm && words[i].height() <= 0.8f * hm;
  }
  return sup;
}

Pieces pieces_of(std::span<const table_locate::Word> words, const std::vector<size_t>& indices,
                 const std::vector<bool>& sup) {
  Pieces out;
  for (const auto& line : text_lines(words, indices))
    for (size_t i : line) out.emplace_back(words[i].text, sup[i]);
  return out;
}

bool alnum_at(std::string_view text, size_t at) {
  if (at >= text.size()) return false;
  size_t i = at;
  return util::is_alphanumeric(util::next_char(text, i));
}

// The display text cut at the raised words that follow other text and end a word.
std::vector<table_llm::Seg> segments(const std::string& text, const Pieces& pieces) {
  const bool mixed = std::ranges::any_of(pieces, [](const auto& p) { return p.second; }) &&
                     std::ranges::any_of(pieces, [](const auto& p) { return !p.second; });
  if (!mixed) {
    if (text.empty()) return {};
    return {{text, false}};
  }
  std::vector<table_llm::Seg> out;
  size_t p = 0, q = 0;
  for (const auto& [piece, sup] : pieces) {
    const size_t s = text.find(piece, q);
    if (s == std::string::npos) continue;
    const size_t e = s + piece.size();
    q = e;
    if (!sup || s <= p || alnum_at(text, e)) continue;
    const auto plain = util::trim_end(std::string_view(text).substr(p, s - p));
    if (!plain.empty()) out.push_back({std::string(plain), false});
    out.push_back({piece, true});
    p = e;
  }
  if (p < text.size()) out.push_back({text.substr(p), false});
  return out;
}

bool opens_note(const Pieces& line, const Pieces* previous) {
  if (!previous || line.empty()) return true;
  const auto& first = line.front().first;
  if (util::char_count(first) == 1) return true;
  for (const std::string_view mark : {"*", "†", "‡", "§", "¶", "#"})
    if (first.starts_with(mark)) return true;
  return previous->empty() || util::trim_end(previous->back().first).ends_with(".");
}

std::vector<std::vector<table_llm::Seg>> notes_of(std::span<const table_locate::Word> words,
                                                  const std::vector<std::vector<size_t>>& lines,
                                                  const std::vector<bool>& sup) {
  std::vector<Pieces> paragraphs;
  for (const auto& line : lines) {
    auto pieces = pieces_of(words, line, sup);
    if (opens_note(pieces, paragraphs.empty() ? nullptr : &paragraphs.back())) {
      paragraphs.push_back(std::move(pieces));
    } else {
      paragraphs.back().insert(paragraphs.back().end(), pieces.begin(), pieces.end());
    }
  }
  std::vector<std::vector<table_llm::Seg>> out;
  for (const auto& p : paragraphs) out.push_back(note_segments(p));
  return out;
}

}  // namespace

Reading typeset(const Grid& grid, const std::vector<table_locate::Word>& words) {
  auto g = ground(grid, words);
  if (!g.problems.empty()) return std::unexpected(std::move(g.problems));
  const auto sup = raised(words);
  uint32_t C = 0, N = 0;
  std::optional<float> baseline;
  for (const auto& c : g.cells) {
    C = std::max(C, c.col + c.colspan);
    N = std::max(N, c.row + c.rowspan);
    if (c.col == 0)
      for (size_t i : c.words) baseline = std::min(baseline.value_or(words[i].x0), words[i].x0);
  }
  if (baseline) *baseline += kIndent;

  table_llm::TypesetTable t;
  t.columns = static_cast<uint16_t>(C);
  t.header_rows = static_cast<uint16_t>(g.header_rows);
  for (uint32_t r = 0; r < N; ++r) {
    auto& row = t.rows.emplace_back();
    for (uint32_t c = 0; c < C;) {
      const auto starts = std::ranges::find_if(g.cells, [&](const Grounded& x) { return x.row == r && x.col == c; });
      if (starts != g.cells.end()) {
        const auto& cell = *starts;
        uint8_t indent = 0;
        if (r >= g.header_rows && c == 0 && !cell.words.empty() && baseline) {
          float x0 = words[cell.words[0]].x0;
          for (size_t i : cell.words) x0 = std::min(x0, words[i].x0);
          indent = x0 > *baseline ? 1 : 0;
        }
        row.push_back({segments(shown(cell, words), pieces_of(words, cell.words, sup)),
                       static_cast<uint16_t>(cell.colspan), indent});
        c += cell.colspan;
        continue;
      }
      const auto above = std::ranges::find_if(
          g.cells, [&](const Grounded& x) { return x.col == c && x.row < r && r < x.row + x.rowspan; });
      const uint32_t span = above != g.cells.end() ? above->colspan : 1;
      row.push_back({{}, static_cast<uint16_t>(span), 0});
      c += span;
    }
  }
  t.notes = notes_of(words, g.notes, sup);
  return t;
}

}  // namespace vantorel::table_read
