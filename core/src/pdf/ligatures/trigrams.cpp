#include "pdf/ligatures/trigrams.h"

#include <cmath>
#include <string>

#include "pdf/ligatures/forms.h"

namespace vantorel::ligatures {

namespace {

constexpr double kCountSmoothing = 0.1;
constexpr double kTotalSmoothing = 2000;

uint64_t key(char32_t a, char32_t b, char32_t c) {
  return (uint64_t(a) << 42) | (uint64_t(b) << 21) | uint64_t(c);
}

std::u32string padded(std::u32string_view word) {
  std::u32string out;
  out.reserve(word.size() + 2);
  out.push_back(U'^');
  for (char32_t c : word) append_lower(out, c);
  out.push_back(U'$');
  return out;
}

}  // namespace

void Trigrams::train(std::u32string_view word) {
  const std::u32string p = padded(word);
  for (size_t i = 0; i + 2 < p.size(); ++i) {
    ++trigram_counts[key(p[i], p[i + 1], p[i + 2])];
    trigram_total += 1;
  }
}

uint32_t Trigrams::count(char32_t a, char32_t b, char32_t c) const {
  auto it = trigram_counts.find(key(a, b, c));
  return it == trigram_counts.end() ? 0 : it->second;
}

double Trigrams::mean(std::u32string_view word) const {
  const std::u32string p = padded(word);
  const double denominator = trigram_total + kTotalSmoothing;
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i + 2 < p.size(); ++i, ++n)
    sum += std::log((count(p[i], p[i + 1], p[i + 2]) + kCountSmoothing) / denominator);
  return n == 0 ? 0.0 : sum / static_cast<double>(n);
}

}  // namespace vantorel::ligatures
