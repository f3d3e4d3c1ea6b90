// How long a 30 MB PDF takes from the page to the analysis thread in the real window:
// the bridge uploads the bytes in parts and the command answers once its worker
// thread holds them. Run under a display: xvfb-run -a build/bench/bench_upload
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "webdriver.h"

namespace {

using vantorel::test::WebDriver;

WebDriver* driver(std::string* error) {
  static std::unique_ptr<WebDriver> d;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    auto opened = WebDriver::open(vantorel::test::application_binary());
    if (opened) {
      d = std::move(*opened);
      for (int i = 0; i < 100 && d->url().value_or("") != "app://localhost/index.html"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
      failure = opened.error();
    }
  }
  *error = failure;
  return d.get();
}

void BM_PdfReachesTheWorker(benchmark::State& state) {
  if (!std::getenv("DISPLAY") || vantorel::test::application_binary().empty()) {
    state.SkipWithError("needs a display (xvfb-run) and VT_BUILD_DIR");
    return;
  }
  std::string error;
  WebDriver* d = driver(&error);
  if (!d) {
    state.SkipWithError(error.c_str());
    return;
  }
  const int64_t bytes = state.range(0);
  for (auto _ : state) {
    auto ms = d->execute_async(R"JS(
      const done = arguments[arguments.length - 1];
      const bytes = new Uint8Array(arguments[0]).fill(37);
      const t0 = performance.now();
      window.vtBridge.invoke('analyze_manuscript', { pdf: bytes, name: 'bench.pdf', scale: 1.5, toc: true })
        .then(() => done(performance.now() - t0), e => done(String(e)));
    )JS", vantorel::Json::array({bytes}));
    if (!ms || !ms->is_number()) {
      state.SkipWithError(ms ? vantorel::util::dump(*ms).c_str() : ms.error().c_str());
      return;
    }
    state.SetIterationTime(ms->get<double>() / 1000.0);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK(BM_PdfReachesTheWorker)->Arg(30'000'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
