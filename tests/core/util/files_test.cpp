// Whole-file writes and the user's folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "loopback.h"
#include "util/files.h"
#include "util/folders.h"

namespace vantorel::util {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode through rdbuf.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Counts the entries in a folder; the tests use it to show that no temporary sibling file is left
// behind.
size_t entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(utility_files, ReplaceSwapsTheWholeFileAndKeepsItsMode) {
  test::TempDir dir;
  fs::path p = dir.path() / "keys.json";
  std::ofstream(p) << "an older and much longer text";
  fs::permissions(p, fs::perms(0644));
  // With the umask at 0, the 0600 seen below can only come from replace's mode argument and not
  // from masking; the old umask is restored right after.
  mode_t old = umask(0);
  auto st = files::replace(p, "new", 0600);
  umask(old);
  ASSERT_TRUE(st) << st.error();
  EXPECT_EQ(slurp(p), "new");
  struct stat info {};
  ASSERT_EQ(stat(p.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Only keys.json remains, so the write left no extra file in the folder.
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(utility_files, AFailedReplaceLeavesNothingBehind) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "taken");
  auto st = files::replace(dir.path() / "taken", "x", 0600);
  ASSERT_FALSE(st);
  // Errors are bare system texts, without the path.
  EXPECT_EQ(st.error(), "Is a directory");
  EXPECT_EQ(entries(dir.path()), 1u);

  // The parent folder does not exist, so nothing can be created there.
  auto missing = files::replace(dir.path() / "no" / "such", "x", 0600);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(utility_files, WriteTruncates) {
  test::TempDir dir;
  fs::path p = dir.path() / "out.txt";
  ASSERT_TRUE(files::write(p, "a longer first text"));
  ASSERT_TRUE(files::write(p, "short"));
  EXPECT_EQ(slurp(p), "short");
}

// app_data is $HOME/.local/share when XDG_DATA_HOME is unset or relative, and XDG_DATA_HOME
// otherwise, with "vantorel-local" appended in both cases.
TEST(utility_folders, DataFolderFollowsXdgWhenAbsolute) {
  setenv("HOME", "/home/reviewer", 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(folders::app_data(), fs::path("/home/reviewer/.local/share/vantorel-local"));
  setenv("XDG_DATA_HOME", "relative/data", 1);  // ignored, as XDG says
  EXPECT_EQ(folders::app_data(), fs::path("/home/reviewer/.local/share/vantorel-local"));
  setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(folders::app_data(), fs::path("/srv/data/vantorel-local"));
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace vantorel::util
