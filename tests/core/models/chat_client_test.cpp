// The chat client against the stand-in model server: request bodies, streamed
// pieces, and the error text of every way a reply can go wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "env_var.h"
#include "loopback.h"
#include "models/llm.h"

namespace llm = vantorel::llm;
using nlohmann::json;
using vantorel::Json;
using vantorel::test::EnvVar;
using vantorel::test::LoopbackServer;
using vantorel::test::ModelStandin;

namespace {

using namespace std::chrono_literals;

const json kModels = {"gemma4:12b"};

// A one-message conversation in the user role.
Json user(const std::string& text) { return Json::array({Json{{"role", "user"}, {"content", text}}}); }

llm::VlmConfig cfg_for(const std::string& url) {
  llm::VlmConfig cfg;
  cfg.url = url;
  cfg.model = "gemma4:12b";
  return cfg;
}

struct Pieces {
  std::vector<std::string> got;
  // The lambda captures `this`, so the Pieces must outlive the call it is handed to.
  llm::TextChannel channel() {
    return [this](const std::string& p) { got.push_back(p); };
  }
};

// Success becomes "ok: " plus the reply, so a test expecting an error prints what came back
// instead.
std::string error_of(const vantorel::Result<Json>& r) { return r ? "ok: " + r->dump() : r.error(); }

TEST(llm_chat, RequestBodiesCarryTheSettings) {
  ModelStandin s(json{{"models", kModels}, {"default", {{"json", {{"a", 1}}}}}});
  // A trailing "//" on the address still leads every request to /api/chat.
  auto cfg = cfg_for(s.url() + "//");
  cfg.keep_alive = "30m";
  cfg.num_ctx = 24576;
  ASSERT_TRUE(llm::chat_json(cfg, user("whole")));
  Pieces p;
  ASSERT_TRUE(llm::chat_json_streamed(cfg, user("streamed"), p.channel()));
  ASSERT_TRUE(llm::warm(cfg, user("ok")));
  cfg.keep_alive.reset();
  ASSERT_TRUE(llm::warm(cfg, user("ok")));
  ASSERT_TRUE(llm::chat_json(cfg, user("no keep-alive")));

  auto reqs = s.requests();
  ASSERT_EQ(reqs.size(), 5u);
  for (const auto& r : reqs) EXPECT_EQ(r["path"], "/api/chat");
  // chat_json and its streamed form send temperature 0.1 here, with num_ctx from the config. The
  // whole body is compared, so any extra key fails the test.
  const json options = {{"num_ctx", 24576}, {"temperature", 0.1}};
  EXPECT_EQ(reqs[0]["body"], (json{{"format", "json"},
                                   {"keep_alive", "30m"},
                                   {"messages", user("whole")},
                                   {"model", "gemma4:12b"},
                                   {"options", options},
                                   {"stream", false},
                                   {"think", false}}));
  EXPECT_EQ(reqs[1]["body"]["stream"], true);
  EXPECT_EQ(reqs[1]["body"]["options"], options);
  EXPECT_EQ(reqs[1]["body"]["format"], "json");
  // The warm-up asks for a single token at temperature 0.0 and sends no format.
  const json warm_options = {{"num_ctx", 24576}, {"num_predict", 1}, {"temperature", 0.0}};
  EXPECT_EQ(reqs[2]["body"], (json{{"keep_alive", "30m"},
                                   {"messages", user("ok")},
                                   {"model", "gemma4:12b"},
                                   {"options", warm_options},
                                   {"stream", false},
                                   {"think", false}}));
  EXPECT_EQ(reqs[3]["body"]["keep_alive"], "10m");  // the warm-up always sends one
  // Without keep_alive in the config, chat requests leave the key out.
  EXPECT_FALSE(reqs[4]["body"].contains("keep_alive"));
}

TEST(llm_chat, TextAndImagePromptsGoAsOneUserMessage) {
  ModelStandin s(json{{"models", kModels}, {"default", {{"json", {{"a", 1}}}}}});
  auto cfg = cfg_for(s.url());
  cfg.temperature = 0.3f;
  auto text = llm::text_json(cfg, "read this");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, (Json{{"a", 1}}));
  ASSERT_TRUE(llm::vision_json(cfg, {0x89, 'P', 'N', 'G'}, "look"));

  auto reqs = s.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0]["body"]["messages"], user("read this"));
  // text_json sends 0.0 whatever the config holds, while vision_json uses the config's 0.3.
  EXPECT_EQ(reqs[0]["body"]["options"]["temperature"], 0.0);
  EXPECT_EQ(reqs[0]["body"]["format"], "json");
  // The image bytes travel base64-encoded in an "images" list beside the prompt, in one user
  // message.
  const json image_message = {{{"content", "look"}, {"images", {"iVBORw=="}}, {"role", "user"}}};
  EXPECT_EQ(reqs[1]["body"]["messages"], image_message);
  // The check uses a tolerance because 0.3f widened to double is not exactly 0.3.
  EXPECT_NEAR(reqs[1]["body"]["options"]["temperature"].get<double>(), 0.3, 1e-6);
}

TEST(llm_chat, ImagePromptsAnsweredAsPlainText) {
  // The rules are keyed on prompt text: a table reply, an empty reply, a body with no message, a
  // non-JSON body and a 503.
  json chat = json::array({
      {{"contains", "cells"}, {"reply", "  | a | b |\n"}},
      {{"contains", "blank"}, {"reply", ""}},
      {{"contains", "no message"}, {"body", "{\"done\": true}"}},
      {{"contains", "garbage"}, {"body", "<html>busy</html>"}},
      {{"contains", "busy"}, {"status", 503}},
  });
  ModelStandin s(json{{"models", kModels}, {"chat", chat}});
  auto cfg = cfg_for(s.url());
  cfg.temperature = 0.3f;
  cfg.num_ctx = 4096;
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G'};
  struct Case {
    const char* prompt;
    std::string expect;  // the reply, or the error text (a prefix when it ends in ": ")
  };
  // vision_text returns the reply untouched, spaces and newline kept. An empty reply and a body
  // with no message both give an empty string, not an error.
  for (const Case& c : {Case{"read the cells", "  | a | b |\n"}, Case{"blank", ""}, Case{"no message", ""},
                        Case{"garbage", "VLM response parse: "},
                        Case{"busy", "VLM returned status 503 Service Unavailable"}}) {
    auto r = llm::vision_text(cfg, png, c.prompt, 300);
    std::string got = r ? *r : r.error();
    if (c.expect.ends_with(": "))
      EXPECT_TRUE(got.starts_with(c.expect) && got.size() > c.expect.size()) << c.prompt << ": " << got;
    else
      EXPECT_EQ(got, c.expect) << c.prompt;
  }
  // The 300 passed to vision_text becomes num_predict, and no format key is sent for plain text.
  EXPECT_EQ(s.requests().front()["body"],
            (json{{"messages", {{{"content", "read the cells"}, {"images", {"iVBORw=="}}, {"role", "user"}}}},
                  {"model", "gemma4:12b"},
                  {"options", {{"num_ctx", 4096}, {"num_predict", 300}, {"temperature", 0.3}}},
                  {"stream", false},
                  {"think", false}}));
}

TEST(llm_chat, AReplyCutShortByTheModelIsRepaired) {
  // The unclosed reply streams in 4-character pieces. Both the whole and the streamed call close
  // the open array and object, giving {"a": [1, 2]}.
  json chat = json::array({{{"contains", "cut"}, {"reply", "{\"a\": [1, 2"}, {"chunk_chars", 4}}});
  ModelStandin s(json{{"models", kModels}, {"chat", chat}});
  Pieces p;
  for (const auto& r : {llm::chat_json(cfg_for(s.url()), user("cut")),
                        llm::chat_json_streamed(cfg_for(s.url()), user("cut"), p.channel())}) {
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, (Json{{"a", {1, 2}}}));
  }
}

// Loopback calls, page images included, stay on this machine whatever proxy the
// environment names.
TEST(llm_chat, NoCallGoesThroughAProxy) {
  // The fake proxy counts every request it receives and answers 502, so any call routed through it
  // would both fail and raise the count.
  std::atomic<int> proxied = 0;
  LoopbackServer proxy;
  proxy.server.set_pre_routing_handler([&](const httplib::Request&, httplib::Response& res) {
    ++proxied;
    res.status = 502;
    return httplib::Server::HandlerResponse::Handled;
  });
  proxy.start();
  std::vector<std::unique_ptr<EnvVar>> env;
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    env.push_back(std::make_unique<EnvVar>(name, proxy.url()));
  // Empty no_proxy values leave no exemption in the environment.
  for (const char* name : {"no_proxy", "NO_PROXY"}) env.push_back(std::make_unique<EnvVar>(name, ""));

  ModelStandin s(json{{"models", kModels}, {"default", {{"json", {{"a", 1}}}}}});
  auto cfg = cfg_for(s.url());
  Pieces p;
  EXPECT_TRUE(llm::text_json(cfg, "q"));
  EXPECT_TRUE(llm::vision_json(cfg, {1, 2}, "q"));
  EXPECT_TRUE(llm::vision_text(cfg, {1, 2}, "q", 10));
  EXPECT_TRUE(llm::chat_json_streamed(cfg, user("q"), p.channel()));
  EXPECT_TRUE(llm::warm(cfg, user("ok")));
  EXPECT_TRUE(llm::model_present(s.url(), "gemma4:12b"));
  EXPECT_TRUE(llm::pull_model(s.url(), "glm-ocr:q8_0", [](uint64_t, uint64_t) {}));
  EXPECT_EQ(proxied, 0);
  EXPECT_EQ(s.requests().size(), 7u);
}

TEST(llm_chat, StreamedPiecesGoOutInOrderAndNoiseIsSkipped) {
  // Plain strings are content lines; the raw entry is a line that is not JSON. It is skipped, and
  // the other pieces reach the channel in order and join into the reply.
  json lines = {"{\"answer\": ", {{"raw", "not json"}}, "\"yes\"", "}"};
  ModelStandin s(json{{"models", kModels}, {"default", {{"lines", lines}}}});
  Pieces p;
  auto r = llm::chat_json_streamed(cfg_for(s.url()), user("q"), p.channel());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (Json{{"answer", "yes"}}));
  EXPECT_EQ(p.got, (std::vector<std::string>{"{\"answer\": ", "\"yes\"", "}"}));
}

TEST(llm_chat, AChannelThatThrowsDoesNotStopTheReply) {
  ModelStandin s(json{{"models", kModels}, {"default", {{"lines", {"{\"a\":", "1}"}}}}});
  int calls = 0;
  auto r = llm::chat_json_streamed(cfg_for(s.url()), user("q"), [&](const std::string&) {
    ++calls;
    throw std::runtime_error("window gone");
  });
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (Json{{"a", 1}}));
  // Both pieces were offered despite the throws, and the reply still parsed.
  EXPECT_EQ(calls, 2);
}

// Each rule is chosen by the prompt's text; `expect` is the exact error or its prefix
// (ending in ": "), `pieces` what reached the channel first.
struct FailureCase {
  const char* prompt;
  bool streamed;
  std::string expect;
  std::vector<std::string> pieces;
};

TEST(llm_chat, EveryBadReplyGivesTheClientsErrorText) {
  auto rule = [](const char* word, json reply) {
    reply["contains"] = word;
    return reply;
  };
  json chat = json::array({
      rule("prose", {{"lines", {"Here is ", "no object"}}}),
      rule("unclosed", {{"reply", "{ nonsense ]"}}),
      rule("slow", {{"delay_ms", 3000}, {"json", {{"a", 1}}}}),
      rule("stall", {{"delay_ms", 600}, {"lines", {"{\"a\"", ": 1}"}}}),
      rule("cut", {{"lines", {"{\"a\"", ": ", "1}"}}, {"cut_after", 2}}),
      rule("garbage", {{"body", "<html>busy</html>"}, {"stream", false}}),
      rule("noise", {{"lines", json::array({{{"raw", "<html>"}}, {{"raw", "</html>"}}})}}),
      rule("failing", {{"lines", {"{\"a\""}}, {"error", "model runner crashed"}}),
      rule("refused", {{"status", 500}}),
  });
  ModelStandin s(json{{"models", kModels}, {"chat", chat}, {"default", {{"json", {{"a", 1}}}}}});
  auto cfg = cfg_for(s.url());
  // With a one-second time-out, each case must fail within 2.5 s, well before the slow rule's 3 s
  // delay.
  cfg.timeout_secs = 1;
  // Streamed calls report with an "LLM" prefix and whole calls with "VLM". Pieces that arrived
  // before a failure stay delivered, as for prose, stall, cut and failing, while raw noise lines
  // never reach the channel.
  const std::vector<FailureCase> cases = {
      {"prose", true, "model returned no JSON object", {"Here is ", "no object"}},
      {"prose", false, "model returned no JSON object", {}},
      {"unclosed", false, "model JSON parse failed (unrepairable)", {}},
      {"slow", true, "LLM request failed (is the model server running?): ", {}},
      {"slow", false, "VLM request failed (is the model server running?): ", {}},
      {"stall", true, "LLM stream: ", {"{\"a\""}},
      {"cut", true, "LLM stream: ", {"{\"a\"", ": "}},
      {"garbage", false, "VLM response parse: ", {}},
      {"noise", true, "model returned no JSON object", {}},
      {"failing", true, "LLM error: model runner crashed", {"{\"a\""}},
      {"refused", true, "LLM returned status 500 Internal Server Error", {}},
      {"refused", false, "VLM returned status 500 Internal Server Error", {}},
  };
  for (const auto& c : cases) {
    Pieces p;
    auto started = std::chrono::steady_clock::now();
    auto r = c.streamed ? llm::chat_json_streamed(cfg, user(c.prompt), p.channel()) : llm::chat_json(cfg, user(c.prompt));
    std::string err = error_of(r);
    if (c.expect.ends_with(": "))
      EXPECT_TRUE(err.starts_with(c.expect) && err.size() > c.expect.size()) << c.prompt << ": " << err;
    else
      EXPECT_EQ(err, c.expect) << c.prompt;
    EXPECT_EQ(p.got, c.pieces) << c.prompt;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms) << c.prompt << " outlived its time-out";
  }
}

TEST(llm_chat, ALineThatIsNotUtf8EndsTheStream) {
  LoopbackServer srv;
  srv.server.Post("/api/chat", [](const auto&, httplib::Response& res) {
    // The second line carries a 0xff byte, which is never valid UTF-8. The first piece is
    // delivered, then the stream ends in an error.
    res.set_content("{\"message\":{\"content\":\"{\"}}\n{\"message\":{\"content\":\"\xff\"}}\n", "application/x-ndjson");
  });
  srv.start();
  Pieces p;
  auto r = llm::chat_json_streamed(cfg_for(srv.url()), user("q"), p.channel());
  EXPECT_TRUE(error_of(r).starts_with("LLM stream: ")) << error_of(r);
  EXPECT_EQ(p.got, std::vector<std::string>{"{"});
}

TEST(llm_chat, RepliesBeyondSixteenMegabytesAreRefused) {
  // One whole reply of 17 MB, and a stream of 1 MB pieces past 16 MB in all.
  const std::string filler(1 << 20, 'a');
  LoopbackServer srv;
  srv.server.Post("/api/chat", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.body.find("\"stream\":true") == std::string::npos) {
      // 17 << 20 is 17 MiB of content in a single non-streamed reply.
      res.set_content("{\"message\":{\"content\":\"" + std::string(17 << 20, 'a') + "\"}}", "application/json");
      return;
    }
    std::string body;
    // Seventeen 1 MiB pieces: sixteen make exactly 16 MiB, and the seventeenth passes the cap.
    for (int i = 0; i < 17; ++i) body += "{\"message\":{\"content\":\"" + filler + "\"}}\n";
    res.set_content(body, "application/x-ndjson");
  });
  srv.start();
  auto cfg = cfg_for(srv.url());
  EXPECT_EQ(error_of(llm::chat_json(cfg, user("q"))), "VLM response parse: the reply is larger than 16 MB");
  Pieces p;
  EXPECT_EQ(error_of(llm::chat_json_streamed(cfg, user("q"), p.channel())),
            "LLM stream: the reply is larger than 16 MB");
  EXPECT_EQ(p.got.size(), 16u);  // the piece that passes the cap is not shown
}

TEST(llm_chat, AModelTheServerLacksAndNoServerAtAll) {
  // With an empty model list, chat and warm both get a 404, and warm words its error with its own
  // prefix.
  ModelStandin s(json{{"models", json::array()}});
  auto cfg = cfg_for(s.url());
  EXPECT_EQ(error_of(llm::chat_json(cfg, user("q"))), "VLM returned status 404 Not Found");
  auto warm = llm::warm(cfg, user("ok"));
  ASSERT_FALSE(warm);
  EXPECT_EQ(warm.error(), "warm returned status 404 Not Found");

  LoopbackServer gone;
  gone.start();
  cfg.url = gone.url();
  // Stopping the started server leaves an address nothing listens on, so each call fails in
  // transport; warm's text carries no server hint.
  gone.server.stop();
  Pieces p;
  EXPECT_TRUE(error_of(llm::chat_json(cfg, user("q"))).starts_with("VLM request failed (is the model server running?): "));
  EXPECT_TRUE(error_of(llm::chat_json_streamed(cfg, user("q"), p.channel()))
                  .starts_with("LLM request failed (is the model server running?): "));
  warm = llm::warm(cfg, user("ok"));
  ASSERT_FALSE(warm);
  EXPECT_TRUE(warm.error().starts_with("warm request failed: ")) << warm.error();
}

TEST(llm_chat, TimingLineOnlyWhenAsked) {
  ModelStandin s(json{{"models", kModels},
                      {"default",
                       {{"json", {{"a", 1}}},
                        {"stats", {{"eval_count", 3}, {"eval_duration", 0}, {"load_duration", 260000000}}}}}});
  auto cfg = cfg_for(s.url());
  testing::internal::CaptureStderr();
  ASSERT_TRUE(llm::chat_json(cfg, user("q")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Setting the variable, even to an empty string, turns the timing line on.
  setenv("VANTOREL_LLM_TIMING", "", 1);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(llm::chat_json(cfg, user("q")));
  Pieces p;
  ASSERT_TRUE(llm::chat_json_streamed(cfg, user("q"), p.channel()));  // streamed replies print nothing
  ASSERT_TRUE(llm::vision_text(cfg, {1}, "q", 10));
  unsetenv("VANTOREL_LLM_TIMING");
  const std::string line =
      "[llm] read 12 tokens in 0.1 s (100 tok/s) \u00b7 wrote 3 tokens in 0.0 s (3000000000.0 tok/s) "
      "\u00b7 load 0.3 s\n";
  // Two lines: the whole chat and the image text call print one each, and the streamed call prints
  // none.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
}

}  // namespace
