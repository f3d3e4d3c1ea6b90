// The stand-in model server's scripted chat replies, read through the HTTP client.
#include <gtest/gtest.h>

#include "loopback.h"
#include "util/base64.h"
#include "util/http.h"
#include "util/sha256.h"
#include "util/unicode.h"

namespace http = vantorel::util::http;
using nlohmann::json;
using vantorel::test::ModelStandin;
using namespace std::chrono_literals;

namespace {

json chat_body(const std::string& model, const std::string& text, bool image, bool stream) {
  json msg = {{"role", "user"}, {"content", text}};
  // The image, when asked for, is attached to the last message, after an earlier user message.
  if (image) msg["images"] = {"iVBORw0KGgo="};
  return {{"model", model}, {"messages", {{{"role", "user"}, {"content", "earlier"}}, msg}}, {"stream", stream}};
}

// The reply text of a whole reply, or the joined pieces of a streamed one.
struct Reply {
  long status = 0;
  std::string content;
  // Holds each streamed line, with unparsable ones kept as "<raw>" text, or the body of a whole
  // reply that has no message, such as an error.
  std::vector<json> lines;
  std::optional<http::Error> error;
};

Reply ask(const ModelStandin& s, const json& body) {
  Reply r;
  auto req = http::json_post(s.url() + "/api/chat", body.dump(), 10s);
  // Without "stream" in the body, the request is treated as streaming.
  if (!body.value("stream", true)) {
    auto res = http::send(req);
    // A transport failure leaves the status at 0.
    if (!res) return r.error = res.error(), r;
    r.status = res->head.status;
    auto j = json::parse(res->body, nullptr, false);
    // A body that does not parse shows as "<malformed>".
    if (j.is_discarded()) r.content = "<malformed>";
    else if (j.contains("message")) r.content = j["message"]["content"];
    else r.lines.push_back(j);
    return r;
  }
  // Each line is parsed on its own, message pieces are joined in order, and returning true keeps
  // reading.
  auto head = http::stream_lines(req, [&](std::string_view line) {
    auto j = json::parse(line, nullptr, false);
    r.lines.push_back(j.is_discarded() ? json("<raw>" + std::string(line)) : j);
    if (j.is_object() && j.contains("message")) r.content += j["message"]["content"].get<std::string>();
    return true;
  });
  if (!head) r.error = head.error();
  else r.status = head->status;
  return r;
}

// The two keyword rules depend on their order: the first answers once, then the second takes over.
// chunk_chars sets the piece size of a streamed reply, and cut_after breaks it after that many
// pieces.
const json kRules = {
    {"models", {"gemma4:12b", "glm-ocr:q8_0"}},
    {"chat",
     {{{"model", "glm-ocr:q8_0"}, {"image", true}, {"reply", "| a | b |"}},
      {{"contains", "title"}, {"json", {{"title", "Über alles"}}}, {"chunk_chars", 3}},
      {{"pattern", "^keywords?\\b"}, {"reply", "first"}, {"times", 1}},
      {{"pattern", "^keywords?\\b"}, {"reply", "second"}},
      {{"contains", "cut"}, {"reply", "abcdefgh"}, {"chunk_chars", 2}, {"cut_after", 2}},
      {{"contains", "broken"}, {"body", "{\"message\": {"}},
      {{"contains", "noise"}, {"lines", {"a", {{"raw", "not json"}}, "b"}}},
      {{"contains", "fails"}, {"lines", {"part"}}, {"error", "model runner crashed"}},
      {{"contains", "busy"}, {"status", 503}}}},
    {"default", {{"reply", "plain"}}}};

TEST(engine_standin, ChoosesRepliesByModelTextAndImage) {
  ModelStandin s(kRules);
  struct Case {
    const char* model;
    const char* text;
    bool image;
    std::string content;
  };
  // The image rule needs both its model and an image. "title" matches as a substring. The keyword
  // pattern is anchored at the start, so "my keywords" gets the default.
  for (const Case& c : {Case{"glm-ocr:q8_0", "read cells", true, "| a | b |"},
                        Case{"glm-ocr:q8_0", "read cells", false, "plain"},
                        Case{"gemma4:12b", "read cells", true, "plain"},
                        Case{"gemma4:12b", "the title page", false, "{\"title\":\"Über alles\"}"},
                        Case{"gemma4:12b", "keywords please", false, "first"},
                        Case{"gemma4:12b", "keyword list", false, "second"},
                        Case{"gemma4:12b", "my keywords", false, "plain"}}) {
    for (bool stream : {false, true}) {
      if (stream && std::string(c.text).starts_with("keyword")) continue;  // "times" counts every request
      Reply r = ask(s, chat_body(c.model, c.text, c.image, stream));
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(r.content, c.content) << c.model << " / " << c.text << " / stream " << stream;
    }
  }
  auto logged = s.requests();
  ASSERT_FALSE(logged.empty());
  // The request log keeps the body as sent, image included.
  EXPECT_EQ(logged.front()["body"]["messages"][1]["images"][0], "iVBORw0KGgo=");
}

TEST(engine_standin, TellsPagesApartByTheirImageDigest) {
  const std::string two = vantorel::util::sha256_hex("page two");
  // The rule's digest is in upper case and still matches a lower-case digest.
  ModelStandin s({{"models", {"gemma4:12b"}},
                  {"chat", {{{"image_sha256", vantorel::util::to_upper(two)}, {"reply", "two"}}}},
                  {"default", {{"reply", "plain"}}}});
  auto body = [](std::optional<std::string> image) {
    json msg = {{"role", "user"}, {"content", "read this page"}};
    if (image) msg["images"] = {vantorel::util::base64_encode(*image), vantorel::util::base64_encode("page two")};
    return json{{"model", "gemma4:12b"}, {"messages", {msg}}, {"stream", false}};
  };
  EXPECT_EQ(ask(s, body("page two")).content, "two");
  EXPECT_EQ(ask(s, body("page one")).content, "plain") << "only the first image counts";
  EXPECT_EQ(ask(s, body(std::nullopt)).content, "plain");
}

TEST(engine_standin, StreamedRepliesComeInPiecesWithAFinalLine) {
  ModelStandin s(kRules);
  Reply r = ask(s, chat_body("gemma4:12b", "the title", false, true));
  ASSERT_FALSE(r.error);
  ASSERT_GE(r.lines.size(), 3u);
  // With chunk_chars 3 the reply's JSON arrives in three-character pieces. The final line carries
  // done, empty content and eval_count.
  EXPECT_EQ(r.lines[0]["message"]["content"], "{\"t");
  EXPECT_EQ(r.lines.back()["done"], true);
  EXPECT_EQ(r.lines.back()["message"]["content"], "");
  EXPECT_TRUE(r.lines.back().contains("eval_count"));
}

TEST(engine_standin, Faults) {
  ModelStandin s(kRules);
  // With 2-character pieces and cut_after 2, two pieces arrive before the stream breaks.
  Reply cut = ask(s, chat_body("gemma4:12b", "cut", false, true));
  EXPECT_TRUE(cut.error);
  EXPECT_EQ(cut.content, "abcd");

  Reply cut_whole = ask(s, chat_body("gemma4:12b", "cut", false, false));
  ASSERT_TRUE(cut_whole.error);
  // Without streaming, the same cut shows up as a truncated body.
  EXPECT_EQ(cut_whole.error->kind, http::Error::Kind::truncated);

  EXPECT_EQ(ask(s, chat_body("gemma4:12b", "broken", false, false)).content, "<malformed>");

  Reply noise = ask(s, chat_body("gemma4:12b", "noise", false, true));
  // The line that is not JSON is kept raw and adds nothing to the content.
  EXPECT_EQ(noise.content, "ab");
  EXPECT_EQ(noise.lines[1], "<raw>not json");

  Reply fails = ask(s, chat_body("gemma4:12b", "fails", false, true));
  EXPECT_EQ(fails.content, "part");
  // The error line comes after the given pieces, as the last line.
  EXPECT_EQ(fails.lines.back(), (json{{"error", "model runner crashed"}}));

  EXPECT_EQ(ask(s, chat_body("gemma4:12b", "busy", false, true)).status, 503);
  Reply absent = ask(s, chat_body("llama:1", "hi", false, false));
  // A model missing from the list gets 404 with an error body.
  EXPECT_EQ(absent.status, 404);
  EXPECT_EQ(absent.lines.at(0)["error"], "model \"llama:1\" not found, try pulling it first");
}

TEST(engine_standin, SlowRepliesMeetTheClientTimeOut) {
  ModelStandin s(json{{"models", {"m"}}, {"default", {{"reply", "late"}, {"delay_ms", 800}}}});
  // The reply waits 800 ms against a 200 ms client limit.
  auto req = http::json_post(s.url() + "/api/chat", chat_body("m", "x", false, false).dump(), 200ms);
  auto res = http::send(req);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().kind, http::Error::Kind::timeout);
}

TEST(engine_standin, RejectsAMistypedRulesFile) {
  // A misspelled key and an invalid regular expression both throw at construction.
  EXPECT_THROW(ModelStandin(json{{"chat", {{{"contians", "x"}}}}}), std::runtime_error);
  EXPECT_THROW(ModelStandin(json{{"chat", {{{"pattern", "("}}}}}), std::runtime_error);
}

}  // namespace
