#pragma once
// One printed reference verified against Crossref and OpenAlex.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace vantorel::reference_registry {

// One work as a registry describes it.
struct RegistryRecord {
  std::string title;
  std::vector<std::string> authors;
  std::string journal;
  std::string url;
  std::optional<std::string> doi;
  std::optional<std::string> retracted_by;  // DOI of the retraction notice
  std::optional<int32_t> year;
};

// One cited field against the registry's: "match", "mismatch", "minor_difference", "inconclusive".
struct FieldCheck {
  std::string registry;
  std::string field;
  std::string status;
};

struct ReferenceCheck {
  std::string status = "unavailable";  // "verified", "not_found", "unavailable"
  std::optional<std::string> doi;       // found in the citation text
  std::optional<RegistryRecord> crossref;
  std::optional<RegistryRecord> openalex;
  std::string crossref_check = "unavailable";  // "found", "not_found", "unavailable"
  std::string openalex_check = "unavailable";  // the same, or "not_asked"
  std::vector<FieldCheck> fields;
  std::string details = "inconclusive";
  std::string retraction = "unavailable";  // "retracted", "clear", "unavailable"
  std::optional<std::string> retraction_doi;
};

Json to_json(const RegistryRecord& record);
Json to_json(const FieldCheck& check);
// Absent doi, crossref, openalex and retractionDoi are written as null.
Json to_json(const ReferenceCheck& check);

// Never fails: every problem is a status word of the answer.
ReferenceCheck check(std::string_view citation);

}  // namespace vantorel::reference_registry
