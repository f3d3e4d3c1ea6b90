/*
 * Times the ligature repair on damaged prose in three ways: learning its substitutions from a
 * sixty-page document, applying a fixed two-pair repair to one page, and the same apply call on a
 * default-constructed Repair for comparison.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pdf/ligatures/ligatures.h"

namespace {

// Sixty pages of prose whose ff and fi ligatures came out as a stray character and a capital.
std::vector<std::string> damaged_document() {
  // The box character stands where ff was printed and a capital C where fi was; each page repeats
  // this paragraph twelve times.
  const std::string page =
      "Background: we measured the e\u25A1ect of early treatment on patients with chronic kidney disease "
      "and compared the di\u25A1erent groups of the trial. The results were signiCcant in the primary "
      "analysis, the speciCc secondary outcomes were deCned before the trial started, and the study "
      "sta\u25A1 conCrmed the records. Blood pressure was measured at each visit with a calibrated device, "
      "and the mean of three readings was used for every person in the analysis of the outcomes.\n";
  std::vector<std::string> pages;
  for (int i = 0; i < 60; ++i) {
    std::string p;
    for (int k = 0; k < 12; ++k) p += page;
    pages.push_back(p);
  }
  return pages;
}

void BM_LigatureLearn60Pages(benchmark::State& state) {
  const std::vector<std::string> pages = damaged_document();
  // Only the count of learned pairs is held by DoNotOptimize, which is enough to keep the learn
  // call from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(vantorel::ligatures::Repair::learn(pages).ligature_pairs.size());
}
BENCHMARK(BM_LigatureLearn60Pages)->Unit(benchmark::kMillisecond);

void BM_LigatureApplyPage(benchmark::State& state) {
  const std::vector<std::string> pages = damaged_document();
  // The two substitutions the damaged text needs are given directly, so only apply is timed.
  const vantorel::ligatures::Repair repair{{{U'C', "fi"}, {U'\u25A1', "ff"}}, true};
  for (auto _ : state) benchmark::DoNotOptimize(repair.apply(pages[0]).size());
  // Throughput is counted on the input page's byte size, twelve copies of the paragraph.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pages[0].size()));
}
BENCHMARK(BM_LigatureApplyPage);

void BM_LigatureApplyShortcut(benchmark::State& state) {
  const std::vector<std::string> pages = damaged_document();
  const vantorel::ligatures::Repair none;
  for (auto _ : state) benchmark::DoNotOptimize(none.apply(pages[0]).size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pages[0].size()));
}
BENCHMARK(BM_LigatureApplyShortcut);

}  // namespace
