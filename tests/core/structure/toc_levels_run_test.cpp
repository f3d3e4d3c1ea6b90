// Heading levels in the analysis run: the final section list with the outline option on.
#include <gtest/gtest.h>

#include <algorithm>

#include "../run/run_support.h"
#include "levels_support.h"
#include "structure/toc_levels.h"

namespace vantorel::toc_levels {
namespace {

// The final sections by their labels less numbering, so the list reads the same
// whether or not the final clean-up has stripped the numbers yet.
struct Final {
  std::vector<types::Section> sections;

  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& s : sections) out.push_back(strip_numbering(s.label));
    return out;
  }
  const types::Section& at(const std::string& label) const {
    auto it = std::ranges::find_if(sections, [&](const auto& s) { return strip_numbering(s.label) == label; });
    if (it == sections.end()) throw std::runtime_error("no section " + label);
    return *it;
  }
  ptrdiff_t index(const std::string& label) const {
    const auto l = labels();
    return std::ranges::find(l, label) - l.begin();
  }
};

Final run_on(const std::string& fixture, const std::string& server_url) {
  llm::set_server_url(server_url);
  const auto bytes = test::fixture_bytes(fixture);
  auto run = test::analyse(bytes, test::rendered(bytes), {}, analysis::RunOptions{.outline = true});
  EXPECT_TRUE(run.outcome) << run.outcome.error();
  if (!run.outcome) return {};
  const auto events = test::payloads(run.events, "sections");
  EXPECT_EQ(events.size(), 1u);
  if (events.size() == 1) {
    EXPECT_EQ(events[0]["sections"], types::to_json(run.outcome->sections));
  }
  return {run.outcome->sections};
}

TEST(TocLevelsRun, OutlineLevelsStayWhenTheModelIsUnreachable) {
  test::ChatServer gone(200, "{}");
  gone.stop();
  ::testing::internal::CaptureStderr();
  const Final f = run_on("article-2col.pdf", gone.url());
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(logged.find("heading"), std::string::npos) << logged;

  for (auto [label, level] : std::vector<std::pair<std::string, unsigned>>{{"Introduction", 1},
                                                                            {"Methods", 1},
                                                                            {"Participants", 2},
                                                                            {"Results", 1},
                                                                            {"Discussion", 1}})
    EXPECT_EQ(f.at(label).level, level) << label;
  // "Statistical analysis" is set in body type; only its bookmark names it. It is
  // printed after "2.1 Participants" on page 2, before "3 Results" on page 3.
  const auto& statistical = f.at("Statistical analysis");
  EXPECT_EQ(statistical.level, 2u);
  EXPECT_EQ(statistical.confidence, 1.0f);
  EXPECT_EQ(statistical.page, 2u);
  EXPECT_FALSE(statistical.at);
  EXPECT_EQ(f.index("Statistical analysis"), f.index("Participants") + 1) << ::testing::PrintToString(f.labels());
  EXPECT_LT(f.index("Statistical analysis"), f.index("Results"));
}

TEST(TocLevelsRun, TheModelsReplySetsLevelsRolesAndTheMissedHeading) {
  // The reply as a model gives it; the pass applies it without judging the roles.
  test::ChatServer model(200, R"({"sections":["1|1|i","+|1|m|Materials and methods","3|2|m"]})",
                         "DETECTED HEADINGS:");
  const Final f = run_on("article-2col-levels.pdf", model.url());
  ASSERT_EQ(model.prompts().size(), 1u);
  EXPECT_NE(model.prompts()[0].find("DETECTED HEADINGS:\n1. Abstract\n2. 1 Introduction\n3. 2.1 Study design\n"),
            std::string::npos)
      << model.prompts()[0];

  EXPECT_EQ(f.at("Abstract").level, 1u);
  EXPECT_EQ(f.at("Abstract").imrad, "introduction");
  EXPECT_EQ(f.at("Study design").level, 2u);
  EXPECT_EQ(f.at("Study design").imrad, "methods");
  EXPECT_EQ(f.at("Introduction").imrad, "");

  // Printed in body type on page 2 between the Introduction and "2.1 Study design".
  const auto& methods = f.at("Materials and methods");
  EXPECT_EQ(methods.page, 2u);
  EXPECT_EQ(methods.level, 1u);
  EXPECT_EQ(methods.imrad, "methods");
  EXPECT_EQ(methods.confidence, 1.0f);
  EXPECT_EQ(f.index("Materials and methods"), f.index("Introduction") + 1) << ::testing::PrintToString(f.labels());
  EXPECT_EQ(f.index("Study design"), f.index("Materials and methods") + 1);
  // The outline pass ran first: its levels and its inserted heading are still there.
  EXPECT_EQ(f.at("Participants").level, 2u);
  EXPECT_EQ(f.at("Statistical analysis").confidence, 1.0f);
}

}  // namespace
}  // namespace vantorel::toc_levels
