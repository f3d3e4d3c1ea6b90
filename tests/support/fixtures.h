/*
 * Builds paths under the fixture and corpus folders that the build fixes through VT_FIXTURES_DIR
 * and VT_CORPUS_DIR, and reads such a file whole, either as bytes or as text.
 */
#pragma once
// Paths of committed fixtures and of the shared corpus of real manuscripts.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vantorel::test {

inline std::string fixture_path(const std::string& name) { return std::string(VT_FIXTURES_DIR) + "/" + name; }
inline std::string corpus_path(const std::string& name) { return std::string(VT_CORPUS_DIR) + "/" + name; }

// A missing or unreadable file gives an empty vector rather than an error: the stream fails to
// open and the two iterators compare equal at once, so fixture_text then gives an empty string.
inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline std::vector<uint8_t> fixture_bytes(const std::string& name) { return read_bytes(fixture_path(name)); }

inline std::string fixture_text(const std::string& name) {
  auto bytes = fixture_bytes(name);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace vantorel::test
