#pragma once
// Runs the built vt-inspect with a command line and collects what it prints (both streams).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "util/json.h"

namespace vantorel::test {

struct ToolOutput {
  std::string text;
  int status = 0;
};

// Nothing to run when VT_BUILD_DIR (set by the test runner) is missing: check `inspect_available`.
inline bool inspect_available() { return std::getenv("VT_BUILD_DIR") != nullptr; }

inline ToolOutput run_inspect(const std::string& args) {
  const std::string cmd = std::string(std::getenv("VT_BUILD_DIR")) + "/tools/vt-inspect " + args + " 2>&1";
  ToolOutput out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {"popen failed", -1};
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.text.append(buf, n);
  out.status = pclose(p);
  return out;
}

// What `vt-inspect COMMAND FIXTURE` prints, read as JSON; an empty object when it fails.
inline Json inspect_json(const std::string& command, const std::string& fixture) {
  const auto out = run_inspect(command + " " + fixture_path(fixture));
  EXPECT_EQ(out.status, 0) << out.text;
  auto json = util::parse_json(out.text);
  EXPECT_TRUE(json) << out.text;
  return json ? *json : Json::object();
}

}  // namespace vantorel::test
