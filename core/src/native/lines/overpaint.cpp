/*
 * Drops runs lying under wider runs. Runs are visited widest first, and each is checked against
 * the accepted runs whose vertical span holds its centre and that overlap it sideways. A run is
 * dropped when those cover 90% of its width; survivors keep the input order.
 */
#include "native/lines/overpaint.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "util/floats.h"

namespace vantorel::native::lines {
namespace {

// How much of r's width the given runs cover, each stretch counted once.
float covered(const pdf::TextRun& r, std::vector<RunRef>& over) {
  // Sorting by left edge lets one cursor merge overlaps. For r spanning [0,1] with runs over
  // [0,0.6] and [0.5,1], the sum is 0.6 + 0.4, so the shared stretch is counted once.
  util::stable_sort_by_float(over, [](RunRef a) { return a->l; });
  const float right = r.l + r.w;
  float cursor = r.l, sum = 0;
  for (RunRef a : over) {
    float from = std::fmax(a->l, cursor);
    float to = std::fmin(a->l + a->w, right);
    if (to > from) {
      sum += to - from;
      cursor = to;
    }
  }
  return sum;
}

}  // namespace

std::vector<RunRef> drop_overpainted(std::span<const RunRef> runs) {
  std::vector<size_t> order(runs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Descending width; equal widths keep input order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return util::total_less(runs[b]->w, runs[a]->w); });

  std::vector<RunRef> accepted;
  std::vector<bool> keep(runs.size(), false);
  std::vector<RunRef> over;
  for (size_t i : order) {
    const pdf::TextRun& r = *runs[i];
    const float centre = r.t + 0.5f * r.h;
    over.clear();
    for (RunRef a : accepted)
      if (a->t <= centre && centre <= a->t + a->h && a->l < r.l + r.w && r.l < a->l + a->w) over.push_back(a);
    // Skipping here drops the run: it joins neither accepted nor the output.
    if (covered(r, over) >= 0.9f * r.w) continue;
    accepted.push_back(runs[i]);
    keep[i] = true;
  }

  std::vector<RunRef> out;
  for (size_t i = 0; i < runs.size(); ++i)
    if (keep[i]) out.push_back(runs[i]);
  return out;
}

}  // namespace vantorel::native::lines
