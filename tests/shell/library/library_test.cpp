// The library on disk: entry names, the PDF and the record of each manuscript,
// listing with pruning, what a failed open leaves, deletion, the commands, and writes
// that never truncate.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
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

// Every test gets its own data folder.
class library_disk : public testing::Test {
 protected:
  fs::path lib() const { return data_.path() / "vantorel-local" / "library"; }
  fs::path entry(const std::string& key) const { return lib() / key_hash(key); }

  test::DataHome data_;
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
  EXPECT_EQ(names_in(entry(key)), (std::vector<std::string>{"doc.pdf", "doc.sha256"})) << "no temporary file is left";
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
  const char* record;  // "analysis.json" as written; nullptr for none, "/" for a folder
  bool kept;
};

void PrintTo(const PruneCase& c, std::ostream* os) { *os << c.name; }

class library_pruning : public library_disk, public testing::WithParamInterface<PruneCase> {};

// A PDF without a record was left by an earlier version or a crash: no run has one.
TEST_P(library_pruning, OnlyAPdfWithoutAnyRecordIsRemoved) {
  const auto& c = GetParam();
  const std::string key = std::string(c.name) + ".pdf:10";
  store_pdf(key, Bytes(10, 'x'));
  if (c.record && std::string_view(c.record) == "/")
    fs::create_directories(entry(key) / "analysis.json");
  else if (c.record)
    write_text(entry(key) / "analysis.json", c.record);

  auto records = load_all();
  EXPECT_EQ(fs::exists(entry(key)), c.kept);
  EXPECT_EQ(records.size(), c.record && std::string_view(c.record) == "{}" ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    cases, library_pruning,
    testing::Values(PruneCase{"without_record", nullptr, false}, PruneCase{"with_record", "{}", true},
                    PruneCase{"with_torn_record", "{\"a\":", true},
                    PruneCase{"with_non_utf8_record", "\"\xff\xfe\"", true},
                    PruneCase{"with_record_folder", "/", true}),
    [](const auto& info) { return std::string(info.param.name); });

// An analysed PDF waits in memory and enters its entry with the record, replacing any
// earlier PDF; a key with no PDF waiting saves only its record.
TEST_F(library_disk, AHeldPdfEntersTheLibraryWithItsRecord) {
  hold_pdf("a.pdf:3", Bytes{1, 1, 1});
  hold_pdf("a.pdf:3", Bytes{2, 2, 2});
  EXPECT_FALSE(fs::exists(lib()));
  EXPECT_TRUE(load_all().empty());

  save_analysis("a.pdf:3", "{}");
  EXPECT_EQ(load_pdf("a.pdf:3"), (Bytes{2, 2, 2}));
  EXPECT_EQ(names_in(entry("a.pdf:3")), (std::vector<std::string>{"analysis.json", "doc.pdf", "doc.sha256"}));
  save_analysis("a.pdf:3", R"({"note": 1})");
  EXPECT_EQ(load_pdf("a.pdf:3"), (Bytes{2, 2, 2})) << "a later save keeps the stored PDF";

  save_analysis("b.pdf:1", "{}");
  EXPECT_EQ(names_in(entry("b.pdf:1")), std::vector<std::string>{"analysis.json"});
}

TEST_F(library_disk, OnlyTheNewestHeldPdfsWait) {
  for (size_t i = 0; i <= kMaxHeld; ++i) hold_pdf(fmt::format("p{}.pdf:1", i), Bytes{uint8_t(i)});
  for (size_t i = 0; i <= kMaxHeld; ++i) save_analysis(fmt::format("p{}.pdf:1", i), "{}");
  EXPECT_EQ(load_pdf("p0.pdf:1"), Result<Bytes>(fail(kNotStored)));
  for (size_t i = 1; i <= kMaxHeld; ++i) EXPECT_EQ(load_pdf(fmt::format("p{}.pdf:1", i)), Bytes{uint8_t(i)}) << i;
}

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

// What a save cut short leaves goes at the next start; everything else stays. The
// data folder is created owner-only.
TEST_F(library_disk, StaleTemporaryFilesGoAtStartAndTheFolderIsPrivate) {
  mode_t old = umask(0);
  save_analysis("t.pdf:1", "{}");
  umask(old);
  const fs::path data = lib().parent_path();
  struct stat st {};
  ASSERT_EQ(stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  write_text(entry("t.pdf:1") / "analysis.json.tmp-0123456789abcdef", "{\"half");
  write_text(entry("t.pdf:1") / "doc.pdf.tmp-fedcba9876543210", "%PDF");
  write_text(data / "api-keys.json.tmp-00000000000000aa", "{");
  write_text(entry("t.pdf:1") / "notes.tmp-short", "kept: not one of ours");
  write_text(data / "api-keys.json", "{}");
  remove_stale_temporaries();
  EXPECT_EQ(names_in(entry("t.pdf:1")), (std::vector<std::string>{"analysis.json", "notes.tmp-short"}));
  EXPECT_EQ(names_in(data), (std::vector<std::string>{"api-keys.json", "library"}));
}

TEST_F(library_disk, AStoreThatCannotWriteIsReported) {
  write_text(lib() / key_hash("blocked.pdf:1"), "a file where the entry folder goes");
  testing::internal::CaptureStderr();
  store_pdf("blocked.pdf:1", Bytes{1, 2});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("[library] store_pdf failed for blocked.pdf:1: ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// Opens a PDF through the in-process host and waits for the run's last event.
host::Event open_through_host(const host::Host& host, const std::string& name, const Bytes& pdf) {
  auto accepted = host.call("analyze_manuscript", Json{{"pdf", pdf}, {"name", name}, {"scale", 0.5}, {"toc", false}});
  EXPECT_TRUE(accepted) << name;
  auto events = host.wait_terminal(60s);
  if (!events || events->empty()) return {"none", {}};
  return events->back();
}

// Files that cannot be read leave nothing behind, the password-protected one included;
// an analysed one enters only with its record. At the next start (the listing) a PDF an
// earlier version left without a record goes, and only the good manuscript is listed.
TEST_F(library_disk, OnlyAnAnalysedManuscriptWithItsRecordStaysInTheLibrary) {
  std::mt19937 noise(7);
  Bytes random(4096);
  for (auto& b : random) b = static_cast<uint8_t>(noise());
  const std::vector<std::pair<std::string, Bytes>> unreadable = {
      {"zero-bytes.pdf", {}},
      {"intake-truncated.pdf", test::fixture_bytes("intake-truncated.pdf")},
      {"intake-encrypted.pdf", test::fixture_bytes("intake-encrypted.pdf")},
      {"random.pdf", random},
  };
  for (const auto& [name, bytes] : unreadable) {
    host::Host host;
    EXPECT_EQ(open_through_host(host, name, bytes).name, "error") << name;
    EXPECT_TRUE(!fs::exists(lib()) || fs::is_empty(lib())) << name;
  }

  const Bytes article = test::fixture_bytes("intake-article.pdf");
  const std::string key = pipeline::manuscript_key("intake-article.pdf", article.size());
  host::Host host;
  ASSERT_EQ(open_through_host(host, "intake-article.pdf", article).name, "done");
  EXPECT_TRUE(!fs::exists(lib()) || fs::is_empty(lib())) << "nothing before the record";
  ASSERT_TRUE(host.call("library_save", Json{{"pdfKey", key}, {"data", R"({"title": "T"})"}}));
  EXPECT_EQ(load_pdf(key), article);

  store_pdf("from-an-earlier-version.pdf:9", Bytes(9, 'x'));
  EXPECT_EQ(host.call("library_load_all"), Json::parse(R"([{"title": "T"}])"));
  EXPECT_EQ(names_in(lib()), std::vector<std::string>{key_hash(key)});
}

TEST_F(library_disk, AnEntryIsClaimedOnlyForTheBytesItHolds) {
  const Bytes a(630, 'a');
  const Bytes b(630, 'b');
  // A run's claim holds before anything is on disk.
  EXPECT_TRUE(claim("p.pdf:630", a));
  EXPECT_TRUE(claim("p.pdf:630", a)) << "the same bytes again";
  EXPECT_FALSE(claim("p.pdf:630", b));
  EXPECT_TRUE(!fs::exists(lib()) || fs::is_empty(lib())) << "a claim writes nothing";

  // A stored PDF keeps its digest beside it.
  store_pdf("s.pdf:630", a);
  EXPECT_EQ(read_text(entry("s.pdf:630") / "doc.sha256"), util::sha256_hex(a.data(), a.size()));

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
  // Each run ends with its record saved under the key it was given, as the front end does.
  auto analysed = [](const Bytes& pdf) {
    host::Host host;
    EXPECT_TRUE(host.call("analyze_manuscript", Json{{"pdf", pdf}, {"name", "paper.pdf"}, {"scale", 0.5}, {"toc", false}}));
    EXPECT_TRUE(host.wait_terminal(60s));
    std::string key = pipeline::manuscript_key("paper.pdf", pdf.size());
    for (const auto& e : host.events())
      if (e.name == "key") key = e.payload["pdfKey"].get<std::string>();
    EXPECT_TRUE(host.call("library_save", Json{{"pdfKey", key}, {"data", "{}"}}));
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

// Once its file is gone, re-analysis sends only the error.
TEST_F(library_disk, ReanalysingAfterThePdfIsGoneSendsOnlyTheError) {
  const std::string key = "intake-article.pdf:1";
  save_analysis(key, "{}");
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
