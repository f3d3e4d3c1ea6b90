// Nesting beyond the limit is refused when text becomes JSON, so the recursive writer
// never meets it.
#include <gtest/gtest.h>

#include "util/json.h"

namespace u = vantorel::util;

namespace {

// Writes `levels` openers and then `levels` closers; for example, nested(2) is "[[]]".
std::string nested(size_t levels, std::string_view open = "[", std::string_view close = "]") {
  std::string out;
  for (size_t i = 0; i < levels; ++i) out += open;
  for (size_t i = 0; i < levels; ++i) out += close;
  return out;
}

TEST(json_depth, TheLimitCountsBracketsOutsideStrings) {
  const std::string refused = "JSON nested deeper than 512 levels";
  struct Case {
    const char* name;
    std::string text;
    bool parses;
  };
  // 600 '[' and 600 '{' inside one string, with an escaped quote between them; treating that quote
  // as the end of the string would count the '{' run as nesting.
  const std::string brackets_in_string = "[\"" + std::string(600, '[') + "\\\"" + std::string(600, '{') + "\"]";
  std::string siblings = "[";
  // 600 entries of "[{}]" inside one array reach only three levels, so the limit counts current
  // depth and not the total number of brackets.
  for (int i = 0; i < 600; ++i) siblings += "[{}],";
  siblings += "[]]";
  for (const Case& c : {
           Case{"at the limit", nested(512), true},
           Case{"one beyond", nested(513), false},
           Case{"objects beyond", nested(513, "{\"a\":", "}"), false},
           Case{"58,000 levels", nested(58'000), false},
           Case{"58,000 levels never closed", std::string(58'000, '['), false},
           Case{"brackets inside a string, one with an escaped quote before them", brackets_in_string, true},
           Case{"600 siblings three levels deep", siblings, true},
       }) {
    auto parsed = u::parse_json(c.text);
    EXPECT_EQ(parsed.has_value(), c.parses) << c.name;
    if (!c.parses) {
      EXPECT_EQ(parsed.error(), refused) << c.name;
    }
  }
  // Dumping at exactly 512 levels reproduces the input, so the writer handles the deepest accepted
  // value.
  auto at_limit = u::parse_json(nested(512));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(u::dump(*at_limit), nested(512));
}

}  // namespace
