// The text-layer threshold: fewer than 200 words over all page texts take the vision
// path, 200 take the text path.
#include <gtest/gtest.h>

#include "run_support.h"
#include "util/unicode.h"

namespace vantorel::analysis {
namespace {

struct Boundary {
  const char* fixture;
  size_t words;
  bool text_path;
};

void PrintTo(const Boundary& b, std::ostream* os) { *os << b.fixture; }

class analysis_run_boundary : public testing::TestWithParam<Boundary> {};

TEST_P(analysis_run_boundary, TakesThePathItsWordCountCallsFor) {
  const auto& b = GetParam();
  const auto bytes = test::fixture_bytes(b.fixture);
  const auto pages = test::rendered(bytes);
  size_t words = 0;
  for (const auto& p : pages) words += util::word_count(p.text);
  ASSERT_EQ(words, b.words) << "the fixture no longer holds what it says";

  auto run = test::analyse(bytes, pages);
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_EQ(test::has_status(run.events, "No readable text layer — using the vision model…"), !b.text_path);
  EXPECT_EQ(run.outcome->article.has_value(), b.text_path);
  EXPECT_EQ(run.outcome->stamp.structure, b.text_path ? "native" : "vision");
}

INSTANTIATE_TEST_SUITE_P(words, analysis_run_boundary,
                         testing::Values(Boundary{"words-199.pdf", 199, false}, Boundary{"words-200.pdf", 200, true}),
                         [](const auto& info) { return std::to_string(info.param.words); });

TEST(analysis_run_boundary, NoRenderedPageReadsByVisionOverNoPages) {
  auto run = test::analyse({}, {});
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_EQ(test::names(run.events), (std::vector<std::string>{"stage", "status", "status", "counts", "crosscheck"}));
  EXPECT_EQ(run.events[3].payload["pagesRead"], 0);
}

}  // namespace
}  // namespace vantorel::analysis
