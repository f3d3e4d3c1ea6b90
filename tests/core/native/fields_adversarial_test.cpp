// Entries that make the author patterns backtrack without end must still be read quickly.
#include <gtest/gtest.h>

#include <string>

#include "native/fields.h"

namespace {

using namespace vantorel::native;

std::string repeated(std::string_view piece, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(FieldsAdversarial, HyphenRunWithoutCommaFinishes) {
  const fields::Fields f = fields::authors_from("A. " + repeated("a-", 40) + "!");
  EXPECT_TRUE(f.authors.empty());
  ASSERT_EQ(f.group_authors.size(), 1u);
}

TEST(FieldsAdversarial, PageLongHyphenEntryFinishes) {
  // No entry starts were found, so one entry holds a whole page of hyphenated words.
  const std::string page = "B." + repeated("Ab-cd-ef-gh ", 400) + "x!";
  const fields::Fields f = fields::parse(page);
  EXPECT_FALSE(f.year.has_value());
}

}  // namespace
