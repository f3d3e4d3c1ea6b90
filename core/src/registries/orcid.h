#pragma once
// A single ORCID iD: what its public record says about the printed author.
#include <string>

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

}  // namespace vantorel::orcid
