// The JSON object recovered from a model's reply text, whole or cut off.
#include <gtest/gtest.h>

#include "models/llm.h"

namespace llm = vantorel::llm;
using vantorel::Json;

namespace {

struct Case {
  const char* name;
  std::string reply;
  std::string expect;  // the object as compact JSON, or the error text
};

TEST(llm_json, RecoveryLadder) {
  const std::vector<Case> cases = {
      {"an object inside prose", R"(Sure! {"a": 1, "b": {"c": "}"}} Hope that helps {.)", R"({"a":1,"b":{"c":"}"}})"},
      {"cut inside an array", R"({"a": [1, 2)", R"({"a":[1,2]})"},
      {"cut inside a string with an escaped quote", R"({"t": "say \"hi)", R"({"t":"say \"hi"})"},
      {"a trailing comma and spaces", "{\"a\": [1, 2,  \n  ", R"({"a":[1,2]})"},
      {"an inner object, then an open array", R"({"x": {"y": 1}, "z": [)", R"({"x":{"y":1},"z":[]})"},
      {"an inner object, then prose", R"({"a": {"b": 1} and then it stopped)", R"({"a":{"b":1}})"},
      {"a closer before the opener", "} oops {", "{}"},
      {"a stray bracket and no brace", R"({"a": ])", "model JSON parse failed (unrepairable)"},
      {"no opening brace", "no object here ]}", "model returned no JSON object"},
      {"an empty reply", "", "model returned no JSON object"},
      // Too deep for the writer, whole or cut off: the repair must not build it either.
      {"58,000 levels deep", "{\"a\":" + std::string(58'000, '[') + std::string(58'000, ']') + "}",
       "model JSON parse failed (unrepairable)"},
      {"58,000 levels deep, cut off", "{\"a\":" + std::string(58'000, '['), "model JSON parse failed (unrepairable)"},
  };
  for (const auto& c : cases) {
    auto r = llm::parse_embedded_json(c.reply);
    EXPECT_EQ(r ? r->dump() : r.error(), c.expect) << c.name;
  }
}

TEST(llm_json, BalanceAndCloseTrimsUnicodeSpaceAndEveryTrailingComma) {
  auto j = llm::balance_and_close("{\"a\": {\"b\": [true, , \u2003\u00a0");
  ASSERT_TRUE(j);
  EXPECT_EQ(*j, Json::parse(R"({"a":{"b":[true]}})"));
  // Space inside an open string is cut with the rest of the tail.
  EXPECT_EQ(llm::balance_and_close("{\"t\": \"ab  "), Json::parse(R"({"t":"ab"})"));
  EXPECT_FALSE(llm::balance_and_close("{\"a\": 1 2"));
}

}  // namespace
