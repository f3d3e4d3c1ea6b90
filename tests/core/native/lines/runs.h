#pragma once
// Run lists for the line tests: tables in code, or JSON files under fixtures/runs.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "native/lines/lines.h"
#include "pdf/page.h"
#include "util/json.h"

namespace vantorel::test {

inline pdf::TextRun run(std::string text, float l, float t, float w, float h) {
  return {std::move(text), l, t, w, h};
}

inline std::vector<native::lines::RunRef> refs(const std::vector<pdf::TextRun>& runs) {
  std::vector<native::lines::RunRef> out;
  for (const auto& r : runs) out.push_back(&r);
  return out;
}

inline std::vector<std::string> texts(const std::vector<native::lines::Line>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

// One page's runs as `vt-inspect runs` writes them: [{"l","t","w","h","text"}, ...].
inline std::vector<pdf::TextRun> runs_fixture(const std::string& name) {
  std::ifstream f(fixture_path("runs/" + name));
  std::stringstream ss;
  ss << f.rdbuf();
  std::vector<pdf::TextRun> out;
  auto j = util::parse_json(ss.str());
  if (!j || !j->is_array()) return out;
  for (const auto& r : *j)
    out.push_back({r.value("text", ""), r.value("l", 0.0f), r.value("t", 0.0f), r.value("w", 0.0f), r.value("h", 0.0f)});
  return out;
}

}  // namespace vantorel::test
