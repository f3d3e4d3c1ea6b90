// The column split and the line builder on the runs of the two-column fixture's pages.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "native/lines/column_split.h"
#include "native/lines/lines.h"
#include "util/json.h"

namespace {

using namespace vantorel;

// Reads runs/two-column-p<page>.json from the source tree into runs; input that does not parse to
// a JSON array gives an empty vector, so the benchmark then times an empty page.
std::vector<pdf::TextRun> fixture_page(int page) {
  std::ifstream f(std::string(VT_SOURCE_DIR) + "/tests/fixtures/runs/two-column-p" + std::to_string(page) + ".json");
  std::stringstream ss;
  ss << f.rdbuf();
  std::vector<pdf::TextRun> runs;
  auto j = util::parse_json(ss.str());
  if (!j || !j->is_array()) return runs;
  // Each element gives a run's text and its l, t, w, h box; a missing field becomes an empty
  // string or 0.
  for (const auto& r : *j)
    runs.push_back({r.value("text", ""), r.value("l", 0.0f), r.value("t", 0.0f), r.value("w", 0.0f), r.value("h", 0.0f)});
  return runs;
}

void BM_SplitColumns(benchmark::State& state) {
  auto runs = fixture_page(static_cast<int>(state.range(0)));
  std::vector<native::lines::RunRef> refs;
  // refs point into runs, which must neither move nor resize while the loop below uses them.
  for (const auto& r : runs) refs.push_back(&r);
  for (auto _ : state) benchmark::DoNotOptimize(native::lines::split_columns(refs, false, true));
}
// DenseRange(1, 4) runs each benchmark once for each fixture page, 1 through 4.
BENCHMARK(BM_SplitColumns)->DenseRange(1, 4);

void BM_LinesOfPage(benchmark::State& state) {
  auto runs = fixture_page(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(native::lines::lines_of_page(1, runs));
}
BENCHMARK(BM_LinesOfPage)->DenseRange(1, 4);

}  // namespace
