#pragma once
// Runs the analysis on a fixture's rendered pages with the window observer of an
// in-process host, so the events can be read back as the front end gets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "host.h"
#include "pdf/intake.h"
#include "pipeline.h"
#include "run/analysis.h"

namespace vantorel::test {

inline std::vector<pdf::PageImage> rendered(const pdf::Bytes& bytes, float scale = 0.5f) {
  auto pages = pdf::rasterize_bytes_streaming(bytes, 60, scale, [](const pdf::PageImage&, uint32_t) {});
  return pages ? std::move(*pages) : std::vector<pdf::PageImage>{};
}

// A suite whose tests share one fixture, rendered once at half scale: Suite::kFixture names it.
template <class Suite>
class RenderedSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    bytes_ = std::make_unique<pdf::Bytes>(fixture_bytes(Suite::kFixture));
    pages_ = std::make_unique<std::vector<pdf::PageImage>>(rendered(*bytes_));
  }
  static void TearDownTestSuite() {
    bytes_.reset();
    pages_.reset();
  }
  static inline std::unique_ptr<pdf::Bytes> bytes_;
  static inline std::unique_ptr<std::vector<pdf::PageImage>> pages_;
};

struct Analysed {
  Result<analysis::RunOutcome> outcome;
  std::vector<host::Event> events;
};

inline Analysed analyse(const pdf::Bytes& bytes, const std::vector<pdf::PageImage>& pages,
                        const analysis::Readers& readers = {}, analysis::RunOptions options = {},
                        const llm::VlmConfig& cfg = {}) {
  host::Host host;
  pipeline::Window window(host.app());
  auto n = static_cast<uint16_t>(pages.size());
  auto outcome = analysis::run(bytes, pages, n, n, cfg, options, window, readers);
  return {std::move(outcome), host.events()};
}

// A stand-in rule answering the locate prompt of one table with this box (0-1000 scale).
// The OCR model's reply for Table 1 of tables.pdf, written as it writes them: a spanning
// heading in <thead>, inline LaTeX.
inline constexpr const char* kTable1Ocr =
    "<table><thead><tr><th></th><th colspan=\"2\">Treatment arm</th><th></th></tr>"
    "<tr><th>Characteristic</th><th>Placebo</th><th>Active</th><th>P value</th></tr></thead><tbody>"
    "<tr><td>Age, years</td><td>52.1 $\\pm$ 9.3</td><td>51.4 $\\pm$ 10.2</td><td>0.41</td></tr>"
    "<tr><td>Female sex $^{a}$</td><td>18 (60.0)</td><td>17 (56.7)</td><td>0.79</td></tr>"
    "<tr><td>BMI, kg/m$^{2}$</td><td>27.3 $\\pm$ 4.1</td><td>26.9 $\\pm$ 3.8</td><td>0.66</td></tr>"
    "<tr><td>Obese</td><td>9 (30.0)</td><td>8 (26.7)</td><td>0.77</td></tr>"
    "<tr><td>Current smoker</td><td>6 (20.0)</td><td>7 (23.3)</td><td>0.75</td></tr></tbody></table>";
inline Json locate_rule(uint32_t number, const Json& box) {
  return {{"contains", "Where is the body of Table " + std::to_string(number) + " on this page"},
          {"image", true},
          {"json", {{"present", true}, {"box_2d", box}}}};
}

inline std::vector<std::string> names(const std::vector<host::Event>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.name);
  return out;
}

inline std::vector<Json> payloads(const std::vector<host::Event>& events, const std::string& name) {
  std::vector<Json> out;
  for (const auto& e : events)
    if (e.name == name) out.push_back(e.payload);
  return out;
}

inline bool has_status(const std::vector<host::Event>& events, const std::string& text) {
  return std::ranges::any_of(events, [&](const host::Event& e) { return e.name == "status" && e.payload["text"] == text; });
}

}  // namespace vantorel::test
