// vt-inspect page-images: the first pages of a PDF as PNG files and their page events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures.h"
#include "inspect_tool.h"
#include "util/json.h"

namespace vantorel {
namespace {
namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(page_images_inspect, WritesTheFirstPagesOrRefusesBadArguments) {
  if (!test::inspect_available()) GTEST_SKIP() << "VT_BUILD_DIR is not set";
  std::string scratch = (fs::temp_directory_path() / "vt-page-images-XXXXXX").string();
  ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
  const fs::path out = fs::path(scratch) / "pages";
  const std::string file = test::fixture_path("article-2col.pdf");

  auto ok = test::run_inspect("page-images " + file + " " + out.string() + " --pages 2 --scale 0.3");
  ASSERT_EQ(ok.status, 0) << ok.text;
  auto pages = util::parse_json(read_text(out / "pages.json"));
  ASSERT_TRUE(pages && pages->is_array());
  ASSERT_EQ(pages->size(), 2u);
  for (const auto& p : *pages) {
    const auto n = p["page"].get<int>();
    EXPECT_EQ(p["total"], 2);
    EXPECT_GT(p["width"].get<int>(), 0);
    EXPECT_TRUE(p["runs"].is_array() && !p["runs"].empty());
    EXPECT_EQ(read_text(out / (std::to_string(n) + ".png")).substr(1, 3), "PNG") << n;
  }
  EXPECT_FALSE(fs::exists(out / "3.png"));

  for (const std::string& args : {file + " " + out.string() + " --pages 0", file + " " + out.string() + " --pages 201", file}) {
    EXPECT_EQ(test::run_inspect("page-images " + args).status >> 8, 2) << args;
  }
  EXPECT_NE(test::run_inspect("page-images /no/such.pdf " + out.string()).status, 0);
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace vantorel
