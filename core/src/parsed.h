#pragma once
// The parse result of the native reading: the author block as read from the page, and
// where the reference list starts.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::parsed {

struct RawAuthor {
  std::vector<std::string> given;
  std::string family;
  std::vector<std::string> affiliations;
  bool corresponding = false;
};

// The author block; `found` is set exactly when it holds an author.
struct Byline {
  std::vector<RawAuthor> authors;
  std::vector<std::string> affiliations;  // distinct, in order of first use
  std::vector<std::pair<std::string, std::string>> keyed_affiliations;  // (printed key, text), as printed
  bool found = false;
};

struct Parsed {
  Byline byline;
  std::optional<uint32_t> references_page;  // page of the first reference entry
};

}  // namespace vantorel::parsed
