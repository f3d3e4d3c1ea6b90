#pragma once
// What a model-assisted check sent for one question: a system and a user message at
// temperature 0.1.
#include <gtest/gtest.h>

#include <string>

#include "util/json.h"

namespace vantorel::numbers {

inline void expect_question(const nlohmann::json& request, const std::string& system, const std::string& user) {
  const nlohmann::json& body = request["body"];
  EXPECT_FLOAT_EQ(body["options"]["temperature"].get<float>(), 0.1f);
  const nlohmann::json& messages = body["messages"];
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["role"], "system");
  EXPECT_EQ(messages[0]["content"], system);
  EXPECT_EQ(messages[1]["role"], "user");
  EXPECT_EQ(messages[1]["content"], user);
}

}  // namespace vantorel::numbers
