#include "registries/openalex.h"

namespace vantorel::openalex {

// Stand-in until the registry sender lands: no OpenAlex answer has been seen.
std::optional<uint64_t> allowance_spent_until() { return std::nullopt; }

namespace {

constexpr size_t kIdLength = 19;  // 0000-0000-0000-000X

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Character k of an iD: a hyphen after every four digits, and the last may be an X.
bool fits(char c, size_t k) {
  if (k % 5 == 4) return c == '-';
  return is_digit(c) || (k == kIdLength - 1 && (c == 'X' || c == 'x'));
}

bool id_at(std::string_view text, size_t at) {
  for (size_t k = 0; k < kIdLength; ++k)
    if (!fits(text[at + k], k)) return false;
  return true;
}

}  // namespace

std::optional<std::string> normalize_orcid(std::string_view text) {
  // The registry's address in front changes nothing: the first iD is the same with or without it.
  for (size_t at = 0; at + kIdLength <= text.size(); ++at) {
    if (!id_at(text, at)) continue;
    std::string id(text.substr(at, kIdLength));
    if (id.back() == 'x') id.back() = 'X';
    return id;
  }
  return std::nullopt;
}

}  // namespace vantorel::openalex
