// The command table: names, kinds, argument decoding and answers, through the
// in-process host.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>

#include "args.h"
#include "commands.h"
#include "host.h"
#include "pools.h"
#include "registry_standin.h"
#include "uploads.h"

namespace vantorel::commands {
namespace {

using namespace std::chrono_literals;

// True only for a failure whose text names both the key and the command in quotes.
bool invalid_for(const Answer& a, const std::string& key, const std::string& command) {
  return !a && a.error().find("invalid argument \"" + key + "\"") != std::string::npos &&
         a.error().find("\"" + command + "\"") != std::string::npos;
}

// Twenty-one commands, each with its kind; any extra, missing or retyped command fails the
// comparison.
TEST(command_table, HoldsTheTwentyOneCommandsWithTheirKinds) {
  const std::map<std::string_view, Kind> expected{
      {"analyze_manuscript", Kind::thread}, {"reanalyze", Kind::thread},
      {"library_open", Kind::thread},       {"library_load_all", Kind::main},
      {"library_save", Kind::main},         {"library_delete", Kind::main},
      {"page_data_url", Kind::main},        {"engine_status", Kind::main},
      {"setup_retry", Kind::thread},        {"warm_model", Kind::thread},
      {"chat_stream", Kind::async},         {"chat_complete", Kind::async},
      {"check_reference", Kind::async},     {"ror_affiliations", Kind::async},
      {"author_registries", Kind::async},   {"similar_publications", Kind::async},
      {"read_reference_fields", Kind::async}, {"save_export", Kind::main},
      {"open_url", Kind::main},             {"save_api_key", Kind::main},
      {"online_services", Kind::main},
  };
  std::map<std::string_view, Kind> actual;
  // emplace returns false for a name already seen, which reports any duplicate.
  for (const auto& c : table()) EXPECT_TRUE(actual.emplace(c.name, c.kind).second) << "twice: " << c.name;
  EXPECT_EQ(actual, expected);
}

TEST(command_table, UnknownCommandGetsTheUnknownCommandError) {
  host::Host host;
  // A misspelling of a real command name.
  auto a = host.call("analyse_manuscript", Json::object());
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), unknown_command("analyse_manuscript"));
  EXPECT_NE(a.error().find("analyse_manuscript"), std::string::npos);
}

struct DecodeCase {
  const char* command;
  const char* args;     // JSON text, parsed as the bridge's text would be
  const char* bad_key;  // nullptr: the arguments decode
};

// Lets gtest print a case as its command and argument text.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.command << " " << c.args; }

class command_decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(command_decoding, RefusesTheFirstBadArgumentByName) {
  const auto& c = GetParam();
  host::Host host;
  // Commands that decode go on to run: their registries are the stand-in's.
  test::FakeTiming timing;
  test::RegistryStandin registries;
  auto args = Json::parse(c.args);
  auto a = host.call(c.command, args);
  if (c.bad_key) {
    EXPECT_TRUE(invalid_for(a, c.bad_key, c.command)) << (a ? util::dump(*a) : a.error());
  } else {
    // A case that decodes may still fail while running, but never for an invalid argument.
    EXPECT_TRUE(a || a.error().find("invalid argument") == std::string::npos) << a.error();
  }
}

// In these cases -1, 1.5 and "2" are refused as a generation, and 4294967296 (2^32) is too large
// for a page while 2^64 - 1 is a valid generation. [256] is not a byte, and pdf is reported before
// the bad name because the first bad argument is the one named. A null toc is refused while a null
// compact is accepted, and a missing onText is refused for chat_stream.
INSTANTIATE_TEST_SUITE_P(
    cases, command_decoding,
    testing::Values(
        DecodeCase{"page_data_url", R"({"generation": -1, "page": 1})", "generation"},
        DecodeCase{"page_data_url", R"({"generation": 1.5, "page": 1})", "generation"},
        DecodeCase{"page_data_url", R"({"generation": 2, "page": 1})", nullptr},
        DecodeCase{"page_data_url", R"({"generation": 2})", "page"},
        DecodeCase{"page_data_url", R"({"generation": 18446744073709551615, "page": 4294967296})", "page"},
        DecodeCase{"page_data_url", R"({"generation": "2", "page": 1})", "generation"},
        DecodeCase{"analyze_manuscript", R"({"pdf": [256], "name": 3, "scale": 1, "toc": true})", "pdf"},
        DecodeCase{"analyze_manuscript", R"({"pdf": [37, 80], "name": "a.pdf", "scale": "2", "toc": true})",
                   "scale"},
        DecodeCase{"analyze_manuscript", R"({"pdf": [37, 80], "name": "a.pdf", "scale": 2, "toc": null})", "toc"},
        DecodeCase{"reanalyze", R"({"pdfKey": "a.pdf:2", "scale": 2})", nullptr},
        DecodeCase{"library_open", R"({"pdfKey": ["a.pdf:2"], "scale": 2})", "pdfKey"},
        DecodeCase{"chat_complete", R"({"messages": [{"role": "user", "content": "hi"}]})", nullptr},
        DecodeCase{"chat_complete", R"({"messages": [], "compact": null})", nullptr},
        DecodeCase{"chat_complete", R"({"messages": [], "compact": "yes"})", "compact"},
        DecodeCase{"chat_complete", R"({"messages": [{"role": "user"}]})", "messages"},
        DecodeCase{"chat_stream", R"({"messages": [], "compact": true})", "onText"},
        DecodeCase{"chat_stream", R"({"messages": [], "onText": {"__vtChannel": 4}})", nullptr},
        DecodeCase{"author_registries", R"({"names": ["A. B"]})", nullptr},
        DecodeCase{"author_registries", R"({"names": ["A. B"], "orcids": [null, "0000-0002-1825-0097"]})", nullptr},
        DecodeCase{"author_registries", R"({"names": ["A. B"], "affiliations": [1]})", "affiliations"},
        DecodeCase{"read_reference_fields", R"({"entries": [[1, "Smith J. 2020."]]})", nullptr},
        DecodeCase{"read_reference_fields", R"({"entries": [[-1, "Smith J. 2020."]]})", "entries"},
        DecodeCase{"read_reference_fields", R"({"entries": [[1]]})", "entries"},
        DecodeCase{"ror_affiliations", R"({"affiliations": "Oxford"})", "affiliations"},
        DecodeCase{"save_api_key", R"({"service": "openalex"})", "key"},
        DecodeCase{"library_load_all", R"(null)", nullptr}),
    [](const auto& info) { return std::string(info.param.command) + "_" + std::to_string(info.index); });

TEST(command_decoding, NumbersAndOptionalsDecodeToTheirValues) {
  auto args = Json::parse(R"({"scale": 2, "page": 7, "compact": null, "pdf": [0, 255], "orcids": [null, "x"]})");
  Args a("test", args);
  EXPECT_EQ(a.f32("scale"), 2.0f);
  EXPECT_EQ(a.u32("page"), 7u);
  // Both a null value and a missing key decode to no value.
  EXPECT_EQ(a.opt_bool("compact"), std::nullopt);
  EXPECT_EQ(a.opt_bool("missing"), std::nullopt);
  EXPECT_EQ(a.bytes("pdf"), (Bytes{0, 255}));
  auto orcids = a.opt_texts("orcids");
  ASSERT_TRUE(orcids);
  EXPECT_EQ(*orcids, (std::vector<std::optional<std::string>>{std::nullopt, "x"}));
  // A missing list decodes to no value rather than to an empty list.
  EXPECT_EQ(a.opt_texts("affiliations"), std::nullopt);
  // Reading every field above left the decoder without an error.
  EXPECT_TRUE(a.ok()) << a.error();
}

TEST(command_decoding, UploadedPartsJoinInOrderAndAreClaimedOnce) {
  // The second part is uploaded first, to show that joining follows the order of the handle list
  // and not the order of upload.
  std::string second = uploads::put({3});
  std::string first_part = uploads::put({1, 2});
  Json broken{{"pdf", {{kUploadKey, {first_part, "no-such-part"}}}}};
  Args missing("analyze_manuscript", broken);
  (void)missing.bytes("pdf");
  // A handle with no part makes the decode fail.
  EXPECT_FALSE(missing.ok());  // and the parts that exist stay claimable

  Json args{{"pdf", {{kUploadKey, {first_part, second}}}}};
  Args first("analyze_manuscript", args);
  // The parts are joined in listed order: {1, 2} then {3}.
  EXPECT_EQ(first.bytes("pdf"), (Bytes{1, 2, 3}));
  EXPECT_TRUE(first.ok());
  // The same handles a second time fail, because the first decode claimed the parts.
  Args again("analyze_manuscript", args);
  (void)again.bytes("pdf");
  EXPECT_FALSE(again.ok());
}

TEST(command_decoding, OnlyTheNewestUploadsAreKept) {
  std::string oldest = uploads::put({1});
  std::vector<std::string> later;
  // kMaxPending later uploads push the oldest one out.
  for (size_t i = 0; i < uploads::kMaxPending; ++i) later.push_back(uploads::put({2}));
  EXPECT_EQ(uploads::take(oldest), std::nullopt);
  for (const auto& h : later) EXPECT_TRUE(uploads::take(h));
}

TEST(command_decoding, AWrongTypeChangesNothing) {
  host::Host host;
  auto a = host.call("analyze_manuscript", Json{{"pdf", {37, 80}}, {"name", "a.pdf"}, {"scale", 1}, {"toc", "yes"}});
  EXPECT_TRUE(invalid_for(a, "toc", "analyze_manuscript"));
  // Waits so that any work started by mistake would have had time to emit events.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(host.events().empty());
}

// Main commands answer inside the call, thread commands answer null before their
// work ends, async commands answer later from a pool thread.
TEST(command_kinds, EachKindAnswersWhereItSays) {
  host::Host host;
  struct Seen {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Answer> answer;
    std::thread::id thread;
  };
  auto dispatch = [&](std::string_view name, const Json& args) {
    auto seen = std::make_shared<Seen>();
    commands::dispatch(host.env(), name, args, [seen](Answer a) {
      std::lock_guard lock(seen->mu);
      seen->answer = std::move(a);
      seen->thread = std::this_thread::get_id();
      seen->cv.notify_all();
    });
    std::unique_lock lock(seen->mu);
    // Waits at most 10 s; if no answer arrives, the pair holds no answer and the assertion below
    // fails.
    seen->cv.wait_for(lock, 10s, [&] { return seen->answer.has_value(); });
    return std::pair{seen->answer, seen->thread};
  };
  auto [status, status_thread] = dispatch("engine_status", Json::object());
  ASSERT_TRUE(status && *status);
  EXPECT_EQ((**status)["parser"], 148);
  // A main command answers on the calling thread, inside the call.
  EXPECT_EQ(status_thread, std::this_thread::get_id());

  auto [warm, warm_thread] = dispatch("warm_model", Json::object());
  ASSERT_TRUE(warm && *warm);
  EXPECT_TRUE((*warm)->is_null());
  // A thread command also answers on the calling thread, with null, before its work ends.
  EXPECT_EQ(warm_thread, std::this_thread::get_id());

  auto [chat, chat_thread] = dispatch("chat_complete", Json{{"messages", Json::array()}});
  ASSERT_TRUE(chat);
  EXPECT_FALSE(*chat);  // no model server answers here
  // An async command answers on another thread, here with an error because no model server
  // answers.
  EXPECT_NE(chat_thread, std::this_thread::get_id());
}

TEST(command_kinds, BlockingWorkThatThrowsIsAModelTaskFailure) {
  std::promise<Answer> answer;
  pools::run_off_main([]() -> Answer { throw std::runtime_error("out of memory"); },
                      [&](Answer a) { answer.set_value(std::move(a)); });
  auto a = answer.get_future().get();
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), "model task failed: out of memory");

  // The JSON library's own text goes to the log, not into the answer.
  std::promise<Answer> typed;
  testing::internal::CaptureStderr();
  // Asking the JSON library for a string from a number throws its type error, which must reach the
  // answer as this text.
  pools::run_off_main([]() -> Answer { return Json(5).get<std::string>(); },
                      [&](Answer r) { typed.set_value(std::move(r)); });
  auto t = typed.get_future().get();
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), "model task failed: a record held a value of an unexpected kind");
  // The library's own error text appears only in the log, under the shell's prefix.
  EXPECT_NE(log.find("[shell] [json.exception.type_error.302]"), std::string::npos) << log;
}

}  // namespace
}  // namespace vantorel::commands
