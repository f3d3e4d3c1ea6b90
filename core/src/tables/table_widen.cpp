// The model's box often cuts off a row-label column or a last column of p-values: pieces
// of the table lines outside the kept words come back when they line up with pieces on
// enough other table lines and are set in the table's type.
#include <algorithm>
#include <cmath>
#include <set>

#include "tables/table_snap.h"

namespace vantorel::table_locate {
namespace {

struct Piece {
  std::vector<Word> words;
  size_t line = 0;
  bool prose = false;
  Span span{};
};

std::vector<Piece> loose_pieces(const std::vector<Ln>& lines, const std::vector<size_t>& table, const KeptWords& kept) {
  std::vector<Piece> out;
  for (size_t t : table) {
    for (const auto seg : lines[t].segments()) {
      const Span s = span_of(seg);
      const bool covered =
          std::ranges::any_of(kept, [&](const Kept& k) { return k.line == t && overlaps(span_of(k.words), s); });
      if (covered) continue;
      out.push_back({{seg.begin(), seg.end()}, t, prose(text_of(seg)), s});
    }
  }
  return out;
}

bool joins(const Piece& e, const std::vector<Piece>& loose, size_t need, size_t table_lines, float size) {
  if (!(e.span.x0 <= 0.93f && e.span.x1 >= 0.07f) || e.prose) return false;
  std::set<size_t> rows;
  size_t prose_pieces = 0;
  bool long_or_prose = false;
  for (const auto& o : loose) {
    if (!overlaps(o.span, e.span)) continue;
    if (o.prose) ++prose_pieces;
    else rows.insert(o.line);
    long_or_prose = long_or_prose || o.prose || o.words.size() >= 5;
  }
  const size_t r = rows.size();
  if (!(r >= need || (r >= 2 && !long_or_prose))) return false;
  if (5 * prose_pieces > table_lines) return false;
  return type_size(e.words) <= 1.1f * size;
}

}  // namespace

void widen(const std::vector<Ln>& lines, const std::vector<size_t>& table, KeptWords& kept) {
  const auto loose = loose_pieces(lines, table, kept);
  // In float: 0.4f x 10 is 4, where a double product rounds up to 5.
  const float share = 0.4f * static_cast<float>(table.size());
  const size_t need = std::max(static_cast<size_t>(std::ceil(share)), size_t{2});
  const float size = type_size(kept_words(kept));
  for (const auto& e : loose)
    if (joins(e, loose, need, table.size(), size)) kept.push_back({e.line, e.words});
}

}  // namespace vantorel::table_locate
