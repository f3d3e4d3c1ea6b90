// The library on disk: entry names, the PDF and the record of each manuscript,
// listing with pruning, deletion, the commands, and writes that never truncate.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>

#include "fixtures.h"
#include "host.h"
#include "library.h"
#include "loopback.h"
#include "pipeline.h"
#include "util/regex.h"
#include "util/sha256.h"

namespace vantorel::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path) {
  auto bytes = test::read_bytes(path.string());
  return {bytes.begin(), bytes.end()};
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Sets a file's modification time `age` before now (negative: in the future).
void age_file(const fs::path& path, std::chrono::seconds age) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  timespec times[2] = {now, now};
  times[1].tv_sec -= age.count();
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Every test gets its own data folder.
class library_disk : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("XDG_DATA_HOME")) saved_ = v;
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
  fs::path lib() const { return data_.path() / "vantorel-local" / "library"; }
  fs::path entry(const std::string& key) const { return lib() / key_hash(key); }

  test::TempDir data_{"vt-library"};
  std::optional<std::string> saved_;
};

TEST(library_keys, AbcNamesTheFolderEf09e0f4895a251d) {
  EXPECT_EQ(key_hash("abc"), "ef09e0f4895a251d");
  static const util::Regex hex16("^[0-9a-f]{16}$");
  for (const std::string key : {"", "paper.pdf:1234567", "Ärzte – Studie.pdf:9", "a/../../b:1"}) {
    EXPECT_TRUE(hex16.test(key_hash(key))) << key;
    EXPECT_EQ(key_hash(key), key_hash(std::string(key))) << key;
  }
  EXPECT_NE(key_hash("paper.pdf:1"), key_hash("paper.pdf:2"));
}

TEST_F(library_disk, ThePdfIsStoredByteForByteUnderItsKeyAndReplaced) {
  const std::string key = "intake-article.pdf:1";
  const Bytes article = test::fixture_bytes("intake-article.pdf");
  ASSERT_FALSE(article.empty());
  EXPECT_EQ(lib_dir(), lib());
  EXPECT_EQ(pdf_path(key), entry(key) / "doc.pdf");

  store_pdf(key, article);
  EXPECT_EQ(test::read_bytes((entry(key) / "doc.pdf").string()), article);
  EXPECT_EQ(load_pdf(key), article);

  store_pdf(key, Bytes{'%', 'P', 'D', 'F'});
  EXPECT_EQ(load_pdf(key), (Bytes{'%', 'P', 'D', 'F'}));
  EXPECT_EQ(names_in(entry(key)), std::vector<std::string>{"doc.pdf"}) << "no temporary file is left";
}

TEST_F(library_disk, APdfThatCannotBeReadIsNoLongerStored) {
  EXPECT_EQ(load_pdf("never.pdf:3"), Result<Bytes>(fail(kNotStored)));
  fs::create_directories(entry("folder.pdf:3") / "doc.pdf");  // a folder in place of the file
  EXPECT_EQ(load_pdf("folder.pdf:3"), Result<Bytes>(fail(kNotStored)));
}

TEST_F(library_disk, ListingGivesTheParsedRecordsAndLeavesUnparsableOnesAlone) {
  save_analysis("a.pdf:1", R"({"name": "a.pdf", "pages": 2})");
  save_analysis("b.pdf:2", R"([1, 2])");
  save_analysis("torn.pdf:3", R"({"name": "torn)");
  write_text(entry("latin1.pdf:4") / "analysis.json", "{\"name\": \"caf\xe9\"}");
  fs::create_directories(entry("empty:5"));
  write_text(lib() / "notes.txt", "not an entry");
  // Nested deep enough to overflow the stack of a recursive writer.
  save_analysis("deep.pdf:6", std::string(58'000, '[') + std::string(58'000, ']'));

  testing::internal::CaptureStderr();
  auto records = load_all();
  const std::string err = testing::internal::GetCapturedStderr();
  std::multiset<std::string> listed;
  for (const auto& r : records) listed.insert(util::dump(r));
  EXPECT_EQ(listed, (std::multiset<std::string>{R"({"name":"a.pdf","pages":2})", "[1,2]"}));
  EXPECT_NE(err.find(fmt::format("[library] skipped {}: its record is not readable JSON (JSON nested deeper than 512 "
                                 "levels)\n",
                                 key_hash("deep.pdf:6"))),
            std::string::npos)
      << err;

  EXPECT_EQ(read_text(entry("torn.pdf:3") / "analysis.json"), R"({"name": "torn)");
  for (const auto& kept : {entry("latin1.pdf:4"), entry("empty:5"), entry("deep.pdf:6"), lib() / "notes.txt"})
    EXPECT_TRUE(fs::exists(kept)) << kept;
}

struct PruneCase {
  const char* name;
  std::chrono::seconds pdf_age;
  const char* record;  // "analysis.json" as written; nullptr for none, "/" for a folder
  bool kept;
};

void PrintTo(const PruneCase& c, std::ostream* os) { *os << c.name; }

class library_pruning : public library_disk, public testing::WithParamInterface<PruneCase> {};

TEST_P(library_pruning, OnlyAPdfOverADayOldWithoutAnyRecordIsRemoved) {
  const auto& c = GetParam();
  const std::string key = std::string(c.name) + ".pdf:10";
  store_pdf(key, Bytes(10, 'x'));
  if (c.record && std::string_view(c.record) == "/")
    fs::create_directories(entry(key) / "analysis.json");
  else if (c.record)
    write_text(entry(key) / "analysis.json", c.record);
  age_file(entry(key) / "doc.pdf", c.pdf_age);

  auto records = load_all();
  EXPECT_EQ(fs::exists(entry(key)), c.kept);
  EXPECT_EQ(records.size(), c.record && std::string_view(c.record) == "{}" ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    cases, library_pruning,
    testing::Values(PruneCase{"two_days", 48h, nullptr, false}, PruneCase{"one_hour", 1h, nullptr, true},
                    PruneCase{"a_day_and_a_second", 86401s, nullptr, false},
                    PruneCase{"exactly_a_day", 86400s, nullptr, true},
                    PruneCase{"in_the_future", -1h, nullptr, true},
                    PruneCase{"two_days_with_record", 48h, "{}", true},
                    PruneCase{"two_days_with_torn_record", 48h, "{\"a\":", true},
                    PruneCase{"two_days_with_non_utf8_record", 48h, "\"\xff\xfe\"", true},
                    PruneCase{"two_days_with_record_folder", 48h, "/", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(library_disk, DeletingRemovesTheEntryAndAMissingKeyIsFine) {
  store_pdf("gone.pdf:1", Bytes{1});
  save_analysis("gone.pdf:1", "{}");
  delete_entry("gone.pdf:1");
  EXPECT_FALSE(fs::exists(entry("gone.pdf:1")));
  delete_entry("never.pdf:1");
  EXPECT_TRUE(load_all().empty());
}

TEST_F(library_disk, TheCommandsSaveListAndDeleteRecords) {
  host::Host host;
  EXPECT_EQ(host.call("library_load_all"), Json::array());
  EXPECT_EQ(host.call("library_save", Json{{"pdfKey", "p.pdf:7"}, {"data", R"({"title": "T"})"}}), Json(nullptr));
  EXPECT_EQ(host.call("library_save", Json{{"pdfKey", "q.pdf:8"}, {"data", "not json"}}), Json(nullptr));
  EXPECT_EQ(read_text(entry("q.pdf:8") / "analysis.json"), "not json");
  EXPECT_EQ(host.call("library_load_all"), Json::parse(R"([{"title": "T"}])"));
  EXPECT_EQ(host.call("library_delete", Json{{"pdfKey", "p.pdf:7"}}), Json(nullptr));
  EXPECT_EQ(host.call("library_delete", Json{{"pdfKey", "never.pdf:1"}}), Json(nullptr));
  EXPECT_EQ(host.call("library_load_all"), Json::array());
  EXPECT_FALSE(host.call("library_save", Json{{"pdfKey", "p.pdf:7"}}));
}

// A write that fails half way (here: the file size limit) keeps the earlier record whole.
TEST_F(library_disk, AFailedSaveKeepsTheEarlierRecordWhole) {
  const std::string earlier = R"({"title": "kept"})";
  save_analysis("r.pdf:1", earlier);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  testing::internal::CaptureStderr();
  save_analysis("r.pdf:1", "[\"" + std::string(10000, 'x') + "\"]");
  std::string err = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_TRUE(err.starts_with("[library] save_analysis failed for r.pdf:1: ")) << err;
  EXPECT_EQ(read_text(entry("r.pdf:1") / "analysis.json"), earlier);
  EXPECT_EQ(names_in(entry("r.pdf:1")), std::vector<std::string>{"analysis.json"});
}

TEST_F(library_disk, AStoreThatCannotWriteIsReported) {
  write_text(lib() / key_hash("blocked.pdf:1"), "a file where the entry folder goes");
  testing::internal::CaptureStderr();
  store_pdf("blocked.pdf:1", Bytes{1, 2});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("[library] store_pdf failed for blocked.pdf:1: ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(library_disk, AnEntryIsClaimedOnlyForTheBytesItHolds) {
  const Bytes a(630, 'a');
  const Bytes b(630, 'b');
  EXPECT_TRUE(claim("p.pdf:630", a));
  EXPECT_EQ(read_text(entry("p.pdf:630") / "doc.sha256"), util::sha256_hex(a.data(), a.size()));
  EXPECT_TRUE(claim("p.pdf:630", a)) << "the same bytes again";
  EXPECT_FALSE(claim("p.pdf:630", b));
  EXPECT_EQ(read_text(entry("p.pdf:630") / "doc.sha256"), util::sha256_hex(a.data(), a.size()));

  // An entry stored before digests were kept is judged by its PDF.
  write_text(entry("old.pdf:630") / "doc.pdf", std::string(630, 'a'));
  EXPECT_FALSE(claim("old.pdf:630", b));
  EXPECT_TRUE(claim("old.pdf:630", a));
  // An entry whose PDF is gone takes the one opened again.
  save_analysis("gone.pdf:630", "{}");
  EXPECT_TRUE(claim("gone.pdf:630", b));
}

// Two different PDFs of one name and size: the second gets an entry of its own, and the
// front end hears of its key; the first opened again lands in its old entry.
TEST_F(library_disk, ADifferentPdfOfTheSameNameAndSizeNeverReplacesTheStoredOne) {
  const Bytes first = test::fixture_bytes("words-199.pdf");
  const Bytes second = test::fixture_bytes("words-200.pdf");
  ASSERT_EQ(first.size(), second.size());
  ASSERT_NE(first, second);
  auto analysed = [](const Bytes& pdf) {
    host::Host host;
    EXPECT_TRUE(host.call("analyze_manuscript", Json{{"pdf", pdf}, {"name", "paper.pdf"}, {"scale", 0.5}, {"toc", false}}));
    EXPECT_TRUE(host.wait_terminal(60s));
    return host.events();
  };
  auto key_events = [](const std::vector<host::Event>& events) {
    std::vector<Json> out;
    for (const auto& e : events)
      if (e.name == "key") out.push_back(e.payload);
    return out;
  };
  const std::string key = pipeline::manuscript_key("paper.pdf", first.size());
  const std::string own = pipeline::manuscript_key("paper.pdf (2)", first.size());

  EXPECT_EQ(key_events(analysed(first)), std::vector<Json>{});
  auto events = analysed(second);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().name, "key");
  EXPECT_EQ(key_events(events), (std::vector<Json>{Json{{"pdfKey", own}}}));
  EXPECT_EQ(key_events(analysed(first)), std::vector<Json>{});

  EXPECT_EQ(load_pdf(key), first);
  EXPECT_EQ(load_pdf(own), second);
}

// Through the pipeline: an analysed PDF lands in its entry, and once its file is gone
// re-analysis sends only the error.
TEST_F(library_disk, ReanalysingAfterThePdfIsGoneSendsOnlyTheError) {
  const Bytes article = test::fixture_bytes("intake-article.pdf");
  const std::string key = pipeline::manuscript_key("intake-article.pdf", article.size());
  {
    host::Host host;
    ASSERT_TRUE(host.call("analyze_manuscript",
                          Json{{"pdf", article}, {"name", "intake-article.pdf"}, {"scale", 0.5}, {"toc", false}}));
    ASSERT_TRUE(host.wait_terminal(60s));
    EXPECT_EQ(load_pdf(key), article);
  }
  save_analysis(key, "{}");
  fs::remove(entry(key) / "doc.pdf");
  host::Host host;
  ASSERT_TRUE(host.call("reanalyze", Json{{"pdfKey", key}, {"scale", 0.5}}));
  auto events = host.wait_terminal(30s);
  ASSERT_TRUE(events);
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(host.events().size(), 1u);
  EXPECT_EQ(host.events()[0].name, "error");
  EXPECT_EQ(host.events()[0].payload,
            (Json{{"message", "This manuscript's file is no longer stored. Re-open the PDF to analyze it again."}}));
}

}  // namespace
}  // namespace vantorel::library
