// The chat commands and the warm-up through the command table, against the
// stand-in model server.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "chat.h"
#include "commands.h"
#include "host.h"
#include "loopback.h"
#include "models/llm.h"
#include "platform/memory.h"

namespace vantorel::chat {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::ModelStandin;

const json kModels = {"gemma4:12b"};

// A system instruction followed by the user's question.
Json messages_of(const std::string& text) {
  return Json::array({Json{{"role", "system"}, {"content", "Answer in JSON."}}, Json{{"role", "user"}, {"content", text}}});
}

// Successes get an "ok: " prefix, so an answer can never be mistaken for an error text.
std::string text_of(const commands::Answer& a) { return a ? "ok: " + a->dump() : a.error(); }

// One ordered record of what reached the window: channel messages and the answer.
struct Timeline {
  // Guards both entries and answer; changed is notified after every update to either.
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::string> entries;
  std::optional<commands::Answer> answer;

  void add(std::string entry) {
    std::lock_guard lock(mu);
    entries.push_back(std::move(entry));
    changed.notify_all();
  }
  // False when no answer arrived within the timeout.
  bool wait_answer(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu);
    return changed.wait_for(lock, timeout, [&] { return answer.has_value(); });
  }
};

// Runs "chat_stream" with a window stand-in that writes everything into one timeline.
std::shared_ptr<Timeline> stream_chat(const Json& messages) {
  // Shared because the send and answer callbacks keep using the timeline after this function
  // returns.
  auto timeline = std::make_shared<Timeline>();
  auto sink = std::make_shared<AppSink>();
  // Events are dropped; only channel messages and the answer are recorded.
  sink->emit = [](std::string_view, const Json&) {};
  sink->send = [timeline](uint64_t channel, const Json& message) {
    timeline->add(fmt::format("channel {}: {}", channel, message.dump()));
  };
  commands::Env env{App(sink), std::make_shared<EngineSlot>()};
  // onText is a channel object under the channel key; its number, 7, is the one that appears in
  // the recorded entries.
  Json args{{"messages", messages}, {"onText", {{commands::kChannelKey, 7}}}};
  // The answer is written under the same lock as the channel messages, so entries holds the true
  // order of arrival.
  commands::dispatch(env, "chat_stream", args, [timeline](commands::Answer a) {
    std::lock_guard lock(timeline->mu);
    timeline->entries.push_back("answer: " + text_of(a));
    timeline->answer = std::move(a);
    timeline->changed.notify_all();
  });
  return timeline;
}

TEST(chat_commands, StreamedPiecesReachTheChannelBeforeTheAnswer) {
  // Three pieces with a 150 ms delay, so the first piece reaches the channel well before the reply
  // is complete.
  ModelStandin s(json{{"models", kModels},
                      {"default", {{"lines", {"{\"verdict\": ", "\"supported\", ", "\"page\": 3}"}}, {"delay_ms", 150}}}});
  llm::set_server_url(s.url());
  auto t = stream_chat(messages_of("Is the claim supported?"));
  {
    // The first piece is on the channel while the reply is still coming.
    std::unique_lock lock(t->mu);
    ASSERT_TRUE(t->changed.wait_for(lock, 10s, [&] { return !t->entries.empty(); }));
    EXPECT_FALSE(t->answer.has_value());
  }
  ASSERT_TRUE(t->wait_answer(10s));
  ASSERT_TRUE(*t->answer) << t->answer->error();
  // The joined pieces parse to one object.
  EXPECT_EQ(**t->answer, (Json{{"verdict", "supported"}, {"page", 3}}));
  // Each piece arrives as a JSON string, and the answer comes last. Its keys print as "page"
  // before "verdict" because the JSON library stores object keys sorted.
  EXPECT_EQ(t->entries, (std::vector<std::string>{
                            R"(channel 7: "{\"verdict\": ")",
                            R"(channel 7: "\"supported\", ")",
                            R"(channel 7: "\"page\": 3}")",
                            R"(answer: ok: {"page":3,"verdict":"supported"})",
                        }));
}

TEST(chat_commands, AReplyWithoutJsonEndsWithTheClientsErrorAfterThePieces) {
  // A plain-text reply with no JSON object in it.
  ModelStandin s(json{{"models", kModels}, {"default", {{"lines", {"I cannot ", "answer that."}}}}});
  llm::set_server_url(s.url());
  auto t = stream_chat(messages_of("q"));
  ASSERT_TRUE(t->wait_answer(10s));
  // The pieces are still forwarded before the error answer arrives.
  EXPECT_EQ(t->entries, (std::vector<std::string>{
                            R"(channel 7: "I cannot ")",
                            R"(channel 7: "answer that.")",
                            "answer: model returned no JSON object",
                        }));
}

// A server that fails mid-way gives the client's own text, never "model task failed".
TEST(chat_commands, FailuresPassTheClientsTextThrough) {
  // Rules are picked by a substring of the message: "cut" closes the stream after its first line,
  // "garbage" sends an HTML body without streaming, and "crash" sends an error after one piece.
  json chat = json::array({
      {{"contains", "cut"}, {"lines", {"{\"a\"", ": 1}"}}, {"cut_after", 1}},
      {{"contains", "garbage"}, {"body", "<html>"}, {"stream", false}},
      {{"contains", "crash"}, {"lines", {"{"}}, {"error", "runner died"}},
  });
  ModelStandin s(json{{"models", kModels}, {"chat", chat}});
  llm::set_server_url(s.url());
  host::Host host;
  auto channel = host.channel();
  auto cut = host.call("chat_stream", Json{{"messages", messages_of("cut")}, {"onText", channel}});
  EXPECT_TRUE(text_of(cut).starts_with("LLM stream: ")) << text_of(cut);
  // Only the piece sent before the cut reached the channel.
  EXPECT_EQ(host.channel_messages(channel), std::vector<Json>{"{\"a\""});
  auto crash = host.call("chat_stream", Json{{"messages", messages_of("crash")}, {"onText", host.channel()}});
  EXPECT_EQ(text_of(crash), "LLM error: runner died");
  // The non-streaming command fails with the response parser's own prefix.
  auto garbage = host.call("chat_complete", Json{{"messages", messages_of("garbage")}});
  EXPECT_TRUE(text_of(garbage).starts_with("VLM response parse: ")) << text_of(garbage);
}

TEST(chat_commands, CompleteAnswersTheParsedObjectWithTheChatSettings) {
  ModelStandin s(json{{"models", kModels}, {"default", {{"json", {{"answer", "yes"}}}}}});
  llm::set_server_url(s.url());
  host::Host host;
  const Json messages = messages_of("Does the abstract \u2264 250 words?");
  // The four forms are absent, null, false and true; the first three all count as not compact.
  for (const auto& compact : {std::optional<Json>(), std::optional<Json>(nullptr), std::optional<Json>(false),
                              std::optional<Json>(true)}) {
    Json args{{"messages", messages}};
    if (compact) args["compact"] = *compact;
    auto a = host.call("chat_complete", args);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(*a, (Json{{"answer", "yes"}}));
  }
  // A fifth request, streamed and compact.
  ASSERT_TRUE(host.call("chat_stream", Json{{"messages", messages}, {"compact", true}, {"onText", host.channel()}}));

  auto reqs = s.requests();
  ASSERT_EQ(reqs.size(), 5u);
  const std::string keep_alive = keep_alive_for(memory::read_ram_gb());
  const uint32_t compact_ctx = llm::VlmConfig{}.num_ctx;
  // Expected context sizes in request order: the three non-compact calls, then the compact call
  // and the compact stream.
  const std::vector<uint32_t> num_ctx = {kContextLength, kContextLength, kContextLength, compact_ctx, compact_ctx};
  for (size_t i = 0; i < reqs.size(); ++i) {
    const auto& body = reqs[i]["body"];
    EXPECT_EQ(body["messages"], messages) << i;
    EXPECT_EQ(body["keep_alive"], keep_alive) << i;
    EXPECT_EQ(body["options"]["num_ctx"], num_ctx[i]) << i;
    // Only the last request, the stream, asked to be streamed.
    EXPECT_EQ(body["stream"], i == 4) << i;
  }
}

// The first settings of the process take the address from the environment.
TEST(chat_commands, TheServerAddressComesFromTheEnvironment) {
  ModelStandin s(json{{"models", kModels}, {"default", {{"json", {{"via", "environment"}}}}}});
  // Set before the Host is made, and with a trailing slash, to show that an address ending in a
  // slash still reaches the server.
  setenv("VANTOREL_VLM_URL", (s.url() + "/").c_str(), 1);
  host::Host host;
  auto a = host.call("chat_complete", Json{{"messages", messages_of("q")}});
  // Unset at once so the address does not carry over into later tests.
  unsetenv("VANTOREL_VLM_URL");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, (Json{{"via", "environment"}}));
}

TEST(chat_commands, KeepAliveFollowsTheInstalledMemory) {
  // 16 GB still gives 10m and 17 GB gives 30m, so the step lies between those two sizes.
  for (auto [gb, expected] : {std::pair<uint64_t, const char*>{4, "10m"}, {16, "10m"}, {17, "30m"}, {128, "30m"}})
    EXPECT_EQ(keep_alive_for(gb), expected) << gb;
  EXPECT_EQ(chat_cfg_for(false).num_ctx, 24576u);
  EXPECT_EQ(chat_cfg_for(true).num_ctx, llm::VlmConfig{}.num_ctx);
}

TEST(chat_commands, WarmModelAnswersAtOnceEvenWithNoServer) {
  // Started and then stopped, so the address points at a port where nothing answers.
  test::LoopbackServer gone;
  gone.start();
  llm::set_server_url(gone.url());
  gone.server.stop();
  host::Host host;
  auto started = std::chrono::steady_clock::now();
  auto a = host.call("warm_model");
  ASSERT_TRUE(a) << a.error();
  // warm_model answers null at once, without waiting on the server.
  EXPECT_TRUE(a->is_null());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

TEST(chat_commands, WarmModelAsksForOneTokenWithTheDefaultKeepAlive) {
  // The 2 s delay is longer than the 1 s limit below, so the command must answer before the server
  // does.
  ModelStandin s(json{{"models", kModels}, {"default", {{"delay_ms", 2000}}}});
  llm::set_server_url(s.url());
  host::Host host;
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(host.call("warm_model"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);  // the server's slowness is not the command's
  std::vector<json> reqs;
  for (auto until = started + 10s; reqs.empty() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(20ms);
    reqs = s.requests();
  }
  ASSERT_EQ(reqs.size(), 1u);
  const auto& body = reqs[0]["body"];
  EXPECT_EQ(body["messages"], (json::array({{{"role", "user"}, {"content", "ok"}}})));
  EXPECT_EQ(body["keep_alive"], "10m");
  // Asks for one token only.
  EXPECT_EQ(body["options"]["num_predict"], 1);
  EXPECT_EQ(body["stream"], false);
}

}  // namespace
}  // namespace vantorel::chat
