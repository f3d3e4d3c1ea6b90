// Per-page time to render a page and encode it as PNG, beside `mutool draw` and `pdftoppm`
// on the same file at the same resolution (108 dpi, 1.5 px/pt), with the ratios at the end.
//   bench_pdf_render [FILE.pdf]   (default: the first manuscript of the shared corpus)
#include "pdf/render.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "pdf/binding.h"
#include "pdf/intake.h"

namespace fs = std::filesystem;
namespace pdf = vantorel::pdf;

namespace {

// 1.5 px per point at 72 points per inch is 108 dpi, so our renders and the external tools' images
// have the same pixel size.
constexpr float kScale = 1.5f;
constexpr int kDpi = 108;
// main clamps g_pages to this, and BM_rasterise passes it as the page limit, so no benchmark goes
// past the sixtieth page.
constexpr uint32_t kPageLimit = 60;

// Set once in main before any benchmark runs and read by every benchmark and by the reporter.
std::string g_file;
pdf::Bytes g_bytes;
uint32_t g_pages = 0;

// Takes the lexically first .pdf found recursively under either corpus directory and falls back to
// the intake fixture when none is found; the error_code turns a missing directory into no results.
std::string default_file() {
  std::vector<fs::path> found;
  for (const char* corpus : {VT_SOURCE_DIR "/../shared/corpus/pmc", VT_SOURCE_DIR "/../../shared/corpus/pmc"}) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(corpus, ec))
      if (e.path().extension() == ".pdf") found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  return found.empty() ? VT_SOURCE_DIR "/tests/fixtures/intake-article.pdf"
                       : fs::weakly_canonical(found.front()).string();
}

// One binding and one document, each page rendered and encoded: what the rasteriser pays per page.
void BM_render_png(benchmark::State& state) {
  // Binding and document are opened inside the timed loop, so their cost is counted in every
  // iteration along with each page's render and PNG encoding.
  for (auto _ : state) {
    auto binding = pdf::bind();
    auto doc = pdf::Document::open(binding.value(), g_bytes);
    for (uint32_t i = 0; i < g_pages; ++i) {
      auto page = pdf::Page::open(doc.value(), static_cast<uint16_t>(i));
      benchmark::DoNotOptimize(pdf::render_png(*doc, page.value(), kScale, i).value().png.size());
    }
  }
}

// The whole rasteriser: renders plus text runs and both text repairs.
void BM_rasterise(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(pdf::rasterize_bytes_streaming(g_bytes, kPageLimit, kScale, nullptr).value().size());
}

// Fills the file, dpi, pages and out placeholders of the command, runs it through the shell once
// per iteration and stops at the first non-zero exit, recording the command as the error; the
// output directory is removed afterwards.
void run_tool(benchmark::State& state, const std::string& command) {
  const fs::path out = fs::temp_directory_path() / "vt-bench-pdf";
  fs::create_directories(out);
  const std::string cmd = fmt::format(fmt::runtime(command), fmt::arg("file", g_file), fmt::arg("dpi", kDpi),
                                      fmt::arg("pages", g_pages), fmt::arg("out", out.string()));
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError(("failed: " + cmd).c_str());
      break;
    }
  }
  fs::remove_all(out);
}

void BM_mutool_draw(benchmark::State& state) {
  // fmt leaves %d alone, and mutool expands it to each page number, writing p1.png, p2.png and so
  // on.
  run_tool(state, "mutool draw -q -r {dpi} -o {out}/p%d.png {file} 1-{pages} >/dev/null 2>&1");
}

void BM_pdftoppm(benchmark::State& state) {
  run_tool(state, "pdftoppm -r {dpi} -png -f 1 -l {pages} {file} {out}/p >/dev/null 2>&1");
}

// Real time is measured because the external tools do their work in child processes.
BENCHMARK(BM_render_png)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_rasterise)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_mutool_draw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Prints as usual, then each tool's per-page time as a multiple of ours.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (!r.error_occurred) per_page_[r.benchmark_name()] = r.GetAdjustedRealTime() / g_pages;
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // The key is BM_render_png's full reported name with its iterations and real_time suffixes;
    // without it, or with a zero time, no ratios are printed. A tool at 30 ms per page against 12
    // ms here prints 2.50x.
    auto ours = per_page_.find("BM_render_png/iterations:5/real_time");
    if (ours == per_page_.end() || ours->second <= 0) return;
    std::printf("\n%s, %u pages at %d dpi; per page, as a multiple of render + PNG here (%.2f ms):\n", g_file.c_str(),
                g_pages, kDpi, ours->second);
    for (const auto& [name, ms] : per_page_)
      std::printf("  %-40s %8.2f ms  %5.2fx\n", name.c_str(), ms, ms / ours->second);
  }

 private:
  std::map<std::string, double> per_page_;
};

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes the benchmark's own flags out of argv first, so argv[1] is the first
  // remaining argument.
  benchmark::Initialize(&argc, argv);
  g_file = argc > 1 ? argv[1] : default_file();
  std::ifstream in(g_file, std::ios::binary);
  g_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto count = pdf::page_count(g_bytes);
  // A failed count prints its error and a zero count prints no pages; either way the program exits
  // with 1 before any benchmark runs.
  if (!count || *count == 0) {
    std::fprintf(stderr, "%s: %s\n", g_file.c_str(), count ? "no pages" : count.error().c_str());
    return 1;
  }
  // A 75-page file is timed on 60 pages, a 10-page file on all 10.
  g_pages = std::min<uint32_t>(*count, kPageLimit);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
