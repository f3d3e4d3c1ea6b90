/*
 * Measures the throughput of finding every digit run in about 256 KiB of repeated prose that
 * contains a non-ASCII letter.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "util/regex.h"

static void BM_RegexFindAll256KiB(benchmark::State& state) {
  std::string text;
  while (text.size() < 256 * 1024) text += "Results (n = 12, p < 0.05) were é consistent; ";
  static const vantorel::util::Regex re(R"(\d+)");
  for (auto _ : state) benchmark::DoNotOptimize(re.find_all(text).size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RegexFindAll256KiB);
