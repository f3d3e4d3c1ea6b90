// JSON, Base64 and SHA-256 helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "util/base64.h"
#include "util/json.h"
#include "util/sha256.h"

namespace u = vantorel::util;
using vantorel::Json;

TEST(Json, FloatForms) {
  EXPECT_EQ(u::dump(u::f32(0.1f)), "0.1");
  EXPECT_EQ(u::dump(u::f32(0.7f)), "0.7");
  EXPECT_EQ(u::dump(u::f32_wide(0.7f)), "0.699999988079071");
  EXPECT_EQ(u::dump(u::f32(NAN)), "null");
  EXPECT_EQ(u::dump(u::f32(INFINITY)), "null");
  EXPECT_EQ(u::f32_text(1.0f), "1");
  EXPECT_EQ(u::f32_text(0.7727273f), "0.7727273");
}

TEST(Json, DumpNeverThrowsOnBadUtf8) {
  Json j = {{"label", std::string("a\xff" "b")}};
  EXPECT_EQ(u::dump(j), "{\"label\":\"a\uFFFDb\"}");
}

TEST(Json, ParseErrorsAsText) {
  EXPECT_TRUE(u::parse_json("{\"a\":1}"));
  // Where it went wrong, in words of ours, not the parser's.
  auto bad = u::parse_json("{\"a\":");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "not valid JSON (at byte 6)");
  EXPECT_EQ(u::parse_json("").error(), "not valid JSON (at byte 1)");
}

TEST(Json, OmittedMembersAndNulls) {
  Json o = Json::object();
  u::put_nonempty(o, "at", std::string());
  u::put_nonempty(o, "also", std::vector<int>{});
  u::put_opt(o, "x", std::optional<int>{});
  EXPECT_EQ(u::dump(o), "{}");
  o["k"] = u::or_null(std::optional<int>{});
  EXPECT_EQ(u::dump(o), "{\"k\":null}");
}

namespace probe {
struct Item {
  int n;
};
Json to_json(const Item& i) { return Json{{"n", i.n}}; }
}  // namespace probe

TEST(Json, ArraysThroughEachItemsOwnWriter) {
  EXPECT_EQ(u::dump(u::json_array(std::vector<probe::Item>{{1}, {2}})), R"([{"n":1},{"n":2}])");
  EXPECT_EQ(u::dump(u::json_array(std::vector<probe::Item>{})), "[]");
}

TEST(Base64, Rfc4648Vectors) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    EXPECT_EQ(u::base64_encode(c.in), c.out);
    auto back = u::base64_decode(c.out);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), c.in);
  }
  EXPECT_FALSE(u::base64_decode("Zg="));
  EXPECT_FALSE(u::base64_decode("Z=g="));
  EXPECT_FALSE(u::base64_decode("Zm9v!==="));
}

TEST(Sha256, BufferAndFile) {
  EXPECT_EQ(u::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(u::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  auto path = std::filesystem::temp_directory_path() / "vt_sha_test.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("abc", f);
  std::fclose(f);
  EXPECT_EQ(*u::sha256_file_hex(path), u::sha256_hex("abc"));
  std::filesystem::remove(path);
  EXPECT_FALSE(u::sha256_file_hex("/nonexistent/file"));
}
