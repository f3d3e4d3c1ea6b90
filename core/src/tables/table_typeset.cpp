// An accepted layout grid typeset from the PDF's phrases: cell texts, superscripts, row
// label indents and the notes under the table.
#include <algorithm>
#include <cmath>
#include <limits>

#include "pdf/soft_hyphen.h"
#include "tables/table_llm.h"
#include "util/floats.h"

namespace vantorel::table_llm {
namespace {

constexpr float kIndentSlack = 0.006f;
constexpr float kIndentStep = 0.01f;

std::vector<Seg> segments(const std::vector<Phrase>& phrases, const std::vector<size_t>& fragments) {
  std::vector<Seg> out;
  for (size_t i : in_reading_order(phrases, fragments)) {
    const auto& segs = phrases[i].segs;
    for (size_t k = 0; k < segs.size(); ++k) {
      std::string piece = k == 0 && !out.empty() && !segs[k].sup ? " " + segs[k].text : segs[k].text;
      if (!out.empty() && out.back().sup == segs[k].sup)
        out.back().text += piece;
      else
        out.push_back({std::move(piece), segs[k].sup});
    }
  }
  for (auto& s : out) s.text = soft_hyphen::heal_joined(s.text);
  return out;
}

std::optional<float> left_edge(const std::vector<Phrase>& phrases, const GridCell& cell) {
  std::optional<float> out;
  for (size_t i : cell.fragments) out = util::fmin_nan(out.value_or(phrases[i].x0), phrases[i].x0);
  return out;
}

std::optional<float> label_baseline(const std::vector<Phrase>& phrases, const Grid& grid) {
  std::optional<float> out;
  for (size_t k = grid.header_rows; k < grid.rows.size(); ++k)
    if (const auto x = grid.rows[k].empty() ? std::nullopt : left_edge(phrases, grid.rows[k][0]))
      out = util::fmin_nan(out.value_or(*x), *x);
  return out;
}

uint8_t indent(float d) {
  if (!(d > kIndentSlack)) return 0;
  return static_cast<uint8_t>(std::clamp(util::round_half_away(d / kIndentStep), 1.0f, 3.0f));
}

std::vector<std::vector<Seg>> notes_of(const std::vector<Phrase>& phrases, const std::vector<size_t>& fragments) {
  std::vector<std::vector<Seg>> notes;
  std::vector<size_t> collected;
  const auto ordered = in_reading_order(phrases, fragments);
  for (size_t k = 0; k < ordered.size(); ++k) {
    collected.push_back(ordered[k]);
    const bool line_ends = k + 1 == ordered.size() || phrases[ordered[k + 1]].line != phrases[ordered[k]].line;
    if (!line_ends) continue;
    const auto text = phrases[ordered[k]].text();
    if (!text.empty() && (text.ends_with('.') || text.ends_with(':') || text.ends_with(';'))) {
      notes.push_back(segments(phrases, collected));
      collected.clear();
    }
  }
  if (!collected.empty()) notes.push_back(segments(phrases, collected));
  return notes;
}

uint16_t narrow(size_t n) { return static_cast<uint16_t>(std::min<size_t>(n, std::numeric_limits<uint16_t>::max())); }

}  // namespace

TypesetTable typeset(const std::vector<Phrase>& phrases, const Grid& grid) {
  const auto baseline = label_baseline(phrases, grid);
  TypesetTable out;
  for (size_t k = 0; k < grid.rows.size(); ++k) {
    std::vector<Cell> row;
    for (const auto& c : grid.rows[k]) row.push_back({segments(phrases, c.fragments), narrow(c.span), 0});
    if (baseline && k >= grid.header_rows && !grid.rows[k].empty())
      if (const auto x = left_edge(phrases, grid.rows[k][0])) row[0].indent = indent(*x - *baseline);
    out.rows.push_back(std::move(row));
  }
  out.notes = notes_of(phrases, grid.notes);
  out.columns = narrow(grid.columns);
  out.header_rows = narrow(grid.header_rows);
  return out;
}

}  // namespace vantorel::table_llm
