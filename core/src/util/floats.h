#pragma once
// Floats from a PDF can be NaN or infinite: order them totally, ignore NaN in
// minima and maxima, and take medians only of non-empty lists.
#include <algorithm>
#include <cmath>
#include <compare>
#include <optional>
#include <vector>

namespace vantorel::util {

// IEEE 754 total order (-NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN).
template <class F>
bool total_less(F a, F b) {
  return std::strong_order(a, b) < 0;
}

struct TotalLess {
  template <class F>
  bool operator()(F a, F b) const {
    return total_less(a, b);
  }
};

template <class F>
void sort_total(std::vector<F>& v) {
  std::stable_sort(v.begin(), v.end(), TotalLess{});
}

// Stable sort of records by a float key in the total order.
template <class T, class Key>
void stable_sort_by_float(std::vector<T>& v, Key&& key) {
  std::stable_sort(v.begin(), v.end(), [&](const T& a, const T& b) { return total_less(key(a), key(b)); });
}

template <class F>
std::optional<F> nan_min(const std::vector<F>& v) {
  std::optional<F> out;
  for (F x : v)
    if (!std::isnan(x) && (!out || x < *out)) out = x;
  return out;
}

template <class F>
std::optional<F> nan_max(const std::vector<F>& v) {
  std::optional<F> out;
  for (F x : v)
    if (!std::isnan(x) && (!out || x > *out)) out = x;
  return out;
}

// min/max of two values ignoring a NaN (the other one wins).
template <class F>
F fmin_nan(F a, F b) {
  return std::fmin(a, b);
}
template <class F>
F fmax_nan(F a, F b) {
  return std::fmax(a, b);
}

// The upper median: element n/2 after a total-order sort.
template <class F>
std::optional<F> upper_median(std::vector<F> v) {
  if (v.empty()) return std::nullopt;
  sort_total(v);
  return v[v.size() / 2];
}

// Rounds halves away from zero (2.5 -> 3, -2.5 -> -3).
template <class F>
F round_half_away(F x) {
  return std::round(x);
}

}  // namespace vantorel::util
