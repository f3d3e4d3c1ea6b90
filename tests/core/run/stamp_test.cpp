// The provenance stamp: the build's revision, the model and the reading path.
#include <gtest/gtest.h>

#include <algorithm>

#include "run/engine.h"
#include "util/json.h"

namespace vantorel::engine {
namespace {

// For each reading path, the stamp's JSON holds exactly these five keys. They are the revision
// stamp computed itself, the model given, schema 1, the path under structure, and parser 148.
TEST(stamp_provenance, HoldsTheRevisionTheModelAndTheReadingPath) {
  for (const char* path : {"native", "vision"}) {
    Stamp s = stamp("qwen3:4b", path);
    EXPECT_EQ(to_json(s), (Json{{"revision", s.revision},
                                {"model", "qwen3:4b"},
                                {"schema", 1},
                                {"structure", path},
                                {"parser", 148}}));
  }
}

// The revision must be exactly twelve characters drawn from 0-9 and a-f, so an upper-case hex
// letter fails.
TEST(stamp_provenance, TheRevisionIsTwelveLowerCaseHexDigits) {
  const std::string rev = revision();
  EXPECT_EQ(rev.size(), 12u);
  EXPECT_TRUE(std::ranges::all_of(rev, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
      << rev;
}

}  // namespace
}  // namespace vantorel::engine
