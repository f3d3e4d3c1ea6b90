#include "native/lines/bands.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "native/lines/line_text.h"
#include "util/diag.h"
#include "util/floats.h"
#include "util/unicode.h"

namespace vantorel::native::lines {
namespace {

using Band = std::vector<RunRef>;

constexpr float kEdge = 0.012f;

bool near(float a, float b) { return std::fabs(a - b) <= kEdge; }

bool has_alphanumeric(std::string_view s) {
  bool found = false;
  util::for_each_char(s, [&](char32_t c, size_t, size_t) { found = found || util::is_alphanumeric(c); });
  return found;
}

// Each run is compared only with the first run of the last band.
std::vector<Band> bands_of(std::span<const RunRef> runs) {
  std::vector<RunRef> sorted(runs.begin(), runs.end());
  util::stable_sort_by_float(sorted, [](RunRef r) { return r->t; });
  std::vector<Band> bands;
  for (RunRef r : sorted) {
    if (!bands.empty()) {
      Band& last = bands.back();
      float maxh = r->h;
      for (RunRef q : last) maxh = std::fmax(maxh, q->h);
      float factor = has_alphanumeric(r->text) ? 0.6f : 1.0f;
      float tolerance = std::fmax(maxh * factor, 0.004f);
      if (!(std::fabs(last.front()->t - r->t) > tolerance)) {
        last.push_back(r);
        continue;
      }
    }
    bands.push_back({r});
  }
  return bands;
}

// A margin number: 1 to 4 ASCII digits in a box no wider than a few digits.
std::optional<uint32_t> margin_number(const pdf::TextRun& r) {
  std::string_view s = util::trim(r.text);
  if (s.empty() || s.size() > 4 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (!(r.w <= std::fmax(3.5f * r.h, 0.03f))) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) v = v * 10 + static_cast<uint32_t>(c - '0');
  return v;
}

struct Candidate {
  size_t band = 0;
  float l = 0;
  uint32_t value = 0;
};

RunRef leftmost(const Band& band) {
  RunRef best = band.front();
  for (RunRef r : band)
    if (r->l < best->l || (std::isnan(best->l) && !std::isnan(r->l))) best = r;
  return best;
}

std::vector<Candidate> candidates_of(const std::vector<Band>& bands) {
  std::vector<Candidate> out;
  for (size_t i = 0; i < bands.size(); ++i) {
    RunRef r = leftmost(bands[i]);
    if (auto v = margin_number(*r)) out.push_back({i, r->l, *v});
  }
  return out;
}

// The left edge shared by most candidates; on a tie the smaller one.
float edge_of(const std::vector<Candidate>& cands) {
  float edge = 0;
  size_t best = 0;
  for (const auto& a : cands) {
    size_t n = 0;
    for (const auto& b : cands) n += near(a.l, b.l);
    if (n > best || (n == best && a.l < edge)) {
      best = n;
      edge = a.l;
    }
  }
  return edge;
}

size_t unit_steps(const std::vector<uint32_t>& values) {
  size_t steps = 0;
  for (size_t i = 1; i < values.size(); ++i) steps += values[i] == values[i - 1] + 1;
  return steps;
}

// Numbers printed every 2nd, 5th or 10th line.
bool uniform_steps(const std::vector<uint32_t>& values) {
  // The values may count down: a negative first step is no step.
  uint32_t step = values[1] > values[0] ? values[1] - values[0] : 0;
  if (step != 2 && step != 5 && step != 10) return false;
  for (size_t i = 1; i < values.size(); ++i)
    if (values[i] != values[i - 1] + step) return false;
  return true;
}

// The least left edge of the text beside the numbers.
float text_left_of(const std::vector<Band>& bands, float edge) {
  float left = FLT_MAX;
  for (const Band& b : bands)
    for (RunRef r : b)
      if (std::fabs(r->l - edge) > kEdge) left = std::fmin(left, r->l);
  return left;
}

// Whether the bands carry a column of margin line numbers; its left edge if so.
std::optional<float> line_number_edge(const std::vector<Band>& bands) {
  if (bands.size() <= 4) return std::nullopt;
  std::vector<Candidate> cands = candidates_of(bands);
  if (cands.size() < 5) return std::nullopt;
  float edge = edge_of(cands);
  std::vector<uint32_t> values;
  std::vector<size_t> positions;
  for (const auto& c : cands) {
    if (!near(c.l, edge)) continue;
    values.push_back(c.value);
    positions.push_back(c.band);
  }
  const size_t n = values.size();
  const bool covers = n > 4 && bands.size() <= 2 * n;
  const size_t steps = unit_steps(values);
  const bool counts_up = 5 * steps + 4 >= 4 * n;
  if (diag::enabled("LINES_DEBUG")) {
    std::vector<uint32_t> shown(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(n, 12)));
    diag::line("lines", fmt::format("line-number column at {:.3f}: {} values over {} bands, {} unit steps → covers {} "
                                    "counts_up {}; values [{}]",
                                    edge, n, bands.size(), steps, covers, counts_up, fmt::join(shown, ", ")));
  }
  if (covers && counts_up) return edge;
  if (n <= 2) return std::nullopt;
  const float text_left = text_left_of(bands, edge);
  const bool clear = text_left > edge + 0.02f;
  if (uniform_steps(values) && clear) return edge;
  // Numbers beside a table: consecutive bands, but not half of the page.
  size_t consecutive = 0;
  for (size_t i = 1; i < positions.size(); ++i) consecutive += positions[i] == positions[i - 1] + 1;
  if (n >= 8 && steps + 1 == n && clear && 5 * consecutive + 4 >= 4 * positions.size()) return edge;
  return std::nullopt;
}

void strip_numbers(std::vector<Band>& bands, float edge) {
  for (Band& b : bands)
    std::erase_if(b, [&](RunRef r) { return near(r->l, edge) && margin_number(*r).has_value(); });
  std::erase_if(bands, [](const Band& b) { return b.empty(); });
}

}  // namespace

std::vector<Line> band_lines(uint32_t page, std::span<const RunRef> runs) {
  std::vector<Band> bands = bands_of(runs);
  if (auto edge = line_number_edge(bands)) strip_numbers(bands, *edge);
  std::vector<Line> lines;
  lines.reserve(bands.size());
  for (const Band& b : bands) lines.push_back(line_of_band(page, b));
  return lines;
}

}  // namespace vantorel::native::lines
