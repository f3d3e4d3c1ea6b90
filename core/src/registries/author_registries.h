#pragma once
// Authors looked up in OpenAlex, ORCID and Semantic Scholar.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "registries/client.h"
#include "registries/openalex.h"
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
// (a shorter list, a null or an empty text means none). Authors are 150 ms apart.
std::vector<Answer> look_up_all(const std::vector<std::string>& names, const OptionalTexts& affiliations,
                                const OptionalTexts& orcids);

// Registries that answered busy earlier in a batch; they are not asked again in it.
struct Busy {
  bool openalex = false;
  bool orcid = false;
  bool semantic_scholar = false;
};

// One author: a confirmed printed iD decides; otherwise OpenAlex, ORCID and Semantic
// Scholar by name in turn, until one finds the author well enough.
Answer look_up(std::string_view name, const std::optional<std::string>& affiliation,
               const std::optional<std::string>& orcid, Busy& busy);

// What one registry said about an author.
struct Match {
  Profile profile;
};
using Place = std::variant<Match, Ambiguous, NotFound>;
using Searched = std::expected<Place, openalex::LookupError>;

// A registry's profile with the names of its institutions.
struct Candidate {
  Profile profile;
  std::vector<std::string> institutions;
};

// The candidate of that name, the printed affiliation telling namesakes apart; for
// ORCID several at the institution stay ambiguous.
Place place(std::string_view name, const std::optional<std::string>& affiliation, std::vector<Candidate> candidates,
            bool orcid);

// The verdict from the registries' results in the order asked.
Outcome combine(const std::vector<Searched>& results);

// `given-names:"…" AND family-name:"…"`, none for a name of fewer than two words.
std::optional<std::string> orcid_query(std::string_view name);

Searched search_orcid(std::string_view name, const std::optional<std::string>& affiliation);
Searched search_s2(std::string_view name, const std::optional<std::string>& affiliation);
// The place of an answer of ORCID's expanded search / Semantic Scholar's author search.
Place orcid_place(std::string_view name, const std::optional<std::string>& affiliation, const Json& answer);
Place s2_place(std::string_view name, const std::optional<std::string>& affiliation, const Json& answer);

// Through the shared sender, asking for JSON; a body that is not JSON is
// "{service} sent an unreadable answer: …".
std::expected<Json, openalex::LookupError> get_json(registry::Request request, std::string_view service);

Json to_json(const Answer& answer);

}  // namespace vantorel::author_registries
