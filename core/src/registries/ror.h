#pragma once
// Affiliation texts matched against the Research Organization Registry.
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "registries/openalex.h"
#include "util/json.h"

namespace vantorel::ror {

struct Suggestion {
  std::string id;
  std::string name;
};

// ROR chose one organisation with confidence.
struct Matched {
  std::string id;
  std::string name;
  std::vector<std::string> names;  // registered names
  bool name_present = false;       // one of them is printed in the affiliation
  std::vector<std::string> location;
};

struct Unmatched {
  std::vector<Suggestion> suggestions;  // at most 3
};

using RorResult = std::variant<Matched, Unmatched>;
using Match = std::expected<RorResult, openalex::LookupError>;

// {"status": "matched", ...} or {"status": "unmatched", "suggestions"}; lists always present.
Json to_json(const RorResult& result);

// One result per text, in order.
std::vector<Match> match_affiliations(const std::vector<std::string>& texts);

}  // namespace vantorel::ror
