// The intake as the window sees it: a dropped PDF through the in-process host.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "host.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

std::vector<host::Event> analyse(const std::vector<uint8_t>& pdf, const char* name) {
  host::Host host;
  auto answer = host.call("analyze_manuscript", Json{{"pdf", pdf}, {"name", name}, {"scale", 1.0}, {"toc", false}});
  EXPECT_TRUE(answer) << answer.error();
  auto events = host.wait_terminal(60s);
  EXPECT_TRUE(events) << "no terminal event";
  return events.value_or(std::vector<host::Event>{});
}

size_t count(const std::vector<host::Event>& events, const std::string& name) {
  return std::count_if(events.begin(), events.end(), [&](const host::Event& e) { return e.name == name; });
}

TEST(pdf_pipeline, SeventyFivePagesStreamTheFirstSixty) {
  const auto events = analyse(test::fixture_bytes("intake-75pages.pdf"), "long.pdf");
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].name, "stage");
  EXPECT_EQ(events[1].name, "status");
  EXPECT_EQ(events[2].name, "doctext");  // the early texts come before any page
  EXPECT_EQ(count(events, "page"), 60u);
  EXPECT_EQ(events.back().name, "done");
  ASSERT_EQ(events[63].name, "doctext");  // the settled texts follow the last page

  uint32_t expected = 1;
  for (const auto& e : events) {
    if (e.name != "page") continue;
    const Json& p = e.payload;
    EXPECT_EQ(p["page"], expected);
    EXPECT_EQ(p["total"], 60);
    EXPECT_EQ(p["width"], 283);
    ASSERT_EQ(p["runs"].size(), 1u);
    EXPECT_EQ(p["runs"][0]["text"], "Line " + std::to_string(expected) + " of seventy-five.");
    ++expected;
  }
}

TEST(pdf_pipeline, BadFilesEndWithTheLoadError) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o'}, "load PDF bytes failed: file not in PDF format or corrupted"},
      {"encrypted", test::fixture_bytes("intake-encrypted.pdf"),
       "load PDF bytes failed: password required or incorrect password"},
  };
  for (const auto& c : cases) {
    auto events = analyse(c.bytes, "x.pdf");
    ASSERT_EQ(events.size(), 3u) << c.what;
    EXPECT_EQ(events[0].name, "stage");
    EXPECT_EQ(events[1].name, "status");
    EXPECT_EQ(events[2].name, "error");
    EXPECT_EQ(events[2].payload["message"], c.message);
  }
}

}  // namespace
}  // namespace vantorel
