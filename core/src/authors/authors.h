#pragma once
// The authors card: who wrote the manuscript, with their affiliations, as the
// cross-check record reports it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"

namespace vantorel::parsed {
struct Byline;
}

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

// The first card, from the page reading: names without honorifics and degrees. Not
// available when the byline found no author.
AuthorUsage native_card(const parsed::Byline& byline);

// A degree or professional credential ("Ph.D.", "MD/PhD", "MDa"; "MA" only in capitals).
bool is_credential(std::string_view word);
// An honorific ("Prof.", "Mrs"; not "Ms").
bool is_title(std::string_view word);
// One person's name out of a piece of byline text, without markers, degrees and titles;
// nothing when the piece does not read as a name.
std::optional<std::string> clean_byline_piece(std::string_view piece);
// The person names of a byline text in printed order, split at commas and semicolons.
std::vector<std::string> parse_byline_names(std::string_view text);
// At least two names with numeric markers glued to them.
bool has_name_markers(std::string_view text);
// The texts of the keys in key order, each once; unknown keys are skipped.
std::vector<std::string> recover_affiliations(const std::vector<uint32_t>& keys,
                                              const std::map<uint32_t, std::string>& entries);

// With exactly one listed affiliation and no author holding any, every author gets it.
void one_affiliation_for_all(AuthorUsage& card);

Json to_json(const AuthorEntry& a);
Json to_json(const AuthorUsage& card);

}  // namespace vantorel::authors
