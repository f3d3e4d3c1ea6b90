#pragma once
// Affiliation texts matched against the Research Organization Registry.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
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

// One result per text, in order, 150 ms apart; once ROR is busy, the later texts are
// busy too without a request.
std::vector<Match> match_affiliations(const std::vector<std::string>& texts);

// At most one request.
Match match_affiliation(std::string_view text);

// The affiliation matcher's answer for the query sent; none when it cannot be read.
std::optional<RorResult> read_match(std::string_view query, const Json& answer);

// "https://ror.org/" and nine digits or lower-case letters.
bool is_ror_id(std::string_view text);

// Lower case, white-space runs as single spaces, trimmed.
std::string normalize(std::string_view text);

}  // namespace vantorel::ror
