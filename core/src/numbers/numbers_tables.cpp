#include "numbers/numbers_tables.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "numbers/text.h"
#include "util/numbers.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::numbers_tables {
namespace {

using numbers::NumberFinding;

const util::Regex& total_heading() {
  static const util::Regex re(
      R"((?i)^\s*(?:total|overall|all|combined|whole sample|full sample|all participants|all patients)\b)");
  return re;
}

// Rows of means, scores and other measures hold no counts.
bool measure_row(std::string_view label) {
  static const util::Regex re(
      R"((?i)\b(?:mean|median|sd|s\.d\.|iqr|range|score|scale|age|years?|months?|days?|weeks?|hours?|kg|bmi|cm|mm|mmhg|mg|ml|ratio|rate|index|level|duration|time|dose|units?)\b)");
  return re.test(label);
}

// Rounded, or cut off after its last printed decimal.
bool agrees(double x, const CountPercent& c) {
  return std::abs(x - c.p) <= c.half + 1e-9 || (c.p - 1e-9 <= x && x < c.p + 2 * c.half);
}

double share(uint64_t k, uint64_t n) { return 100.0 * static_cast<double>(k) / static_cast<double>(n); }

// One decimal, a trailing ".0" dropped.
std::string percent_text(double x) {
  std::string s = fmt::format("{:.1f}", x);
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

std::string column_name(std::string_view heading) {
  static const util::Regex mention(R"((?i)[\(\[]?\s*[nN]\s*=\s*[\d,]+\s*[\)\]]?)");
  const std::string cut = mention.replace_all(heading, "");
  std::string_view name = util::trim(cut);
  while (name.ends_with(',')) name.remove_suffix(1);
  name = util::trim(name);
  return std::string(name.empty() ? util::trim(heading) : name);
}

// One typeset table, padded to its width, with what its headings say.
struct Table {
  const article::ArticleDisplayItem& item;
  TextGrid grid;
  size_t r0 = 0, width = 0;
  std::vector<std::string> headings;
  std::vector<std::optional<uint64_t>> ns;
  // Per body row (index r − r0), the count-percent reading of each column.
  std::vector<std::vector<std::optional<CountPercent>>> cells;
  std::vector<bool> row_percent;
};

// Every percentage of the row is its share of the row's own sum over the groups.
bool row_percentages(const std::vector<std::optional<CountPercent>>& row, const std::vector<size_t>& groups) {
  if (groups.size() < 2) return false;
  uint64_t sum = 0;
  for (size_t c : groups) {
    if (!row[c]) return false;
    sum += row[c]->k;
  }
  return sum > 0 && std::ranges::all_of(groups, [&](size_t c) { return agrees(share(row[c]->k, sum), *row[c]); });
}

Table read_table(const article::ArticleDisplayItem& item, TextGrid grid, size_t r0) {
  Table t{item, std::move(grid), r0};
  t.width = width(t.grid);
  for (auto& row : t.grid) row.resize(t.width);
  t.headings = column_headings(t.grid, r0, t.width);
  for (const auto& h : t.headings) t.ns.push_back(head_n(h));
  std::vector<size_t> groups;
  for (size_t c = 1; c < t.width; ++c)
    if (!total_heading().test(t.headings[c])) groups.push_back(c);
  for (size_t r = r0; r < t.grid.size(); ++r) {
    auto& row = t.cells.emplace_back();
    for (const auto& text : t.grid[r]) row.push_back(count_percent(text));
    t.row_percent.push_back(row_percentages(row, groups));
  }
  return t;
}

bool found_in(const numbers::Source& source, const Table& t, size_t r) { return source.contains(row_text(t.grid[r])); }

void percent_check(const Table& t, const numbers::Source& source, std::vector<NumberFinding>& findings,
                   numbers::NumbersChecked& checked) {
  for (size_t c = 1; c < t.width; ++c) {
    if (!t.ns[c]) continue;
    const uint64_t n = *t.ns[c];
    std::vector<size_t> rows;  // body rows, counted from r0
    for (size_t b = 0; b < t.cells.size(); ++b)
      if (!measure_row(t.grid[t.r0 + b][0]) && !t.row_percent[b] && t.cells[b][c]) rows.push_back(b);
    const bool trusted = std::ranges::any_of(rows, [&](size_t b) {
      const auto& cell = *t.cells[b][c];
      return cell.k <= n && agrees(share(cell.k, n), cell);
    });
    if (!trusted) continue;
    for (size_t b : rows) {
      const auto& cell = *t.cells[b][c];
      if (cell.k > n) continue;
      ++checked.tables;
      const double x = share(cell.k, n);
      if (x <= cell.p + cell.half + 0.05 || !found_in(source, t, t.r0 + b)) continue;
      const std::string& label = t.item.label;
      const std::string& row_label = t.grid[t.r0 + b][0];
      const std::string name = column_name(t.headings[c]);
      const std::string xs = percent_text(x);
      findings.push_back(
          {fmt::format("{}, {}: {} of {} printed as {}%", label, row_label, cell.k, n, cell.printed), "table.percent",
           fmt::format("{0} gives each group's count with its percentage. For \u201c{1}\u201d in {2} it prints {3} "
                       "({4}%), but {3} of the {5} in {2} is {6}%. The column's other cells are their count out of "
                       "{5}, so either the count or the percentage is wrong.",
                       label, row_label, name, cell.k, cell.printed, n, xs),
           fmt::format("{} / {} = {}%, not {}%", cell.k, n, xs, cell.printed),
           {place(t.item, t.grid, t.headings, t.r0 + b, c)}});
    }
  }
}

void total_check(const Table& t, const numbers::Source& source, std::vector<NumberFinding>& findings,
                 numbers::NumbersChecked& checked) {
  size_t total = 1;
  while (total < t.width && !total_heading().test(t.headings[total])) ++total;
  if (total >= t.width || !t.ns[total]) return;
  std::vector<size_t> groups;
  std::vector<uint64_t> group_ns;
  for (size_t c = 1; c < t.width; ++c) {
    if (c == total || !t.ns[c]) continue;
    groups.push_back(c);
    group_ns.push_back(*t.ns[c]);
  }
  uint64_t sum_n = 0;
  for (uint64_t n : group_ns) sum_n += n;
  if (groups.size() < 2 || sum_n != *t.ns[total]) return;
  for (size_t b = 0; b < t.cells.size(); ++b) {
    const auto& row = t.cells[b];
    const std::string& row_label = t.grid[t.r0 + b][0];
    if (measure_row(row_label) || !row[total] ||
        !std::ranges::all_of(groups, [&](size_t c) { return row[c].has_value(); }))
      continue;
    ++checked.tables;
    std::vector<uint64_t> counts;
    uint64_t g = 0;
    for (size_t c : groups) {
      counts.push_back(row[c]->k);
      g += row[c]->k;
    }
    const uint64_t k = row[total]->k;
    if (g == k || !found_in(source, t, t.r0 + b)) continue;
    const std::string& label = t.item.label;
    const std::string group_counts = numbers::plus_joined(counts);
    findings.push_back(
        {fmt::format("{}, {}: groups add up to {}, the total says {}", label, row_label, g, k), "table.total",
         fmt::format("In {} the total column is the sum of the groups ({} = {}). For \u201c{}\u201d the groups give {} "
                     "= {}, but the total column prints {}.",
                     label, numbers::plus_joined(group_ns), *t.ns[total], row_label, group_counts, g, k),
         fmt::format("{} = {} \u2260 {}", group_counts, g, k), {place(t.item, t.grid, t.headings, t.r0 + b, total)}});
  }
}

}  // namespace

std::optional<CountPercent> count_percent(std::string_view text) {
  static const util::Regex re(R"(^(?P<k>\d{1,6})\s*\(\s*(?P<p>\d{1,3}(?:\.\d+)?)\s*%?\s*\)$)");
  static const size_t kg = re.group("k"), pg = re.group("p");
  const auto m = re.search(text);
  if (!m) return std::nullopt;
  const std::string_view printed = m->str(text, pg);
  const auto p = numbers::num(printed);
  const auto k = util::parse_u64(m->str(text, kg));
  if (!p || p->value > 100 || !k) return std::nullopt;
  return CountPercent{p->value, p->half, *k, std::string(printed)};
}

std::optional<uint64_t> head_n(std::string_view text) {
  static const util::Regex re(R"((?i)\b[nN]\s*=\s*(?P<n>\d{1,3}(?:,\d{3})*|\d{1,6})\b)");
  static const size_t ng = re.group("n");
  const auto m = re.search(text);
  if (!m) return std::nullopt;
  std::string digits(m->str(text, ng));
  std::erase(digits, ',');
  const auto n = util::parse_u64(digits);
  if (!n || *n == 0) return std::nullopt;
  return n;
}

TextGrid text_grid(const table_llm::TypesetTable& table) {
  TextGrid grid;
  for (const auto& row : table.rows) {
    auto& texts = grid.emplace_back();
    for (const auto& cell : row) {
      texts.emplace_back(util::trim(numbers::cell_text(cell)));
      if (cell.span > 1) texts.resize(texts.size() + cell.span - 1);
    }
  }
  return grid;
}

size_t width(const TextGrid& grid) {
  size_t w = 0;
  for (const auto& row : grid) w = std::max(w, row.size());
  return w;
}

std::vector<std::string> column_headings(const TextGrid& grid, size_t header_rows, size_t width) {
  std::vector<std::string> out(width);
  for (size_t c = 0; c < width; ++c)
    for (size_t r = 0; r < header_rows && r < grid.size(); ++r) {
      if (c >= grid[r].size() || grid[r][c].empty()) continue;
      if (!out[c].empty()) out[c] += ' ';
      out[c] += grid[r][c];
    }
  return out;
}

std::string row_text(const std::vector<std::string>& row) {
  std::string out;
  for (size_t c = 1; c < row.size(); ++c) {
    if (c > 1) out += ' ';
    out += row[c];
  }
  return out;
}

numbers::Place place(const article::ArticleDisplayItem& item, const TextGrid& grid,
                     const std::vector<std::string>& headings, size_t row, size_t column) {
  const auto& texts = grid[row];
  numbers::CellPlace cell{texts.empty() ? std::string() : texts[0],
                          column < headings.size() ? headings[column] : std::string(),
                          row,
                          column,
                          item.page,
                          item.l,
                          item.t,
                          item.w,
                          item.h};
  return {item.label, column < texts.size() ? texts[column] : std::string(), std::move(cell)};
}

void table_arithmetic(const article::Article& article, const numbers::Source& source,
                      std::vector<NumberFinding>& findings, numbers::NumbersChecked& checked) {
  for (const auto& item : article.display_items) {
    if (!item.typeset) continue;
    TextGrid grid = text_grid(*item.typeset);
    const size_t r0 = item.typeset->header_rows;
    if (r0 == 0 || grid.size() <= r0) continue;
    const Table t = read_table(item, std::move(grid), r0);
    percent_check(t, source, findings, checked);
    total_check(t, source, findings, checked);
  }
}

}  // namespace vantorel::numbers_tables
