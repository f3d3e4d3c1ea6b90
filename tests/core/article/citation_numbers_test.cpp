// Reading the numbers of a citation list such as "1, 3–5".
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "article/article_citations.h"

namespace vantorel::article_citations {
namespace {

using Numbers = std::optional<std::vector<uint32_t>>;

std::vector<uint32_t> iota(uint32_t from, uint32_t to) {
  std::vector<uint32_t> v;
  for (uint32_t n = from; n <= to; ++n) v.push_back(n);
  return v;
}

TEST(CitationText, NumbersOfLists) {
  struct Case {
    const char* list;
    Numbers want;
  } cases[] = {
      {"1, 3–5", std::vector<uint32_t>{1, 3, 4, 5}},
      {"1–61", iota(1, 61)},
      {"1-62", std::nullopt},  // wider than 60
      {"10-5", std::vector<uint32_t>{10, 5}},
      {"3, 3", std::vector<uint32_t>{3, 3}},
      {"1–1", std::vector<uint32_t>{1}},
      {" 7 ; 2 — 4 ", std::vector<uint32_t>{7, 2, 3, 4}},
      {"2,", std::nullopt},
      {"1, x", std::nullopt},
      {"", std::nullopt},
      {"1234", std::nullopt},
      {"١٢", std::nullopt},  // other scripts' digits are no citation number
  };
  for (const Case& c : cases) EXPECT_EQ(numbers_of(c.list), c.want) << c.list;
}

}  // namespace
}  // namespace vantorel::article_citations
