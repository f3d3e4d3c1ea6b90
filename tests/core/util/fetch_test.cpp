// The engine archive download: .part file, length and digest checks, exact error texts.
#include <gtest/gtest.h>

#include <fstream>

#include "loopback.h"
#include "util/fetch.h"
#include "util/sha256.h"

namespace fetch = vantorel::fetch;
namespace fs = std::filesystem;
using vantorel::test::LoopbackServer;
using vantorel::test::TempDir;

namespace {

using Step = std::pair<uint64_t, uint64_t>;
// The 17 extra bytes mean the body is not a whole number of MiB, so the last chunk is a partial
// one.
const std::string kBody(3 * 1024 * 1024 + 17, 'x');  // more than one 1 MiB chunk

// Reads the whole file in binary mode so bytes compare exactly; a missing file gives an empty
// string because the iterator starts at end.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each test gets a fresh loopback server and temp folder; every route is registered before
// srv.start().
class download_file : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = srv.server;
    s.Get("/releases/latest/download/sidecar.tar.gz",
          [](const auto&, auto& res) { res.set_content(kBody, "application/gzip"); });
    s.Get("/moved", [](const auto&, auto& res) { res.set_redirect("/releases/latest/download/sidecar.tar.gz"); });
    s.Get("/short", [](const auto&, auto& res) {
      // Announces 1000 bytes but writes 10 and returns false, which ends the response early, so
      // the client sees a body shorter than its Content-Length.
      res.set_content_provider(1000, "application/gzip", [](size_t, size_t, httplib::DataSink& sink) {
        sink.write("0123456789", 10);
        return false;
      });
    });
    s.Get("/unsized", [](const auto&, auto& res) {
      // Chunked transfer sends no Content-Length, so the download has no total to check against.
      res.set_chunked_content_provider("application/gzip", [](size_t, httplib::DataSink& sink) {
        sink.write("abc", 3);
        sink.write("defg", 4);
        sink.done();
        return true;
      });
    });
    s.Get("/gone", [](const auto&, auto& res) { res.status = 404; });
    srv.start();
  }
  // Both "cache" and "deep" are absent at the start, so a download must create them.
  fs::path dest() const { return dir.path() / "cache" / "deep" / "sidecar.tar.gz"; }
  // The tests expect no file at this path after any download, whether it succeeds or fails.
  fs::path part() const { return dir.path() / "cache" / "deep" / "sidecar.tar.part"; }

  LoopbackServer srv;
  TempDir dir;
  std::vector<Step> progress;
  // Appends every (done, total) report; the tests only look at the last one.
  fetch::Progress record = [this](uint64_t done, uint64_t total) { progress.emplace_back(done, total); };
};

TEST_F(download_file, CreatesFoldersFollowsRedirectsAndReportsProgress) {
  // /moved redirects to the release path, so success shows the redirect was followed; the expected
  // digest is the SHA-256 of kBody.
  auto st = fetch::download_file_checked(srv.url("/moved"), dest(), vantorel::util::sha256_hex(kBody), record);
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(read_file(dest()), kBody);
  EXPECT_FALSE(fs::exists(part()));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), Step(kBody.size(), kBody.size()));
}

TEST_F(download_file, DigestComparison) {
  std::string digest = vantorel::util::sha256_hex(kBody);
  std::string upper;
  // Subtracting 32 turns 'a'..'f' into 'A'..'F' ('a' is 97, 'A' is 65); digits stay as they are.
  for (char c : digest) upper += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 32) : c;
  // An uppercase digest, a trailing newline and leading spaces are all accepted as the same
  // digest.
  for (const std::string& expected : {upper, digest + "\n", "  " + digest}) {
    auto st = fetch::download_file_checked(srv.url("/releases/latest/download/sidecar.tar.gz"), dest(), expected,
                                           nullptr);
    EXPECT_TRUE(st) << expected << ": " << st.error();
  }
  // Neither value matches the real digest; the error quotes the computed digest and the expected
  // text as it was given.
  for (const std::string& expected : {std::string(), std::string(64, '0')}) {
    auto st = fetch::download_file_checked(srv.url("/releases/latest/download/sidecar.tar.gz"), dest(), expected,
                                           nullptr);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), "the downloaded engine did not match the expected checksum (got " + digest +
                              ", expected " + expected + ")");
    // A body that fails the digest is not left at the destination.
    EXPECT_FALSE(fs::exists(dest()));
  }
}

TEST_F(download_file, TruncatedBodyLeavesNothing) {
  // The truncation is what gets reported, so the length check is not masked by the digest check.
  auto st = fetch::download_file_checked(srv.url("/short"), dest(), "", record);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error(), "download truncated: got 10 of 1000 bytes");
  EXPECT_FALSE(fs::exists(part()));
  EXPECT_FALSE(fs::exists(dest()));
}

TEST_F(download_file, NoAnnouncedLengthSkipsTheLengthCheck) {
  auto st = fetch::download_file(srv.url("/unsized"), dest(), record);
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(read_file(dest()), "abcdefg");
  ASSERT_FALSE(progress.empty());
  // With no announced length the total is reported as 0, while done counts 3 + 4 = 7 bytes.
  EXPECT_EQ(progress.back(), Step(7, 0));
}

TEST_F(download_file, FailureTexts) {
  std::string gone = srv.url("/gone");
  auto st = fetch::download_file(gone, dest(), nullptr);
  ASSERT_FALSE(st);
  // The text is "download <url>: HTTP status <code> <reason>".
  EXPECT_EQ(st.error(), "download " + gone + ": HTTP status 404 Not Found");
  EXPECT_FALSE(fs::exists(part()));

  std::string missing = "file://" + (dir.path() / "none.tar.gz").string();
  st = fetch::download_file(missing, dest(), nullptr);
  ASSERT_FALSE(st);
  // Only the "download <url>: " prefix is fixed; the rest of the text is not checked.
  EXPECT_TRUE(st.error().starts_with("download " + missing + ": ")) << st.error();

  // A file where the destination's folder should be.
  std::ofstream(dir.path() / "blocker") << "x";
  // "blocker" is a regular file, so creating the folder fails and the error names that folder's
  // path.
  st = fetch::download_file(srv.url("/unsized"), dir.path() / "blocker" / "sidecar.tar.gz", nullptr);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().starts_with("create " + (dir.path() / "blocker").string() + ": ")) << st.error();

  auto digest = fetch::sha256_file(dir.path() / "none");
  ASSERT_FALSE(digest);
  // A missing file gives "open <path>: " followed by the system's error text.
  EXPECT_EQ(digest.error(), "open " + (dir.path() / "none").string() + ": No such file or directory");
}

TEST(download_file_url, FileUrlIsCheckedLikeAnyOther) {
  TempDir dir;
  std::ofstream(dir.path() / "sidecar.tar.gz") << "archive";
  auto st = fetch::download_file_checked("file://" + (dir.path() / "sidecar.tar.gz").string(),
                                         dir.path() / "out" / "sidecar.tar.gz", vantorel::util::sha256_hex("archive"),
                                         nullptr);
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(read_file(dir.path() / "out" / "sidecar.tar.gz"), "archive");
}

}  // namespace
