#pragma once
// Published work like the manuscript, found from search phrases the local model
// draws from its title and abstract.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/llm.h"
#include "registries/client.h"
#include "registries/openalex.h"
#include "util/json.h"
#include "util/result.h"

namespace vantorel::similar {

inline constexpr const char* kNothingToSearch = "The manuscript has no title or abstract to search with.";

enum class Source { openalex, semantic_scholar, pubmed };

struct Publication {
  std::string title;
  std::vector<std::string> authors;  // the first three
  bool et_al = false;
  std::optional<uint32_t> year;
  std::string venue;
  std::optional<std::string> doi;
  std::string url;
  std::string abstract_text;
  std::vector<Source> sources;
  float similarity = 0;
};

struct Query {
  std::vector<std::string> phrases;
  bool biomedical = false;  // PubMed is asked too
};

// One registry's part: "ok", "error", "busy", "skipped" or "nokey", and how many it found.
struct Asked {
  Source source = Source::openalex;
  std::string status;
  uint64_t found = 0;
};

struct Found {
  Query query;
  std::vector<Publication> publications;  // ranked
  std::vector<Asked> asked;               // OpenAlex, Semantic Scholar, PubMed
};

// Every member is written, absent ones as null.
Json to_json(const Found& found);

// Asks the model for search phrases, keeps those made of the manuscript's own words
// and searches with them. The only error is kNothingToSearch.
[[nodiscard]] Result<Found> find(const llm::VlmConfig& cfg, const std::string& title, const std::string& abstract_text);

// The model's phrases (null when it gave none) grounded in the title and abstract: at
// most six of one to four words, else the normalised title alone.
Query ground_query(const Json& reply, std::string_view title, std::string_view abstract_text);

// OpenAlex, Semantic Scholar (with a key) and PubMed (when biomedical) in turn, their
// works merged and ranked; a registry's failure is only its status.
Found search(std::string_view title, std::string_view abstract_text, Query query);

// The requests to one registry: GETs through the shared sender, 12 s each.
struct Client {
  std::chrono::milliseconds timeout;
  std::expected<Json, openalex::LookupError> json(std::string address, registry::Pairs query,
                                                  std::string_view service) const;
  // The body as it came.
  std::expected<std::string, openalex::LookupError> text(std::string address, registry::Pairs query,
                                                         std::string_view service) const;
};
Client client();

// The abstract of an OpenAlex inverted index: its words in the order of their positions.
std::string openalex_abstract(const Json& inverted_index);

}  // namespace vantorel::similar
