#include <gtest/gtest.h>

#include "fixtures.h"
#include "pdf/intake.h"

using vantorel::test::fixture_bytes;
namespace pdf = vantorel::pdf;

// The line-end hyphens of a real typeset page, as the second and the early page texts carry them.
TEST(soft_hyphen_pages, HyphenatedFixtureIsSettled) {
  const auto bytes = fixture_bytes("hyphenated.pdf");
  auto images = pdf::rasterize_bytes_streaming(bytes, 60, 0.25f, nullptr);
  ASSERT_TRUE(images) << images.error();
  ASSERT_EQ(images->size(), 1u);
  const std::string& text = images->front().text;
  EXPECT_EQ(text.find('\x02'), std::string::npos);
  // Margin numbers between the halves move in front of the rejoined word.
  for (const char* part : {"our 2 treatment of a well-known 3 problem were", "on 6 patients with COVID-19",
                           "the 9 well-known problem was 10 studied in"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

  auto early = pdf::extract_texts(bytes, 60);
  ASSERT_TRUE(early) << early.error();
  EXPECT_EQ(early->front(), text);

  // Markers that end a run stay for the readers that join runs; a kept one behind "-".
  std::string runs;
  for (const auto& r : images->front().runs) runs += r.text + "|";
  EXPECT_NE(runs.find("well-\x02"), std::string::npos) << runs;
  EXPECT_NE(runs.find("treat\x02"), std::string::npos) << runs;
}
