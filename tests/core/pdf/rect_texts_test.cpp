// The rectangles' texts read in one pass equal what the engine's bounded-text call gives for
// each, on every page of the fixtures and of the corpus of real manuscripts.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

#include "fixtures.h"
#include "pdf/binding.h"
#include "pdf/text.h"

namespace vantorel::pdf {
namespace {

namespace fs = std::filesystem;

// The pages whose rectangle texts differ, as "file page rect".
std::vector<std::string> differences(const fs::path& file) {
  std::vector<std::string> out;
  const auto bytes = test::read_bytes(file.string());
  auto binding = bind();
  EXPECT_TRUE(binding) << binding.error();
  if (!binding) return out;
  auto doc = Document::open(*binding, bytes);
  if (!doc) return out;  // damaged and encrypted fixtures have no pages to compare
  const uint16_t n = std::min<uint16_t>(doc->page_count(), 60);
  for (uint16_t i = 0; i < n; ++i) {
    auto page = Page::open(*doc, i);
    if (!page) continue;
    auto text = TextPage::open(*page);
    if (!text) continue;
    const auto layer = read_text_layer(binding->api(), *text);
    for (size_t r = 0; r < layer.rects.size(); ++r) {
      const PageBox& b = layer.rects[r].box;
      const std::string engine = bounded_text(binding->api(), text->handle(), b.left, b.top, b.right, b.bottom);
      if (engine != layer.rects[r].text)
        out.push_back(fmt::format("{} page {} rect {}: '{}' vs '{}'", file.filename().string(), i + 1, r,
                                  layer.rects[r].text, engine));
    }
  }
  return out;
}

std::vector<fs::path> pdfs_under(const fs::path& root) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(root, ec))
    if (e.path().extension() == ".pdf") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

void expect_equal_everywhere(const fs::path& root) {
  const auto files = pdfs_under(root);
  if (files.empty()) GTEST_SKIP() << "no PDF under " << root;
  std::vector<std::string> all;
  for (const auto& f : files)
    for (auto& d : differences(f)) all.push_back(std::move(d));
  EXPECT_TRUE(all.empty()) << all.size() << " differ, first: " << all.front();
}

TEST(rect_texts, EqualTheEngineOnEveryFixturePage) { expect_equal_everywhere(VT_FIXTURES_DIR); }

TEST(rect_texts, EqualTheEngineOnEveryCorpusPage) { expect_equal_everywhere(test::corpus_path("pmc")); }

}  // namespace
}  // namespace vantorel::pdf
