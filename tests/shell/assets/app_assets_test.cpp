// The embedded front end: every asset decodes back to the file the front-end build wrote, and
// the policy admits the boot page's inline script by the digest of its exact bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "assets.h"
#include "fixtures.h"
#include "util/base64.h"
#include "util/sha256.h"

namespace vantorel::assets {
namespace {

// Folder the front-end build writes; the tests compare the embedded table against the files found
// here.
const std::string kDist = std::string(VT_SOURCE_DIR) + "/frontend/dist";

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Gives an empty string when the path is not in the table or fails to decode, so a later search in
// the page finds nothing and the test's assertions fail instead of crashing.
std::string decoded(std::string_view path) {
  const Asset* asset = find(path);
  if (!asset) return {};
  auto bytes = decode(*asset);
  return bytes ? text_of(*bytes) : std::string();
}

// Maps '0'-'9' to 0-9 and 'a'-'f' to 10-15, so 'c' gives 12; only lowercase hex letters are read
// correctly.
int nibble(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// "sha256-" and the base64 of the raw digest.
std::string digest_source(std::string_view text) {
  std::string hex = util::sha256_hex(text);
  std::string raw;
  // Each pair of hex digits becomes one byte: "3f" gives 3 * 16 + 15 = 63. A 64-digit hex digest
  // yields the 32 raw bytes that base64 then encodes.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) raw.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  return "sha256-" + util::base64_encode(raw);
}

TEST(AppAssets, EveryAssetDecodesToItsBuiltFile) {
  std::set<std::string> built;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kDist))
    if (entry.is_regular_file()) built.insert("/" + std::filesystem::relative(entry.path(), kDist).string());
  // The build is expected to produce exactly six files, so adding or dropping a built file fails
  // here before the per-asset checks run.
  ASSERT_EQ(built.size(), 6u);

  std::set<std::string> embedded;
  size_t stored = 0;
  size_t size = 0;
  for (const Asset& asset : table()) {
    // The compressed bytes and the decoded sizes are summed across all assets so the compression
    // ratio can be checked at the end.
    stored += asset.brotli.size();
    size += asset.size;
    embedded.insert(std::string(asset.path));
    auto bytes = decode(asset);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes->size(), asset.size) << asset.path;
    EXPECT_EQ(*bytes, test::read_bytes(kDist + std::string(asset.path))) << asset.path;

    // The extension runs from the last dot, so every table path must contain one. Anything that is
    // neither .html nor .css is expected to be served as JavaScript.
    std::string_view ext = asset.path.substr(asset.path.rfind('.'));
    std::string_view want = ext == ".html" ? "text/html; charset=utf-8"
                            : ext == ".css" ? "text/css; charset=utf-8"
                                            : "text/javascript; charset=utf-8";
    EXPECT_EQ(asset.content_type, want) << asset.path;
  }
  EXPECT_EQ(embedded, built);
  // The stored size must be under a third of the decoded size: 90 000 decoded bytes allow at most
  // 29 999 stored.
  EXPECT_LT(stored * 3, size) << "brotli at quality 11 stores text in well under a third";
}

TEST(AppAssets, PathsFindTheirAssetAndNothingElse) {
  ASSERT_NE(find("/index.html"), nullptr);
  // The bare root resolves to the same entry as the index page.
  EXPECT_EQ(find("/"), find("/index.html"));
  // Matching is exact: a folder prefix, a path without its leading slash and a trailing slash all
  // miss.
  for (std::string_view path : {"/missing.js", "/assets/", "/assets", "index.html", "/index.html/"})
    EXPECT_EQ(find(path), nullptr) << path;
}

TEST(AppAssets, BootScriptDigestMatchesPolicy) {
  std::string page = decoded("/index.html");
  // Only a bare "<script>" tag matches, so the module tag, which carries attributes, is not taken
  // for the inline boot script.
  size_t open = page.find("<script>");
  size_t close = page.find("</script>", open);
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  // 8 is the length of "<script>". The body is taken byte for byte, because the digest changes
  // with any whitespace.
  std::string boot = page.substr(open + 8, close - open - 8);
  // Checks that the script found is the boot script that defines the error fallback.
  ASSERT_NE(boot.find("__vtShowError"), std::string::npos);

  std::string digest = digest_source(boot);
  ASSERT_EQ(page_script_digests().size(), 1u);
  EXPECT_EQ(page_script_digests()[0], digest);
  // The digest must sit in single quotes inside script-src, next to 'self'; the rest of the policy
  // is compared as exact text.
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; script-src 'self' '" + digest +
                "'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: vtpage:; font-src 'self' data:; "
                "connect-src 'self'; object-src 'none'; base-uri 'none'; frame-src 'none'; form-action 'none'");
}

TEST(AppAssets, ThePageLoadsTheModulesByTheirEmbeddedNames) {
  std::string page = decoded("/index.html");
  std::string main_js;
  std::string css;
  for (const Asset& asset : table()) {
    // The hashed bundle names are taken from the table rather than written out, so a rebuild with
    // new hashes still passes.
    if (asset.path.starts_with("/assets/index-") && asset.path.ends_with(".js")) main_js = asset.path;
    if (asset.path.starts_with("/assets/index-") && asset.path.ends_with(".css")) css = asset.path;
  }
  EXPECT_NE(page.find("<script type=\"module\" crossorigin src=\"" + main_js + "\"></script>"), std::string::npos);
  EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"" + css + "\">"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::assets
