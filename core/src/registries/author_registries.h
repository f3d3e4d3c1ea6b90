#pragma once
// Authors looked up in OpenAlex, ORCID and Semantic Scholar.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "registries/orcid.h"
#include "util/json.h"

namespace vantorel::author_registries {

enum class Registry { openalex, orcid, semantic_scholar };

// "openalex", "orcid", "semanticscholar".
const char* name_of(Registry registry);

// One registry record of a person.
struct Profile {
  std::optional<uint64_t> works;
  std::optional<uint64_t> citations;
  std::string id;
  std::string display_name;
  std::optional<std::string> orcid;
  std::optional<std::string> institution;  // the registry's name of the printed affiliation
  Registry registry = Registry::openalex;
};

// The printed iD and what its record check said, or why the check failed.
struct Printed {
  std::string orcid;
  std::expected<orcid::OrcidCheck, std::string> check;
};

struct ByOrcid {
  Profile profile;
};
struct ByName {
  Profile profile;
};
struct Ambiguous {
  Registry registry = Registry::openalex;
  uint64_t candidates = 0;
};
struct NotFound {};
struct Error {
  std::string text;
  bool rate_limited = false;
};
using Outcome = std::variant<ByOrcid, ByName, Ambiguous, NotFound, Error>;

// Per registry asked, its status: "orcid", "institution", "name", "shared", "none", "error".
struct Asked {
  std::optional<std::string> openalex;
  std::optional<std::string> orcid;
  std::optional<std::string> semantic_scholar;
};

struct Answer {
  std::optional<Printed> printed;
  Outcome outcome = NotFound{};
  Asked asked;
};

using OptionalTexts = std::vector<std::optional<std::string>>;

// One answer per name, in order; affiliations and iDs match the names by position
// (a shorter list, a null or an empty text means none).
std::vector<Answer> look_up_all(const std::vector<std::string>& names, const OptionalTexts& affiliations,
                                const OptionalTexts& orcids);

Json to_json(const Answer& answer);

}  // namespace vantorel::author_registries
