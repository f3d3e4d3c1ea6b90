#pragma once
// A single ORCID iD: its printed form, its check character, and what its public
// record says about the printed author.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "registries/openalex.h"
#include "util/json.h"

namespace vantorel::orcid {

struct OrcidCheck {
  enum class Status {
    confirmed,     // public, and one of its names agrees with the author's
    other,         // public, under another name
    hidden,        // the record shows no name
    unregistered,  // the registry does not know the iD
    invalid,       // not well formed, or a wrong check character
  };
  Status status = Status::invalid;
  std::string name;  // the record's name, for confirmed and other
};

// {"status"}, with "name" for confirmed and other.
Json to_json(const OrcidCheck& check);

// Four groups of four digits joined by hyphens, the last character a digit or "X".
bool well_formed(std::string_view text);
// The base followed by its ISO 7064 MOD 11-2 check character, computed from the
// base's first 15 decimal digits (anything else in it is skipped).
std::string with_check_digit(std::string_view base);
// Well formed, and the last character is the check character of the rest.
bool check_digit_ok(std::string_view text);

// The iD's address on the ORCID site.
std::string uri(std::string_view id);

// Given and family name joined by a space and trimmed; a missing part counts as empty.
std::string joined_name(const std::string* given, const std::string* family);

// A person record's names, in order: given and family name joined, the credit name,
// the other names. Empty when the record shows none.
std::vector<std::string> person_names(const Json& record);
// Confirmed by the first name agreeing with the author's, else other with the first
// name; hidden when the record has none.
OrcidCheck read_person(std::string_view author, const Json& record);

// One request for the iD's person record, none when the iD is invalid.
std::expected<OrcidCheck, openalex::LookupError> check(std::string_view author, std::string_view id);

}  // namespace vantorel::orcid
