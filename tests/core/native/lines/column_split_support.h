#pragma once
// Pages of prose columns for the column split tests, and the LINES_DEBUG lines of a call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "native/lines/column_split.h"
#include "runs.h"

namespace vantorel::test {

// `lines` runs of prose, one a line, at left edge l, `step` apart from `top`.
inline void add_column(std::vector<pdf::TextRun>& runs, float l, float w, size_t lines, float top = 0.06f,
                       float step = 0.0175f, float h = 0.012f, const std::string& word = "column") {
  for (size_t i = 0; i < lines; ++i)
    runs.push_back(run("the " + word + " text of line " + std::to_string(i) + " reads on", l, top + step * static_cast<float>(i), w, h));
}

// Runs and their references kept together, so a split context can point into them.
struct Page {
  std::vector<pdf::TextRun> runs;
  std::vector<native::lines::RunRef> refs;

  explicit Page(std::vector<pdf::TextRun> r) : runs(std::move(r)), refs(test::refs(runs)) {}
  Page(const Page&) = delete;

  native::lines::SplitContext context(bool nested = false, bool early = false, bool debug = false) const {
    return native::lines::make_context(refs, nested, early, debug);
  }
  // The texts of a split's column or rest, in order.
  static std::vector<std::string> texts(const std::vector<native::lines::RunRef>& runs) {
    std::vector<std::string> out;
    for (auto r : runs) out.push_back(r->text);
    return out;
  }
};

// Runs `f` with LINES_DEBUG set and returns what it wrote to standard error, line by line.
template <class F>
std::vector<std::string> debug_lines(F&& f) {
  ::setenv("LINES_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  f();
  std::string err = testing::internal::GetCapturedStderr();
  ::unsetenv("LINES_DEBUG");
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace vantorel::test
