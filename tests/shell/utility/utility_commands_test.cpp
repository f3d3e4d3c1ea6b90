// The utility commands: exports into Downloads, links for the desktop's handler,
// and the registry-key file. Every test runs in a home folder of its own.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "exports.h"
#include "host.h"
#include "loopback.h"
#include "platform/process.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Calls host::Host commands with HOME pointed at a fresh temporary folder and the XDG and key
// variables cleared, then checks the files, modes and child processes left behind. Exports go into
// the Downloads folder named by ~/.config/user-dirs.dirs, or into home without one. Links go to a
// shell script set through process::set_link_opener that records its argument count and first
// argument. Keys live in ~/.local/share/vantorel-local/api-keys.json, and name rules, link rules
// and error texts are checked against exact expected values.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Keeps permission and special bits only (07777), so 0600 compares directly; a failing stat
// records a failure and gives 0.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class UtilityTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home_.path().c_str(), 1);
    // Cleared so values from the environment running the tests cannot change the results.
    for (auto var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "VANTOREL_OPENALEX_KEY", "VANTOREL_S2_KEY"}) unsetenv(var);
  }
  const fs::path& home() const { return home_.path(); }
  fs::path key_file() const { return home() / ".local/share/vantorel-local/api-keys.json"; }
  // Downloads as the desktop's user-dirs file names it.
  fs::path use_downloads(const std::string& written = "\"$HOME/Downloads\"") {
    fs::create_directories(home() / ".config");
    // The value is written as given, quoted with $HOME unexpanded, so the host must expand $HOME
    // itself; Downloads is created whatever the file names.
    std::ofstream(home() / ".config/user-dirs.dirs") << "# made by a test\nXDG_DOWNLOAD_DIR=" << written << "\n";
    fs::create_directories(home() / "Downloads");
    return home() / "Downloads";
  }

  test::TempDir home_{"vt-home"};
  host::Host host_;
};

using utility_exports = UtilityTest;

// file_name strips path parts, leading dots and spaces of any kind, and control and format
// characters, falling back to vantorel-export.txt when nothing is left; inner dots and non-ASCII
// letters stay.
TEST(utility_exports_names, NamesNeverLeaveTheFolderOrHide) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"../../x.txt", "x.txt"},
      {" .profile", "profile"},
      {"", "vantorel-export.txt"},
      {" ./ /.. ", "vantorel-export.txt"},
      {"...", "vantorel-export.txt"},
      {"C:\\Users\\report.html", "CUsersreport.html"},
      {std::string("a\0b.txt", 7), "ab.txt"},
      {"\u00a0..\u2003notes.md\u3000", "notes.md"},
      {"Vantorel Report - smith-2024.html", "Vantorel Report - smith-2024.html"},
      {"résumé..txt", "résumé..txt"},
      {"report\u202Etxt.exe", "reporttxt.exe"},
      {"\u2066a\u2069\u200Fb\u061C.txt", "ab.txt"},
      {"line\nbreak\ttab\x7F\u0085.txt", "linebreaktab.txt"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(exports::file_name(name), expected) << name;
  // The number goes before the last extension only: "a.b.html" with 1 gives "a.b (1).html", and a
  // name without an extension gets it at the end.
  EXPECT_EQ(exports::numbered_name("x.txt", 2), "x (2).txt");
  EXPECT_EQ(exports::numbered_name("a.b.html", 1), "a.b (1).html");
  EXPECT_EQ(exports::numbered_name("notes", 3), "notes (3)");
}

TEST_F(utility_exports, WritesInDownloadsAndATakenNameGetsANumber) {
  fs::path downloads = use_downloads();
  // The name tries to climb out with ../, yet the file lands in Downloads as x.txt.
  auto first = host_.call("save_export", Json{{"name", "../../x.txt"}, {"contents", "first version, longer"}});
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (downloads / "x.txt").string());
  // The second and third saves of x.txt get (1) and (2), and the first file keeps its own longer
  // contents, so a taken name is not overwritten.
  for (const char* expected : {"x (1).txt", "x (2).txt"}) {
    auto again = host_.call("save_export", Json{{"name", "x.txt"}, {"contents", "again"}});
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, (downloads / expected).string());
    EXPECT_EQ(slurp(downloads / expected), "again");
  }
  EXPECT_EQ(slurp(downloads / "x.txt"), "first version, longer");

  // "/" leaves no name, so the fallback name is used.
  auto unnamed = host_.call("save_export", Json{{"name", "/"}, {"contents", "{}"}});
  ASSERT_TRUE(unnamed) << unnamed.error();
  EXPECT_EQ(*unnamed, (downloads / "vantorel-export.txt").string());
}

TEST_F(utility_exports, NeverWritesThroughALink) {
  fs::path downloads = use_downloads();
  fs::path outside = home() / "bashrc";
  std::ofstream(outside) << "mine";
  fs::create_symlink(outside, downloads / "report.html");
  fs::create_symlink(home() / "not-yet", downloads / "notes.md");  // dangling: a write would create it
  // Both names count as taken, so the saves go to numbered names and neither link target is
  // written or created.
  for (const char* name : {"report.html", "notes.md"}) {
    auto saved = host_.call("save_export", Json{{"name", name}, {"contents", "export"}});
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, (downloads / exports::numbered_name(name, 1)).string());
  }
  EXPECT_EQ(slurp(outside), "mine");
  EXPECT_FALSE(fs::exists(home() / "not-yet"));
}

TEST_F(utility_exports, WithoutADownloadsFolderTheHomeFolderServes) {
  // With no user-dirs file the export goes straight into home, and the leading space and dot are
  // stripped so the file is not hidden.
  auto a = host_.call("save_export", Json{{"name", " .profile"}, {"contents", "x"}});
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, (home() / "profile").string());
  EXPECT_EQ(slurp(home() / "profile"), "x");
}

TEST_F(utility_exports, AWriteFailureIsReported) {
  // The named folder does not exist, and the host reports the system error instead of saving into
  // Downloads or home.
  use_downloads("\"$HOME/missing\"");
  auto a = host_.call("save_export", Json{{"name", "x.txt"}, {"contents", "x"}});
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "could not save: No such file or directory");
}

// A stand-in for the desktop's handler: it writes its arguments into the folder.
class utility_links : public UtilityTest {
 protected:
  void SetUp() override {
    UtilityTest::SetUp();
    fs::path script = home() / "opener";
    // The script writes $# to argc, then $1 to seen.tmp and renames it to seen, so opened() never
    // reads a half-written file.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" > \"" << (home() / "argc").string() << "\"\n"
                          << "printf '%s' \"$1\" > \"" << (home() / "seen.tmp").string() << "\"\n"
                          << "mv \"" << (home() / "seen.tmp").string() << "\" \"" << (home() / "seen").string()
                          << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    process::set_link_opener(script.string());
  }
  // Puts back the default opener for later tests.
  void TearDown() override { process::set_link_opener("xdg-open"); }

  // Polls every 10 ms until seen appears or the wait runs out; nullopt means the handler did not
  // run in time.
  std::optional<std::string> opened(std::chrono::milliseconds wait = 5s) {
    for (auto until = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < until;) {
      if (fs::exists(home() / "seen")) return slurp(home() / "seen");
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }
};

// Children of this process that have ended but were not waited for.
int zombie_children() {
  int zombies = 0;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), &closedir);
  for (dirent* e; proc && (e = readdir(proc.get()));) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name in field 2 may itself hold ")" or spaces, so parsing starts after the last
    // ")"; close + 2 skips it and the space after it, leaving the state and then the ppid.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid() && state == 'Z') ++zombies;
  }
  return zombies;
}

TEST_F(utility_links, OnlyWebAndMailLinksWithoutSpacesOrControlsOpen) {
  // Only lowercase https, http and mailto pass; any space, control or separator character
  // anywhere, a leading space included, and an empty link are refused.
  const std::vector<std::string> refused = {
      "HTTPS://example.org",  "Http://example.org",           "file:///etc/passwd",
      "javascript:alert(1)",  "ftp://example.org",            "https://example.org/a b",
      "https://example.org\n", "https://example.org/\t",      "mailto:a@b.org\r",
      "https://ex\x7f.org",   "https://ex\u0085ample.org",     "https://example.org/\u00a0",
      "https://example.org/\u2028", " https://example.org", "",
  };
  for (const auto& link : refused) {
    auto a = host_.call("open_url", Json{{"url", link}});
    ASSERT_FALSE(a) << link;
    EXPECT_EQ(a.error(), "not a web or email link") << link;
  }
  // 200 ms without the seen file shows the handler started for none of them.
  EXPECT_FALSE(opened(200ms)) << "the handler ran for a refused link";
}

TEST_F(utility_links, TheLinkIsTheHandlersOnlyArgumentAndTheChildIsReaped) {
  // Shell metacharacters must reach the handler unchanged as its single argument, so nothing
  // splits or expands the link.
  for (std::string link : {"https://example.org/search?q=a;b&c=$(id)|`x`'\"", "http://example.org/",
                           "mailto:editor@example.org?subject=Review"}) {
    fs::remove(home() / "seen");
    auto a = host_.call("open_url", Json{{"url", link}});
    ASSERT_TRUE(a) << a.error();
    EXPECT_TRUE(a->is_null());
    EXPECT_EQ(opened(), link);
    EXPECT_EQ(slurp(home() / "argc"), "1\n");
  }
  // Starts at 1 to enter the loop, then polls for up to 5 s until the handler children have been
  // reaped and no zombie of this process remains.
  int zombies = 1;
  for (auto until = std::chrono::steady_clock::now() + 5s; zombies && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(20ms);
    zombies = zombie_children();
  }
  EXPECT_EQ(zombies, 0);
}

TEST_F(utility_links, AHandlerThatCannotStartIsReported) {
  // A path that does not exist, so the spawn error is reported with the system's text.
  process::set_link_opener((home() / "no-such-opener").string());
  auto a = host_.call("open_url", Json{{"url", "https://example.org"}});
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "could not open the browser: No such file or directory");
}

using api_keys = UtilityTest;

TEST_F(api_keys, SavedKeysAreTrimmedOwnerOnlyAndReportedOnlyAsSet) {
  mode_t old = umask(0);  // even a umask that takes nothing away leaves the file private
  auto a = host_.call("save_api_key", Json{{"service", "openalex"}, {"key", "  sk-1234 \n"}});
  umask(old);
  ASSERT_TRUE(a) << a.error();
  // The reply says only whether each service has a key, never the key itself.
  EXPECT_EQ(*a, (Json{{"openalex", true}, {"semanticScholar", false}}));
  // Surrounding spaces and the newline are trimmed; the file is printed with a two-space indent
  // and a final newline.
  EXPECT_EQ(slurp(key_file()), "{\n  \"openalex\": \"sk-1234\"\n}\n");
  EXPECT_EQ(mode_of(key_file()), 0600u);

  ASSERT_TRUE(host_.call("save_api_key", Json{{"service", "semanticScholar"}, {"key", "s2"}}));
  EXPECT_EQ(slurp(key_file()), "{\n  \"openalex\": \"sk-1234\",\n  \"semanticScholar\": \"s2\"\n}\n");
  // A key that is blank after trimming removes the entry.
  auto removed = host_.call("save_api_key", Json{{"service", "openalex"}, {"key", " "}});
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, (Json{{"openalex", false}, {"semanticScholar", true}}));
  EXPECT_EQ(slurp(key_file()), "{\n  \"semanticScholar\": \"s2\"\n}\n");
  auto folder = key_file().parent_path();
  // Exactly one entry in the folder, so any temporary file used for the write is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "a temporary file stayed";
  EXPECT_EQ(mode_of(folder), 0700u);  // created private whatever the umask
}

TEST_F(api_keys, AnExistingFileIsMadePrivateAndKeepsOtherMembers) {
  fs::create_directories(key_file().parent_path());
  std::ofstream(key_file()) << R"({"crossrefMailto": "me@example.org", "openalex": "old"})";
  fs::permissions(key_file(), fs::perms(0644));
  ASSERT_TRUE(host_.call("save_api_key", Json{{"service", "openalex"}, {"key", "new"}}));
  EXPECT_EQ(slurp(key_file()), "{\n  \"crossrefMailto\": \"me@example.org\",\n  \"openalex\": \"new\"\n}\n");
  EXPECT_EQ(mode_of(key_file()), 0600u);

  // A file that is not an object, or not JSON at all, is kept aside, private, not lost.
  fs::path aside = key_file();
  aside += ".bad";
  // A JSON array and text that does not parse are both moved to api-keys.json.bad with mode 0600,
  // and a fresh object holding only the new key is written.
  for (const std::string text : {"[1, 2]", "{\"openalex\": \"sk-by-hand\",,}"}) {
    std::ofstream(key_file()) << text;
    fs::permissions(key_file(), fs::perms(0644));
    ASSERT_TRUE(host_.call("save_api_key", Json{{"service", "semanticScholar"}, {"key", "k"}}));
    EXPECT_EQ(slurp(key_file()), "{\n  \"semanticScholar\": \"k\"\n}\n");
    EXPECT_EQ(slurp(aside), text);
    EXPECT_EQ(mode_of(aside), 0600u);
  }
}

TEST_F(api_keys, RemovingAKeyFromNoFileWritesAnEmptyObject) {
  // Removing a key when no file exists still writes a file, holding an empty object.
  ASSERT_TRUE(host_.call("save_api_key", Json{{"service", "openalex"}, {"key", ""}}));
  EXPECT_EQ(slurp(key_file()), "{}\n");
}

TEST_F(api_keys, UnknownServicesAreRefusedWithoutWriting) {
  // Service names are case-sensitive and an empty name is refused; the error names the service and
  // no file is created.
  for (const char* service : {"OpenAlex", "semanticscholar", "crossref", ""}) {
    auto a = host_.call("save_api_key", Json{{"service", service}, {"key", "secret-value"}});
    ASSERT_FALSE(a) << service;
    EXPECT_EQ(a.error(), std::string("no such service: ") + service);
  }
  EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(api_keys, TheEnvironmentComesFirstEvenWhenBlank) {
  ASSERT_TRUE(host_.call("save_api_key", Json{{"service", "openalex"}, {"key", "file-key"}}));
  // A variable that is set wins over the file even when blank: the blank OpenAlex variable hides
  // the saved key, and the S2 variable keeps semanticScholar reported as set after its file key is
  // removed.
  setenv("VANTOREL_OPENALEX_KEY", "  ", 1);
  setenv("VANTOREL_S2_KEY", "env-key", 1);
  auto a = host_.call("online_services");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, (Json{{"keys", {{"openalex", false}, {"semanticScholar", true}}}, {"openalexSpentUntil", nullptr}}));
  auto removed = host_.call("save_api_key", Json{{"service", "semanticScholar"}, {"key", ""}});
  ASSERT_TRUE(removed);
  EXPECT_EQ((*removed)["semanticScholar"], true);  // still set by its variable
}

TEST_F(api_keys, KeysWithoutAnyFileOrVariable) {
  auto a = host_.call("online_services");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, (Json{{"keys", {{"openalex", false}, {"semanticScholar", false}}}, {"openalexSpentUntil", nullptr}}));
  fs::create_directories(key_file().parent_path());
  // Values that are not strings, or are blank after trimming, count as not set.
  std::ofstream(key_file()) << R"({"openalex": 42, "semanticScholar": "  "})";
  EXPECT_EQ((*host_.call("online_services"))["keys"], (Json{{"openalex", false}, {"semanticScholar", false}}));
}

}  // namespace
}  // namespace vantorel
