#pragma once
// SipHash, a keyed 64-bit hash with a chosen number of compression and finalisation rounds.
#include <cstdint>
#include <span>

namespace vantorel::util {

struct SipRounds {
  int compression;
  int finalisation;
};

inline constexpr SipRounds kSip13{1, 3};
inline constexpr SipRounds kSip24{2, 4};

uint64_t siphash(SipRounds rounds, uint64_t k0, uint64_t k1, std::span<const uint8_t> data);

}  // namespace vantorel::util
