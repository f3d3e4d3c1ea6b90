/*
 * Tests that debug_quoted wraps text in double quotes, escaping quotes, backslashes and control
 * bytes but passing UTF-8 through, and that debug_list joins quoted items.
 */
#include "util/debug_form.h"

#include <gtest/gtest.h>

namespace {

using namespace vantorel;

TEST(util_debug_form, QuotesAndEscapes) {
  EXPECT_EQ(util::debug_quoted(""), R"("")");
  EXPECT_EQ(util::debug_quoted("caf\xc3\xa9"), "\"caf\xc3\xa9\"");
  EXPECT_EQ(util::debug_quoted("a \"b\" \\ c"), R"("a \"b\" \\ c")");
  // The explicit length of 6 keeps the embedded NUL, which a C-string constructor would cut off.
  EXPECT_EQ(util::debug_quoted(std::string("\n\r\t\0\x02\x7f", 6)), R"("\n\r\t\0\u{2}\u{7f}")");
  EXPECT_EQ(util::debug_list({}), "[]");
  EXPECT_EQ(util::debug_list({"a", "b\"c"}), R"(["a", "b\"c"])");
}

}  // namespace
