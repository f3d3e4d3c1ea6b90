// Resident memory of the shell around one long run, through the in-process host: before,
// at the peak and ten seconds after the run and its record. The manuscript is VT_MEMORY_PDF,
// or 300 pages made with qpdf from a committed fixture. No model server is reached.
// Run: build/bench/bench_run_memory
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "fixtures.h"
#include "host.h"
#include "pipeline.h"
#include "uploads.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double status_mb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

std::optional<fs::path> manuscript() {
  if (const char* given = std::getenv("VT_MEMORY_PDF")) return fs::path(given);
  const fs::path made = fs::temp_directory_path() / "vt-memory-300.pdf";
  if (fs::exists(made)) return made;
  std::string command = "qpdf --empty --pages";
  const std::string five = vantorel::test::fixture_path("article-2col.pdf");
  for (int i = 0; i < 60; ++i) command += " " + five;
  command += " -- " + made.string() + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return made;
}

void BM_ResidentAroundALongRun(benchmark::State& state) {
  auto path = manuscript();
  if (!path) {
    state.SkipWithError("no manuscript: set VT_MEMORY_PDF or install qpdf");
    return;
  }
  const fs::path data = fs::temp_directory_path() / "vt-memory-data";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("VANTOREL_VLM_URL", "", 1);
  const auto pdf = vantorel::test::read_bytes(path->string());
  for (auto _ : state) {
    const double before = status_mb("VmRSS");
    {
      vantorel::host::Host host;
      const std::string name = path->filename().string();
      // As the window hands it over: uploaded first, then named by its handle.
      const vantorel::Json upload{{"__vtUpload", {vantorel::uploads::put(pdf)}}};
      (void)host.call("analyze_manuscript", vantorel::Json{{"pdf", upload}, {"name", name}, {"scale", 1.5}, {"toc", true}});
      auto events = host.wait_terminal(600s);
      if (!events || events->back().name != "done") {
        state.SkipWithError("the run did not end with done");
        return;
      }
      (void)host.call("library_save", vantorel::Json{{"pdfKey", vantorel::pipeline::manuscript_key(name, pdf.size())},
                                                     {"data", "{}"}});
    }
    const double peak = status_mb("VmHWM");
    std::this_thread::sleep_for(10s);
    state.counters["rss_before_MB"] = before;
    state.counters["rss_peak_MB"] = peak;
    state.counters["rss_after_10s_MB"] = status_mb("VmRSS");
  }
  fs::remove_all(data);
}

BENCHMARK(BM_ResidentAroundALongRun)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
