#pragma once
// Hand-built pages for the display readers: a column of given lines, and a two-column
// page of running text with chosen lines put in at chosen rows.
#include <map>
#include <string>
#include <vector>

#include "line_table.h"

namespace vantorel::test {

constexpr float kRowTop = 0.1f, kRowPitch = 0.03f, kRowHeight = 0.011f;
constexpr size_t kColumnRows = 20;

constexpr float row_top(size_t k) { return kRowTop + kRowPitch * static_cast<float>(k); }

// One line per text, top to bottom, across the width of a one-column page; the default
// pitch keeps them apart as sentences, a pitch under twice the height lets them run on.
inline LineTable column_of(const std::vector<std::string>& texts, float height = kRowHeight, float pitch = kRowPitch) {
  LineTable rows;
  for (size_t k = 0; k < texts.size(); ++k)
    rows.push_back({texts[k], 0.1f, kRowTop + pitch * static_cast<float>(k), 0.9f, height});
  return rows;
}

// Two columns of kColumnRows lines; a row given in `left` or `right` replaces the filler there.
inline LineTable two_columns(const std::map<size_t, std::string>& left, const std::map<size_t, std::string>& right) {
  LineTable rows;
  for (const auto* side : {&left, &right}) {
    const bool is_left = side == &left;
    for (size_t k = 0; k < kColumnRows; ++k) {
      auto given = side->find(k);
      std::string text =
          given != side->end() ? given->second : "Row " + std::to_string(k) + " of the running text goes on here.";
      rows.push_back({text, is_left ? 0.08f : 0.54f, row_top(k), is_left ? 0.46f : 0.92f, kRowHeight});
    }
  }
  return rows;
}

}  // namespace vantorel::test
