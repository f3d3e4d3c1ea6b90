/*
 * Computes SipHash over a byte span. The key is mixed into four state words, and each 8-byte
 * little-endian word is absorbed with the chosen compression rounds. A final word and the
 * finalisation rounds then produce the 64-bit result.
 */
#include "util/siphash.h"

#include <bit>

namespace vantorel::util {
namespace {

struct State {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void rounds(int n) {
    for (int i = 0; i < n; ++i) round();
  }
  void absorb(uint64_t m, int n) {
    v3 ^= m;
    rounds(n);
    v0 ^= m;
  }
};

uint64_t little_endian(std::span<const uint8_t> bytes) {
  uint64_t m = 0;
  for (size_t i = 0; i < bytes.size(); ++i) m |= uint64_t{bytes[i]} << (8 * i);
  return m;
}

}  // namespace

uint64_t siphash(SipRounds rounds, uint64_t k0, uint64_t k1, std::span<const uint8_t> data) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  // For 11 bytes, whole is 8: the loop absorbs one word, then the last word holds bytes 8 to 10 in
  // its low bytes and 11 in its top byte.
  const size_t whole = data.size() / 8 * 8;
  for (size_t i = 0; i < whole; i += 8) s.absorb(little_endian(data.subspan(i, 8)), rounds.compression);
  // The last word holds the remaining bytes and the length's low byte at the top.
  s.absorb(little_endian(data.subspan(whole)) | (uint64_t{data.size() & 0xff} << 56), rounds.compression);
  s.v2 ^= 0xff;
  s.rounds(rounds.finalisation);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace vantorel::util
