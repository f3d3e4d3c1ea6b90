// The text-model pass through the real model client, against a loopback chat server.
#include <gtest/gtest.h>

#include "levels_support.h"
#include "structure/toc_levels.h"

namespace vantorel::toc_levels {
namespace {

using test::ChatServer;
using test::Rows;
using test::section;

const test::PageTable kPages{{
    {1, "Abstract\nWe asked.\n1 Introduction\nSleep is poor.\nTable 1 Baseline\n"},
    {2, "Materials and methods\n2.1 Participants\nResidents aged 70.\nFigure 1. Scores\nReferences\n"},
}};
const std::string kBody = "1 Introduction\nSleep is poor.\n2.1 Participants\nResidents aged 70.";

// Levels the outline pass set before; display and list headings are not numbered.
std::vector<types::Section> sections() {
  return {section("Abstract", 1, 1),        section("1 Introduction", 1, 1), section("Table 1 Baseline", 1),
          section("2.1 Participants", 2, 2), section("Figure 1. Scores", 2),  section("References", 2, 1)};
}

TEST(TocLevelsModel, TheReplyNumbersOnlyDetectedHeadings) {
  ChatServer server(200, R"({"sections":["1|1|o","+|1|m|Materials and methods","3|3|m","4|2|r"]})");
  auto got = sections();
  assign(server.cfg(), got, kPages.texts(), kBody, {"Materials and methods", "Evening light"});

  const auto prompts = server.prompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_NE(prompts[0].find("DETECTED HEADINGS:\n1. Abstract\n2. 1 Introduction\n3. 2.1 Participants\n\nHOW EACH "
                            "DETECTED SECTION BEGINS:\n[Abstract] \n[1 Introduction] Sleep is poor. 2.1 Participants "
                            "Residents aged 70.\n[2.1 Participants] Residents aged 70.\n\nLINES SHOWN IN BOLD"),
            std::string::npos)
      << prompts[0];
  EXPECT_TRUE(prompts[0].ends_with(":\n- Materials and methods\n- Evening light")) << prompts[0];

  // "4|2|r" names no detected heading and is dropped.
  EXPECT_EQ(test::rows_of(got), (Rows{{"Abstract", 1, 1, 0.9f, "other"},
                                      {"1 Introduction", 1, 1, 0.9f, ""},
                                      {"Table 1 Baseline", 1, 0, 0.9f, ""},
                                      {"Materials and methods", 2, 1, 1.0f, "methods"},
                                      {"2.1 Participants", 2, 3, 0.9f, "methods"},
                                      {"Figure 1. Scores", 2, 0, 0.9f, ""},
                                      {"References", 2, 1, 0.9f, ""}}));
}

TEST(TocLevelsModel, AFailedReadingChangesNothingAndSaysNothing) {
  struct Case {
    const char* name;
    int status;
    std::string content;
    bool stopped = false;
  };
  const std::string reply = R"({"sections":["1|3|i","2|3|i"]})";
  for (const Case& c : {Case{"server error", 500, reply}, Case{"no JSON object", 200, "Sections: 1|3|i"},
                        Case{"sections not a list", 200, R"({"sections":"1|3|i"})"},
                        Case{"no sections member", 200, R"({"headings":["1|3|i"]})"},
                        Case{"unreachable", 200, reply, true}}) {
    ChatServer server(c.status, c.content);
    if (c.stopped) server.stop();
    auto got = sections();
    ::testing::internal::CaptureStderr();
    assign(server.cfg(), got, kPages.texts(), kBody, {});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
    EXPECT_EQ(test::rows_of(got), test::rows_of(sections())) << c.name;
  }
}

TEST(TocLevelsModel, WithoutDetectedHeadingsTheModelIsNotAsked) {
  ChatServer server(200, R"({"sections":["+|1|m|Materials and methods"]})");
  std::vector<types::Section> got{section("Table 1 Baseline", 1), section("References", 2)};
  assign(server.cfg(), got, kPages.texts(), kBody, {"Materials and methods"});
  EXPECT_TRUE(server.prompts().empty());
  EXPECT_EQ(got.size(), 2u);
}

}  // namespace
}  // namespace vantorel::toc_levels
