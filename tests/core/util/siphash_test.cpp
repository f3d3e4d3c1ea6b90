// SipHash against the reference vectors (key 00..0f, message 00..n-1).
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "util/siphash.h"

namespace u = vantorel::util;

// The lengths cover an empty message, one shorter than a block, exactly one 8-byte block, and one
// block plus a 7-byte tail.
TEST(SipHash, ReferenceVectorsOfTwoFour) {
  struct Case {
    size_t length;
    uint64_t hash;
  } cases[] = {{0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL}, {8, 0x93f5f5799a932462ULL},
               {15, 0xa129ca6149be45e5ULL}};
  // These words are the key bytes 00..0f read little-endian, eight bytes to each word.
  const uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  for (const auto& c : cases) {
    std::vector<uint8_t> message(c.length);
    std::iota(message.begin(), message.end(), uint8_t{0});
    EXPECT_EQ(u::siphash(u::kSip24, k0, k1, message), c.hash) << c.length;
  }
}

TEST(SipHash, RoundCountsAndKeysChangeTheHash) {
  const std::vector<uint8_t> message{'a', 'b', 'c'};
  // kSip13 and kSip24 use different round counts; both changing those and changing a key must
  // change the hash.
  EXPECT_NE(u::siphash(u::kSip13, 0, 0, message), u::siphash(u::kSip24, 0, 0, message));
  EXPECT_NE(u::siphash(u::kSip13, 0, 0, message), u::siphash(u::kSip13, 1, 0, message));
}
