#pragma once
// The authors card: who wrote the manuscript, with their affiliations, as the
// cross-check record reports it.
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"

namespace vantorel::authors {

struct AuthorEntry {
  std::string name;
  std::vector<std::string> affiliations;
  std::optional<std::string> orcid;  // set only by the ORCID step
  bool corresp = false;
};

struct AuthorUsage {
  std::vector<AuthorEntry> authors;
  std::vector<std::string> affiliations;
  bool available = false;
  bool verified = false;
};

// With exactly one listed affiliation and no author holding any, every author gets it.
void one_affiliation_for_all(AuthorUsage& card);

Json to_json(const AuthorEntry& a);
Json to_json(const AuthorUsage& card);

}  // namespace vantorel::authors
