// The text model's layout answer placed over a table's phrases, and the tests that reject a
// layout that cannot be right. Messages speak to the model: lines, rows, columns and
// fragments count from 1.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "tables/table_llm.h"
#include "util/debug_form.h"
#include "util/floats.h"
#include "util/numbers.h"
#include "util/unicode.h"

namespace vantorel::table_llm {
namespace {

constexpr size_t kMostColumns = 40;

struct Extent {
  float x0, x1;
  float width() const { return x1 - x0; }
};

// The answer's members other than the starts.
struct Layout {
  uint64_t header_lines = 0;
  std::set<uint64_t> continued;
  std::optional<uint64_t> notes_from;
};

enum class Kind { header, body, note };

// A non-negative integer as JSON writes one: 2.0 and -1 are not.
std::optional<uint64_t> whole(const Json& answer, const char* key) {
  if (!answer.is_object()) return std::nullopt;
  const auto it = answer.find(key);
  if (it == answer.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<uint64_t>();
}

Layout layout_of(const Json& answer) {
  Layout out;
  out.header_lines = whole(answer, "header_lines").value_or(0);
  out.notes_from = whole(answer, "notes_from");
  const auto it = answer.find("continued");
  if (it != answer.end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_number_unsigned()) out.continued.insert(v.get<uint64_t>());
  return out;
}

Kind kind_of(const Layout& layout, uint64_t number) {
  if (layout.notes_from && number >= *layout.notes_from) return Kind::note;
  return number <= layout.header_lines ? Kind::header : Kind::body;
}

std::string bracketed(const Json& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(util::saturating_cast<int64_t>(util::round_half_away(values[i].get<double>())));
  }
  return out + "]";
}

Result<std::vector<float>> starts_of(const Json& answer) {
  const Json* list = nullptr;
  if (answer.is_object()) {
    const auto it = answer.find("column_starts");
    if (it != answer.end() && it->is_array()) list = &*it;
  }
  if (!list) return fail("no column_starts");
  if (!std::ranges::all_of(*list, [](const Json& v) { return v.is_number(); }))
    return fail("column_starts are not positions");
  std::vector<float> starts;
  for (const auto& v : *list) starts.push_back(static_cast<float>(v.get<double>() / 1000.0));
  const bool increasing = std::ranges::adjacent_find(starts, std::greater_equal<>{}) == starts.end();
  if (starts.empty() || starts.size() > kMostColumns || !increasing)
    return fail(fmt::format("column_starts {} are not increasing positions", bracketed(*list)));
  return starts;
}

// The column whose start is nearest x, the leftmost on a tie.
size_t nearest(const std::vector<float>& starts, float x) {
  size_t best = 0;
  for (size_t k = 1; k < starts.size(); ++k)
    if (std::fabs(starts[k] - x) < std::fabs(starts[best] - x)) best = k;
  return best;
}

bool has_digit(std::string_view s) { return std::ranges::any_of(s, [](char c) { return c >= '0' && c <= '9'; }); }

// Where each fragment goes, and the lines as the model numbers them.
struct Placing {
  const std::vector<Phrase>& phrases;
  std::vector<std::vector<size_t>> lines;
  std::vector<Kind> kinds;          // per line
  std::vector<size_t> line_number;  // per fragment, from 1
  std::vector<float> starts;
  std::vector<size_t> column, span;  // per fragment
  std::vector<std::optional<Extent>> extents;

  Placing(const std::vector<Phrase>& p, const Layout& layout, std::vector<float> s)
      : phrases(p), lines(lines_of(p)), line_number(p.size()), starts(std::move(s)), column(p.size()),
        span(p.size(), 1) {
    for (size_t n = 0; n < lines.size(); ++n) {
      kinds.push_back(kind_of(layout, n + 1));
      for (size_t i : lines[n]) line_number[i] = n + 1;
    }
  }

  std::vector<size_t> body_fragments() const {
    std::vector<size_t> out;
    for (size_t n = 0; n < lines.size(); ++n)
      if (kinds[n] == Kind::body) out.insert(out.end(), lines[n].begin(), lines[n].end());
    return out;
  }

  // Starts no body fragment is nearest to go, until every start left is someone's nearest.
  void drop_empty_columns() {
    const auto body = body_fragments();
    for (;;) {
      std::vector<bool> taken(starts.size(), false);
      for (size_t i : body) taken[nearest(starts, phrases[i].x0)] = true;
      if (std::ranges::all_of(taken, std::identity{}) || std::ranges::none_of(taken, std::identity{})) return;
      std::vector<float> kept;
      for (size_t k = 0; k < starts.size(); ++k)
        if (taken[k]) kept.push_back(starts[k]);
      starts = std::move(kept);
    }
  }

  void place_body() {
    extents.assign(starts.size(), std::nullopt);
    for (size_t n = 0; n < lines.size(); ++n) {
      if (kinds[n] != Kind::body) continue;
      for (size_t i : lines[n]) {
        const auto& p = phrases[i];
        const size_t c = nearest(starts, p.x0);
        size_t e = starts.size() - 1;
        for (size_t k = c + 1; k < starts.size(); ++k)
          if (starts[k] >= p.x1 - 0.006f) {
            e = k - 1;
            break;
          }
        column[i] = c;
        if (lines[n].size() == 1 && e > c) {
          span[i] = e - c + 1;
          continue;
        }
        auto& x = extents[c];
        x = x ? Extent{util::fmin_nan(x->x0, p.x0), util::fmax_nan(x->x1, p.x1)} : Extent{p.x0, p.x1};
      }
    }
  }

  std::optional<std::string> overlapping_columns() const {
    std::optional<size_t> left;
    for (size_t k = 0; k < extents.size(); ++k) {
      if (!extents[k]) continue;
      if (left && extents[*left]->x1 > extents[k]->x0 + 0.002f)
        return fmt::format("columns {} and {} overlap on the page", *left + 1, k + 1);
      left = k;
    }
    return std::nullopt;
  }

  void place_header(size_t i) {
    const auto& p = phrases[i];
    std::optional<size_t> first, last, nearest_centre;
    const float centre = (p.x0 + p.x1) * 0.5f;
    float best = std::numeric_limits<float>::infinity();
    for (size_t k = 0; k < extents.size(); ++k) {
      if (!extents[k]) continue;
      const auto& x = *extents[k];
      if (std::min(p.x1, x.x1) - std::max(p.x0, x.x0) >= 0.5f * x.width()) {
        if (!first) first = k;
        last = k;
      }
      const float d = std::fabs((x.x0 + x.x1) * 0.5f - centre);
      if (!nearest_centre || d < best) nearest_centre = k, best = d;
    }
    if (first) {
      column[i] = *first;
      span[i] = *last - *first + 1;
    } else {
      column[i] = nearest_centre ? *nearest_centre : nearest(starts, p.x0);
    }
  }

  void place_headers() {
    for (size_t n = 0; n < lines.size(); ++n)
      if (kinds[n] == Kind::header)
        for (size_t i : lines[n]) place_header(i);
  }

  // A continued body line with a label of its own whose values meet filled cells above.
  bool own_row(const std::vector<size_t>& line, const std::vector<GridCell>& above) const {
    if (std::ranges::none_of(line, [&](size_t i) { return column[i] == 0; })) return false;
    std::vector<size_t> others;
    for (size_t i : line)
      if (column[i] != 0) others.push_back(i);
    const bool meets = std::ranges::any_of(others, [&](size_t i) { return !above[column[i]].fragments.empty(); });
    if (!meets) return false;
    const auto digits = std::ranges::count_if(others, [&](size_t i) { return has_digit(phrases[i].text()); });
    return static_cast<size_t>(digits) * 2 >= others.size();
  }
};

struct Rows {
  std::vector<std::vector<GridCell>> rows;
  std::vector<size_t> notes;
  size_t header_rows = 0;
};

Result<Rows> rows_of(const Placing& at, const Layout& layout) {
  Rows out;
  const size_t t = at.starts.size();
  for (size_t n = 0; n < at.lines.size(); ++n) {
    const auto& line = at.lines[n];
    if (at.kinds[n] == Kind::note) {
      out.notes.insert(out.notes.end(), line.begin(), line.end());
      continue;
    }
    if (!layout.continued.contains(n + 1)) {
      out.rows.emplace_back(t);
    } else if (out.rows.empty()) {
      return fail(fmt::format("line {} continues a row, but no row is above it", n + 1));
    } else if (at.kinds[n] == Kind::body && at.own_row(line, out.rows.back())) {
      return fail(fmt::format("line {} has its own label and values, so it starts a new row", n + 1));
    }
    if (at.kinds[n] == Kind::header) out.header_rows = out.rows.size();
    for (size_t i : line) {
      auto& cell = out.rows.back()[at.column[i]];
      cell.fragments.push_back(i);
      cell.span = std::max(cell.span, at.span[i]);
    }
  }
  return out;
}

size_t fragment_count(const std::vector<GridCell>& row) {
  size_t n = 0;
  for (const auto& c : row) n += c.fragments.size();
  return n;
}

std::optional<std::string> lone_marks(const Placing& at, const Rows& r) {
  for (size_t k = r.header_rows; k < r.rows.size(); ++k) {
    if (fragment_count(r.rows[k]) != 1) continue;
    for (const auto& c : r.rows[k])
      for (size_t i : c.fragments) {
        const auto text = at.phrases[i].text();
        if (util::char_count(text) < 3 && !has_digit(text))
          return fmt::format("line {} is a footnote mark alone: list it in continued", at.line_number[i]);
      }
  }
  return std::nullopt;
}

std::optional<std::string> unlabelled(const Placing& at, const Rows& r) {
  const size_t body = r.rows.size() - r.header_rows;
  size_t labelled = 0;
  for (size_t k = r.header_rows; k < r.rows.size(); ++k) labelled += !r.rows[k][0].fragments.empty();
  if (labelled * 2 < body) return "most rows have no label of their own: a table of merged cells keeps its picture";
  for (size_t k = r.header_rows; k < r.rows.size(); ++k) {
    const auto& row = r.rows[k];
    if (!row[0].fragments.empty() || fragment_count(row) == 0) continue;
    size_t top = std::numeric_limits<size_t>::max();
    for (const auto& c : row)
      for (size_t i : c.fragments) top = std::min(top, at.line_number[i]);
    return fmt::format("line {} has no row label: if it continues the row above, list it in continued", top);
  }
  return std::nullopt;
}

bool is_dash(std::string_view s) {
  s = util::trim(s);
  return s == "-" || s == "\u2013" || s == "\u2014" || s == "\u2212";
}

bool is_interval(std::string_view s) {
  s = util::trim(s);
  if (!(s.starts_with('(') || s.starts_with('['))) return false;
  return has_digit(s) &&
         (s.find(',') != s.npos || s.find("\u2013") != s.npos || s.find(" to ") != s.npos);
}

bool two_entries(const Placing& at, const std::vector<size_t>& ordered) {
  std::vector<std::string> texts;
  for (size_t i : ordered) texts.push_back(at.phrases[i].text());
  if (std::ranges::any_of(texts, is_dash)) return true;
  for (size_t j = 1; j < ordered.size(); ++j) {
    if (at.line_number[ordered[j]] != at.line_number[ordered[j - 1]] + 1) continue;
    const auto& a = texts[j - 1];
    const auto& b = texts[j];
    if (is_interval(a) && has_digit(b) && !is_interval(b) && util::word_count(b) == 1) return true;
  }
  return false;
}

std::string joined(const std::vector<Phrase>& phrases, const std::vector<size_t>& ordered) {
  std::string out;
  for (size_t i : ordered) {
    if (!out.empty()) out += " / ";
    out += phrases[i].text();
  }
  return out;
}

std::optional<std::string> crowded_cells(const Placing& at, const Rows& r) {
  for (size_t k = r.header_rows; k < r.rows.size(); ++k)
    for (const auto& c : r.rows[k]) {
      if (c.fragments.size() < 2) continue;
      const auto ordered = in_reading_order(at.phrases, c.fragments);
      if (two_entries(at, ordered))
        return fmt::format("a cell of row {} holds {}, two entries: a line was given to the wrong row", k + 1,
                           util::debug_quoted(joined(at.phrases, ordered)));
    }
  return std::nullopt;
}

std::optional<std::string> columns_apart(const std::vector<Phrase>& phrases, const Rows& r) {
  for (const auto& row : r.rows)
    for (const auto& c : row) {
      const auto ordered = in_reading_order(phrases, c.fragments);
      for (size_t a = 0; a < ordered.size(); ++a)
        for (size_t b = a + 1; b < ordered.size(); ++b) {
          const auto& first = phrases[ordered[a]];
          const auto& later = phrases[ordered[b]];
          if (first.line != later.line) continue;
          const float tallest = std::max(first.y1 - first.y0, later.y1 - later.y0);
          if (std::fabs(later.x0 - first.x1) > 2.5f * tallest)
            return fmt::format("{} and {} stand a column apart but were given one column",
                               util::debug_quoted(first.text()), util::debug_quoted(later.text()));
        }
    }
  return std::nullopt;
}

void spanning_headings(Rows& r) {
  if (r.header_rows < 2) return;
  for (size_t k = 0; k + 1 < r.header_rows; ++k) {
    auto& row = r.rows[k];
    const auto& below = r.rows[k + 1];
    for (size_t j = 0; j < row.size(); ++j) {
      if (row[j].fragments.empty() || row[j].span != 1) continue;
      size_t next = j + 1;
      while (next < row.size() && row[next].fragments.empty() && !below[next].fragments.empty()) ++next;
      row[j].span = next - j;
    }
  }
}

void merge_spans(Rows& r) {
  for (auto& row : r.rows)
    for (size_t j = 0; j < row.size(); ++j) {
      const size_t covered = std::min(std::max<size_t>(row[j].span, 1), row.size() - j) - 1;
      const auto first = row.begin() + static_cast<std::ptrdiff_t>(j + 1);
      const auto end = first + static_cast<std::ptrdiff_t>(covered);
      if (std::all_of(first, end, [](const GridCell& c) { return c.fragments.empty(); })) {
        row.erase(first, end);
        row[j].span = covered + 1;
      } else {
        row[j].span = 1;
      }
    }
}

std::optional<Extent> extent_of(const std::vector<Phrase>& phrases, const GridCell& cell) {
  std::optional<Extent> out;
  for (size_t i : cell.fragments) {
    const auto& p = phrases[i];
    out = out ? Extent{util::fmin_nan(out->x0, p.x0), util::fmax_nan(out->x1, p.x1)} : Extent{p.x0, p.x1};
  }
  return out;
}

std::string numbers_from_one(const std::vector<size_t>& indices) {
  std::string out;
  for (size_t i : indices) {
    if (!out.empty()) out += ' ';
    out += std::to_string(i + 1);
  }
  return out;
}

std::optional<std::string> fragment_use(const std::vector<Phrase>& phrases, const Grid& grid) {
  std::vector<size_t> uses(phrases.size(), 0);
  auto count = [&](size_t i) -> std::optional<std::string> {
    if (i >= phrases.size()) return fmt::format("fragment {} does not exist", i + 1);
    ++uses[i];
    return std::nullopt;
  };
  for (const auto& row : grid.rows)
    for (const auto& c : row)
      for (size_t i : c.fragments)
        if (auto m = count(i)) return m;
  for (size_t i : grid.notes)
    if (auto m = count(i)) return m;
  std::vector<size_t> unused, twice;
  for (size_t i = 0; i < uses.size(); ++i) {
    if (uses[i] == 0) unused.push_back(i);
    if (uses[i] > 1) twice.push_back(i);
  }
  if (!unused.empty()) return "fragments not used: " + numbers_from_one(unused);
  if (!twice.empty()) return "fragments used twice: " + numbers_from_one(twice);
  return std::nullopt;
}

std::optional<std::string> row_order(const std::vector<Phrase>& phrases, const Grid& grid) {
  for (size_t k = 0; k < grid.rows.size(); ++k) {
    size_t sum = 0;
    for (const auto& c : grid.rows[k]) sum += c.span;
    if (sum != grid.columns) return fmt::format("row {} has {} cells, not {}", k + 1, sum, grid.columns);
  }
  for (size_t k = 0; k < grid.rows.size(); ++k) {
    std::optional<Extent> previous;
    for (const auto& c : grid.rows[k]) {
      const auto x = extent_of(phrases, c);
      if (!x) continue;
      if (previous && x->x0 < previous->x1 - 0.002f)
        return fmt::format("the cells of row {} do not run left to right", k + 1);
      previous = x;
    }
  }
  std::optional<size_t> last_line;
  for (size_t k = grid.header_rows; k < grid.rows.size(); ++k) {
    std::optional<size_t> top, bottom;
    for (const auto& c : grid.rows[k])
      for (size_t i : c.fragments) {
        top = std::min(top.value_or(phrases[i].line), phrases[i].line);
        bottom = std::max(bottom.value_or(phrases[i].line), phrases[i].line);
      }
    if (!top) continue;
    if (last_line && *top <= *last_line) return "two rows share a line or run upward";
    last_line = bottom;
  }
  return std::nullopt;
}

std::optional<std::string> stacked_cells(const std::vector<Phrase>& phrases, const Grid& grid) {
  struct Placed {
    size_t column;
    Extent extent;
  };
  std::vector<Placed> cells;
  for (size_t k = grid.header_rows; k < grid.rows.size(); ++k) {
    size_t column = 0;
    for (const auto& c : grid.rows[k]) {
      if (c.span == 1)
        if (const auto x = extent_of(phrases, c)) cells.push_back({column, *x});
      column += c.span;
    }
  }
  for (size_t a = 0; a < cells.size(); ++a)
    for (size_t b = a + 1; b < cells.size(); ++b) {
      if (cells[a].column == cells[b].column) continue;
      const auto& x = cells[a].extent;
      const auto& y = cells[b].extent;
      const float overlap = std::min(x.x1, y.x1) - std::max(x.x0, y.x0);
      if (overlap > 0 && overlap > 0.5f * std::min(x.width(), y.width()))
        return fmt::format("cells in columns {} and {} stand one above the other", cells[a].column + 1,
                           cells[b].column + 1);
    }
  return std::nullopt;
}

}  // namespace

Result<Grid> parse(const std::vector<Phrase>& phrases, const Json& answer) {
  auto starts = starts_of(answer);
  if (!starts) return fail(starts.error());
  const auto layout = layout_of(answer);
  Placing at(phrases, layout, std::move(*starts));
  at.drop_empty_columns();
  at.place_body();
  if (auto m = at.overlapping_columns()) return fail(*m);
  at.place_headers();

  auto rows = rows_of(at, layout);
  if (!rows) return fail(rows.error());
  for (auto test : {lone_marks, unlabelled, crowded_cells})
    if (auto m = test(at, *rows)) return fail(*m);
  if (auto m = columns_apart(phrases, *rows)) return fail(*m);
  spanning_headings(*rows);
  merge_spans(*rows);
  return Grid{std::move(rows->rows), std::move(rows->notes), at.starts.size(), rows->header_rows};
}

std::optional<std::string> check(const std::vector<Phrase>& phrases, const Grid& grid) {
  if (grid.columns < 1 || grid.columns > kMostColumns || grid.rows.empty() || grid.header_rows > grid.rows.size())
    return fmt::format("{} columns, {} rows, {} header rows", grid.columns, grid.rows.size(), grid.header_rows);
  if (auto m = fragment_use(phrases, grid)) return m;
  if (auto m = row_order(phrases, grid)) return m;
  return stacked_cells(phrases, grid);
}

}  // namespace vantorel::table_llm
