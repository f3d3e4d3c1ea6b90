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
  std::optional<int32_t> year;              // the first of `years`
  std::vector<int32_t> years;               // every year the registry gives; not sent
  bool retracted = false;                   // not sent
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

// What one registry said: "found" (with the record), "not_found", "unavailable", "not_asked".
struct RegistryOutcome {
  std::string status;
  std::optional<RegistryRecord> record;
};

// The first DOI printed in the citation, rejoined where a line broke it, lower-cased.
std::optional<std::string> citation_doi(std::string_view citation);
// The DOI without its resolver or "doi:" in front and stray punctuation at its end.
std::string normalize_doi(std::string_view doi);

RegistryRecord crossref_record(const Json& work);
RegistryRecord openalex_record(const Json& work);

// Whether the registry's record is the cited work.
bool is_the_reference(const RegistryRecord& record, const std::optional<std::string>& doi, std::string_view citation);
// The share of the title's words found in the citation.
float title_overlap(std::string_view title, std::string_view citation);
// How much of the citation's best ". "-segment is the title's words.
float cited_title_coverage(std::string_view title, std::string_view citation);
// Title, authors, year and journal compared, each only when the record has it.
std::vector<FieldCheck> compare_details(const RegistryRecord& record, std::string_view citation);
ReferenceCheck settle(const std::optional<std::string>& doi, std::string_view citation, RegistryOutcome crossref,
                      RegistryOutcome openalex);

// Tags out, the common entities decoded, white space collapsed.
std::string plain(std::string_view text);
// The comparable words of a text (apostrophes split words).
std::vector<std::string> words(std::string_view text);

}  // namespace vantorel::reference_registry
