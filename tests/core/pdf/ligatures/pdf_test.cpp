// The repair as the PDF intake applies it, on a font whose ligatures come out as control codes.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "pdf/intake.h"

namespace pdf = vantorel::pdf;

namespace {

constexpr const char* kRepairedWords[] = {"the effect of", "a significant difference", "first analysis",
                                          "in five clinics", "study office", "The efficacy", "the coefficients"};
constexpr char kLostLigatures[] = {'\x1B', '\x1C', '\x1E'};  // ff, fi, ffi

void expect_repaired(const std::string& text) {
  for (const char* w : kRepairedWords) EXPECT_NE(text.find(w), std::string::npos) << w;
  for (char c : kLostLigatures) EXPECT_EQ(text.find(c), std::string::npos) << int(c);
}

TEST(ligature_pdf, EarlyTextsComeOutRepaired) {
  const auto texts = pdf::extract_texts(vantorel::test::fixture_bytes("type3-ligatures.pdf"), 60);
  ASSERT_TRUE(texts) << texts.error();
  ASSERT_EQ(texts->size(), 1u);
  expect_repaired((*texts)[0]);
}

TEST(ligature_pdf, PageTextAndRunsReachTheSinkRepaired) {
  std::string text, runs;
  const auto pages = pdf::rasterize_bytes_streaming(vantorel::test::fixture_bytes("type3-ligatures.pdf"), 60, 0.5f,
                                                    [&](const pdf::PageImage& page, uint32_t) {
                                                      text = page.text;
                                                      for (const auto& r : page.runs) runs += r.text + " ";
                                                    });
  ASSERT_TRUE(pages) << pages.error();
  expect_repaired(text);
  for (char c : kLostLigatures) EXPECT_EQ(runs.find(c), std::string::npos) << int(c);
  for (const char* w : {"effect", "significant", "first", "office", "efficacy"})
    EXPECT_NE(runs.find(w), std::string::npos) << w;
}

}  // namespace
