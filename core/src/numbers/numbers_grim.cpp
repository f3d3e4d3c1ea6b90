#include "numbers/numbers_grim.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "numbers/numbers_tables.h"
#include "numbers/text.h"
#include "util/numbers.h"
#include "util/regex.h"

namespace vantorel::numbers_grim {
namespace {

using numbers::NumberFinding;

bool whole_number_row(std::string_view label, std::string_view caption) {
  static const util::Regex whole(
      R"((?i)\b(?:phq-?\d*|gad-?\d*|mmse|moca|epds|bdi(?:-ii)?|hads|psqi|isi|ess|audit|pss|k10|cesd|ces-d|hamd|ham-d|madrs|ymrs|panss|asrs|ocir?|ybocs|y-bocs|likert|items?|number of|no\. of|count|episodes|visits|admissions|sessions)\b)");
  static const util::Regex not_whole(
      R"((?i)z-?score|t-?score|standardi|percent|%|per\b|rate|ratio|log|change|difference|average of|mean of|per item|weighted|adjusted)");
  return whole.test(label) && !not_whole.test(label) && !not_whole.test(caption);
}

// The heading's group size of one to three digits; not the start of '1,234', and not 0, over
// which no mean exists.
std::optional<uint64_t> column_n(std::string_view heading) {
  static const util::Regex re(R"((?i)\b[nN]\s*=\s*(?P<n>\d{1,3})\b)");
  static const size_t ng = re.group("n");
  const auto m = re.search(heading);
  if (!m) return std::nullopt;
  const std::string_view rest = heading.substr(m->groups[ng].second);
  if (rest.size() >= 4 && rest[0] == ',' &&
      std::all_of(rest.begin() + 1, rest.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const auto n = util::parse_u64(m->str(heading, ng));
  if (!n || *n == 0) return std::nullopt;
  return n;
}

// Some whole sum over lo to n people rounds to the mean.
bool possible(double mean, double half, uint64_t lo, uint64_t n) {
  const double m = std::abs(mean);
  for (uint64_t k = lo; k <= n; ++k) {
    const auto kd = static_cast<double>(k);
    if (std::ceil((m - half) * kd - 1e-9) <= std::floor((m + half) * kd + 1e-9)) return true;
  }
  return false;
}

NumberFinding finding(const article::ArticleDisplayItem& item, const numbers_tables::TextGrid& grid,
                      const std::vector<std::string>& headings, size_t r, size_t c, std::string_view mean, uint64_t lo,
                      uint64_t n) {
  const std::string& row_label = grid[r][0];
  return {fmt::format("{}, {}: mean {} impossible for {}\u2013{} people", item.label, row_label, mean, lo, n), "grim",
          fmt::format("\u201c{0}\u201d is a whole-number measure, so its mean over n people is a whole number divided "
                      "by n. No whole sum over any n from {1} to {2} (the {2} of \u201c{3}\u201d, allowing for missing "
                      "answers) rounds to {4}: the mean or the group size is misprinted.",
                      row_label, lo, n, headings[c], mean),
          fmt::format("no whole sum over {}\u2013{} rounds to {}", lo, n, mean),
          {numbers_tables::place(item, grid, headings, r, c)}};
}

}  // namespace

void grim(const article::Article& article, const numbers::Source& source, std::vector<NumberFinding>& findings,
          numbers::NumbersChecked& checked) {
  static const util::Regex mean_re(R"(^(?P<m>\d{1,3}\.\d{2,3})\s*(?:\(|±|\+/-))");
  static const size_t mg = mean_re.group("m");
  for (const auto& item : article.display_items) {
    if (!item.typeset) continue;
    const auto grid = numbers_tables::text_grid(*item.typeset);
    const size_t r0 = item.typeset->header_rows;
    if (r0 == 0 || grid.size() <= r0) continue;
    const auto headings = numbers_tables::column_headings(grid, r0, numbers_tables::width(grid));
    for (size_t r = r0; r < grid.size(); ++r) {
      const auto& row = grid[r];
      if (!whole_number_row(row.empty() ? std::string_view() : row[0], item.caption)) continue;
      for (size_t c = 1; c < row.size(); ++c) {
        const auto n = column_n(headings[c]);
        if (!n) continue;
        const auto m = mean_re.search(row[c]);
        if (!m) continue;
        const std::string_view mean = m->str(row[c], mg);
        const auto value = numbers::num(mean);
        if (!value) continue;
        const size_t decimals = mean.size() - mean.find('.') - 1;
        if (std::pow(10.0, static_cast<double>(decimals)) <= static_cast<double>(*n)) continue;
        ++checked.grim;
        const uint64_t lo = std::max<uint64_t>(1, (4 * *n + 4) / 5);
        if (possible(value->value, value->half, lo, *n) || !source.contains(numbers_tables::row_text(row))) continue;
        findings.push_back(finding(item, grid, headings, r, c, mean, lo, *n));
      }
    }
  }
}

}  // namespace vantorel::numbers_grim
