#include "tables/table_ground.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "tables/table_crop_words.h"
#include "util/debug_form.h"
#include "util/floats.h"
#include "util/regex.h"
#include "util/unicode.h"

namespace vantorel::table_read {
namespace {

constexpr float kNone = -std::numeric_limits<float>::infinity();
constexpr size_t kLineWindow = 40;

// Folded, then each character lower-cased; the gram form also writes every dash as "-".
std::string fold_lower(std::string_view text, bool dashes) {
  std::string f;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) { f += fold(c); });
  std::string out;
  util::for_each_char(f, [&](char32_t c, size_t, size_t) { out += dashes && dash_key(c) == U'-' ? "-" : util::lower_char(c); });
  return out;
}

std::string gram_form(std::string_view text) { return fold_lower(text, true); }

int32_t size_of(const Grams& g) {
  int32_t n = 0;
  for (const auto& [_, count] : g) n += count;
  return n;
}

void add_into(Grams& into, const Grams& from) {
  for (const auto& [g, count] : from) into[g] += count;
}

bool filled(const Grounded& c) { return !folded(c.text).empty(); }

bool numeric(std::string_view text) {
  const auto f = util::to_u32(folded(text));
  const auto digits = std::ranges::count_if(f, util::is_ascii_digit);
  return !f.empty() && static_cast<size_t>(digits) * 2 >= f.size();
}

bool covers_row(const Grounded& c, uint32_t r) { return c.row <= r && r < c.row + c.rowspan; }

// Step 1: a footnote read as the last row and a title read as the first one, each a single
// cell spanning every column, are dropped.
uint32_t drop_spanning_rows(std::vector<GCell>& cells, uint32_t header_rows, uint32_t C) {
  const auto lone_spanning = [&](uint32_t r) -> std::optional<size_t> {
    size_t n = 0, at = 0;
    for (size_t i = 0; i < cells.size(); ++i)
      if (cells[i].row == r) ++n, at = i;
    if (n != 1 || C < 2 || cells[at].colspan != C || C >= cells.size()) return std::nullopt;
    return at;
  };
  if (cells.empty()) return header_rows;
  const uint32_t last = std::ranges::max(cells, {}, &GCell::row).row;
  if (const auto at = lone_spanning(last)) cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(*at));
  if (cells.empty()) return header_rows;
  const uint32_t first = std::ranges::min(cells, {}, &GCell::row).row;
  if (const auto at = lone_spanning(first)) {
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(*at));
    for (auto& c : cells) --c.row;
    header_rows = std::max(header_rows > 0 ? header_rows - 1 : 0u, 1u);
  }
  return header_rows;
}

struct Range {
  size_t start = 0, end = 0;
};

// Step 3: each OCR row's range of PDF lines; lines above the first row cost nothing.
std::vector<Range> align_rows(const std::vector<Grams>& own, const std::vector<Grams>& spanned,
                              const std::vector<Grams>& line_grams) {
  const size_t N = own.size(), L = line_grams.size();
  std::vector<std::vector<float>> score(N + 1, std::vector<float>(L + 1, kNone));
  std::vector<std::vector<size_t>> from(N + 1, std::vector<size_t>(L + 1, 0));
  std::ranges::fill(score[0], 0.0f);
  for (size_t i = 0; i < N; ++i) {
    const auto T = static_cast<float>(size_of(own[i]));
    for (size_t j = 0; j <= L; ++j) {
      if (!std::isfinite(score[i][j])) continue;
      Grams A;
      int32_t a_size = 0;
      for (size_t k = j; k <= std::min(j + kLineWindow, L); ++k) {
        if (k > j) {
          add_into(A, line_grams[k - 1]);
          a_size += size_of(line_grams[k - 1]);
        }
        int32_t own_match = 0, span_match = 0;
        for (const auto& [g, a] : A) {
          const auto o = own[i].find(g);
          const int32_t om = std::min(o == own[i].end() ? 0 : o->second, a);
          own_match += om;
          const auto s = spanned[i].find(g);
          if (s != spanned[i].end()) span_match += std::min(s->second, a - om);
        }
        const auto om = static_cast<float>(own_match), sm = static_cast<float>(span_match);
        const float candidate =
            score[i][j] + om + sm / 2 - (static_cast<float>(a_size) - om - sm) / 2 - (T - om) / 2;
        if (candidate > score[i + 1][k]) {
          score[i + 1][k] = candidate;
          from[i + 1][k] = j;
        }
      }
    }
  }
  size_t end = 0;
  for (size_t k = 0; k <= L; ++k)
    if (!util::total_less(score[N][k], score[N][end])) end = k;
  std::vector<Range> ranges(N);
  for (size_t i = N; i > 0; --i) {
    ranges[i - 1] = {from[i][end], end};
    end = from[i][end];
  }
  return ranges;
}

size_t lcs(std::u32string_view a, std::u32string_view b) {
  std::vector<uint16_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
  for (char32_t ca : a) {
    for (size_t j = 0; j < b.size(); ++j)
      cur[j + 1] = ca == b[j] ? static_cast<uint16_t>(prev[j] + 1) : std::max(prev[j + 1], cur[j]);
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// Step 4 for one row: its words, left to right, cut into ranges that best spell its cells.
std::optional<std::vector<Range>> cut_row(std::span<const table_locate::Word> words, const std::vector<size_t>& ordered,
                                          const std::vector<const Grounded*>& cells) {
  const size_t m = ordered.size(), c = cells.size();
  std::map<std::pair<size_t, size_t>, std::u32string> texts;
  const auto range_text = [&](size_t a, size_t b) -> const std::u32string& {
    auto [it, fresh] = texts.try_emplace({a, b});
    if (fresh && b > a) it->second = util::to_u32(gram_form(seg_text(words, std::span(ordered).subspan(a, b - a))));
    return it->second;
  };
  std::vector<std::vector<float>> cut(c + 1, std::vector<float>(m + 1, kNone));
  std::vector<std::vector<size_t>> from(c + 1, std::vector<size_t>(m + 1, 0));
  cut[0][0] = 0;
  for (size_t k = 0; k < c; ++k) {
    const auto S = util::to_u32(gram_form(cells[k]->text));
    const bool tall = cells[k]->rowspan > 1;
    for (size_t a = 0; a <= m; ++a) {
      if (!std::isfinite(cut[k][a])) continue;
      for (size_t b = a; b <= m; ++b) {
        const auto& W = range_text(a, b);
        const auto M = static_cast<float>(lcs(S, W));
        float gain = M - 0.75f * (static_cast<float>(W.size()) - M);
        if (!tall) gain -= 0.5f * (static_cast<float>(S.size()) - M);
        if (cut[k][a] + gain > cut[k + 1][b]) {
          cut[k + 1][b] = cut[k][a] + gain;
          from[k + 1][b] = a;
        }
        if (W.size() > 2 * S.size() + 24) break;
      }
    }
  }
  if (!std::isfinite(cut[c][m])) return std::nullopt;
  std::vector<Range> out(c);
  for (size_t k = c, b = m; k > 0; --k) {
    out[k - 1] = {from[k][b], b};
    b = from[k][b];
  }
  return out;
}

// Step 6: the OCR text agrees with the PDF words under the cell.
bool agrees(std::string_view pdf, std::string_view ocr) {
  const std::string P = folded(pdf), O = folded(ocr);
  if (P == O) return true;
  const auto p = util::to_u32(P), o = util::to_u32(O);
  if (p.size() == o.size()) {
    bool greek = true;
    for (size_t i = 0; i < p.size() && greek; ++i)
      greek = p[i] == o[i] || (kGreek.find(o[i]) != kGreek.npos && util::is_alphabetic(p[i]));
    if (greek) return true;
  }
  if (std::ranges::any_of(p, [](char32_t ch) { return ch == 0 || ch == util::kReplacement; })) {
    std::string pattern = "^";
    for (char32_t ch : p)
      pattern += ch == 0 || ch == util::kReplacement ? "(?:ffi|ffl|fi|fl|ff|f)" : util::regex_escape(util::to_utf8(ch));
    const util::Regex re(pattern + "$");
    if (re.ok() && re.test(O)) return true;
  }
  return toks(pdf) == toks(ocr);
}

// Step 7: a cell whose words lie wholly outside its column's band and nearer a neighbour's.
void column_positions(const std::vector<Grounded>& cells, std::span<const table_locate::Word> words, uint32_t C,
                      std::vector<std::string>& problems) {
  const auto extent = [&](const Grounded& c) {
    float x0 = words[c.words[0]].x0, x1 = words[c.words[0]].x1;
    for (size_t i : c.words) x0 = std::min(x0, words[i].x0), x1 = std::max(x1, words[i].x1);
    return std::pair{x0, x1};
  };
  const auto placed = [](const Grounded& c) { return c.colspan == 1 && !c.words.empty(); };
  std::vector<std::optional<std::pair<float, float>>> bands(C);
  for (uint32_t col = 0; col < C; ++col) {
    std::vector<float> lefts, rights;
    for (const auto& c : cells)
      if (c.col == col && placed(c)) {
        const auto [x0, x1] = extent(c);
        lefts.push_back(x0);
        rights.push_back(x1);
      }
    if (!lefts.empty()) bands[col] = std::pair{median(lefts), median(rights)};
  }
  for (const auto& c : cells) {
    if (!placed(c) || c.col >= C || !bands[c.col]) continue;
    const auto [x0, x1] = extent(c);
    const auto overlap = [&](size_t col) {
      if (col >= C || !bands[col]) return kNone;
      return std::min(x1, bands[col]->second) - std::max(x0, bands[col]->first);
    };
    const float own = overlap(c.col);
    if (own >= 0) continue;
    const float other = std::max(c.col > 0 ? overlap(c.col - 1) : kNone, overlap(c.col + 1));
    if (other > own) problems.push_back(fmt::format("r{}c{}: its words sit in a neighbouring column", c.row, c.col));
  }
}

// Step 8: every value column has a heading and every heading has values.
void column_problems(const std::vector<Grounded>& cells, uint32_t H, uint32_t C, std::vector<std::string>& problems) {
  uint32_t rows = 0;
  for (const auto& c : cells) rows = std::max(rows, c.row + c.rowspan);
  if (H < 1 || C < 2 || rows <= H) return;
  uint32_t h = H;
  if (std::ranges::any_of(cells, [&](const Grounded& c) { return c.row >= H && numeric(c.text); })) {
    while (h < H + 2 && h + 1 < rows) {
      size_t n = 0;
      bool any_numeric = false;
      for (const auto& c : cells)
        if (c.row == h && filled(c)) ++n, any_numeric = any_numeric || numeric(c.text);
      if (n < 2 || any_numeric) break;
      ++h;
    }
  }
  std::vector<bool> heading(C, false), values(C, false);
  for (const auto& c : cells) {
    if (c.colspan >= C) continue;
    const bool head = c.row < h && !util::trim(c.text).empty();
    const bool value = c.row >= h && filled(c);
    for (uint32_t col = c.col; col < std::min(C, c.col + c.colspan); ++col) {
      heading[col] = heading[col] || head;
      values[col] = values[col] || value;
    }
  }
  const auto headed = std::count(heading.begin() + 1, heading.end(), true);
  for (uint32_t col = 1; col < C; ++col) {
    if (values[col] && !heading[col] && headed >= 2)
      problems.push_back(fmt::format("column {}: values under no heading", col));
    if (heading[col] && !values[col]) problems.push_back(fmt::format("column {}: a heading over no values", col));
  }
}

}  // namespace

std::string folded(std::string_view text) { return fold_lower(text, false); }

std::vector<std::string> toks(std::string_view text) {
  std::string f;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) { f += fold(c); });
  const std::string lower = util::to_lower(f);
  std::vector<std::string> out;
  std::string cur;
  for (char ch : lower) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x80 && std::isalnum(u)) {
      cur += ch;
    } else if (!cur.empty()) {
      out.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  std::ranges::sort(out);
  return out;
}

Grams grams(std::string_view text) {
  Grams out;
  std::string prev;
  util::for_each_char(text, [&](char32_t c, size_t, size_t) {
    const std::string ch = util::to_utf8(c);
    ++out[ch];
    if (!prev.empty()) ++out[prev + ch];
    prev = ch;
  });
  return out;
}

std::string seg_text(std::span<const table_locate::Word> words, std::span<const size_t> indices) {
  std::string out;
  for (const auto& line : text_lines(words, indices))
    for (size_t i : line) {
      if (!out.empty()) out += ' ';
      out += words[i].text;
    }
  return out;
}

Grounding ground(const Grid& grid, std::span<const table_locate::Word> words) {
  Grounding g;
  std::vector<GCell> kept = grid.cells;
  uint32_t C = 0;
  for (const auto& c : kept) C = std::max(C, c.col + c.colspan);
  g.header_rows = drop_spanning_rows(kept, grid.header_rows, C);
  uint32_t N = 0;
  for (const auto& c : kept) {
    N = std::max(N, c.row + c.rowspan);
    g.cells.push_back({c.text, c.row, c.col, c.rowspan, c.colspan, {}});
  }

  // Step 2: the grams of each row's own and spanned texts, and of each PDF line.
  std::vector<std::string> own_text(N), spanned_text(N);
  for (const auto& c : g.cells)
    for (uint32_t r = c.row; r < c.row + c.rowspan; ++r) (c.rowspan == 1 ? own_text : spanned_text)[r] += gram_form(c.text);
  std::vector<Grams> own, spanned;
  for (uint32_t r = 0; r < N; ++r) {
    own.push_back(grams(own_text[r]));
    spanned.push_back(grams(spanned_text[r]));
  }
  std::vector<size_t> all(words.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  const auto lines = text_lines(words, all);
  std::vector<Grams> line_grams;
  for (const auto& line : lines) {
    std::string t;
    for (size_t i : line) t += gram_form(words[i].text);
    line_grams.push_back(grams(t));
  }

  // Steps 3 and 4.
  const auto ranges = align_rows(own, spanned, line_grams);
  for (uint32_t r = 0; r < N; ++r) {
    std::vector<size_t> row_words;
    for (size_t l = ranges[r].start; l < ranges[r].end; ++l) row_words.insert(row_words.end(), lines[l].begin(), lines[l].end());
    std::vector<size_t> at;
    for (size_t i = 0; i < g.cells.size(); ++i)
      if (covers_row(g.cells[i], r)) at.push_back(i);
    std::ranges::stable_sort(at, {}, [&](size_t i) { return g.cells[i].col; });
    if (at.empty()) {
      if (!row_words.empty()) g.problems.push_back(fmt::format("row {}: words but no cells", r));
      continue;
    }
    util::stable_sort_by_float(row_words, [&](size_t i) { return (words[i].x0 + words[i].x1) / 2; });
    std::vector<const Grounded*> row_cells;
    for (size_t i : at) row_cells.push_back(&g.cells[i]);
    const auto cut = cut_row(words, row_words, row_cells);
    if (!cut) {
      g.problems.push_back(fmt::format("row {}: no cut of its words", r));
      continue;
    }
    for (size_t k = 0; k < at.size(); ++k) {
      auto& into = g.cells[at[k]].words;
      into.insert(into.end(), row_words.begin() + static_cast<std::ptrdiff_t>((*cut)[k].start),
                  row_words.begin() + static_cast<std::ptrdiff_t>((*cut)[k].end));
    }
  }

  // Step 5: the lines under the last one used are notes.
  size_t used = 0;
  for (const auto& range : ranges)
    if (range.end > range.start) used = std::max(used, range.end);
  g.notes.assign(lines.begin() + static_cast<std::ptrdiff_t>(used), lines.end());
  std::set<uint32_t> filled_cols, filled_rows;
  for (const auto& c : g.cells)
    if (filled(c)) filled_cols.insert(c.col), filled_rows.insert(c.row);
  if (filled_cols.size() < 2 || filled_rows.size() < 3)
    g.problems.push_back("not a table: fewer than two filled columns or three filled rows");

  // Steps 6 to 8.
  for (const auto& c : g.cells) {
    const std::string pdf = seg_text(words, c.words);
    if (!agrees(pdf, c.text))
      g.problems.push_back(fmt::format("r{}c{}: reads {}, the PDF has {}", c.row, c.col, util::debug_quoted(c.text),
                                       util::debug_quoted(pdf)));
  }
  column_positions(g.cells, words, C, g.problems);
  column_problems(g.cells, g.header_rows, C, g.problems);
  return g;
}

}  // namespace vantorel::table_read
